/*
 * Guards the window's memory in two stages. Before a file is read, its stat length, or for a
 * packed file the size field of its header, is held against the limits. Once read, the bytes are
 * checked for their line count and for bytes no text holds. Every refusal goes through Refuse as
 * an Exception whose Polish message names the file, gives sizes through SizeText and points to the
 * command-line tool.
 */
#include "app/TextLimit.h"

#include "app/Dialogs.h"
#include "app/Display.h"
#include "component/PackedFormat.h"
#include "platform/Exception.h"
#include "platform/Files.h"

#include <QLocale>

#include <sys/stat.h>

namespace zarvo {

namespace {

[[noreturn]] void Refuse(const QString& message)
{
    throw Exception(message.toStdString());
}

// The file's length, or -1 when it does not exist (reading it then fails
// with the usual message).
std::int64_t RegularFileLength(const std::string& fileName)
{
    struct stat st {};
    // A failed stat and a directory both give -1: that exceeds no limit, so the read that follows
    // fails with its own message.
    if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    if (!S_ISREG(st.st_mode))
        Refuse(QStringLiteral("%1 nie jest zwykłym plikiem, a okno czyta tylko zwykłe pliki")
                   .arg(QuotedFileName(fileName)));
    return static_cast<std::int64_t>(st.st_size);
}

// 64 MiB shifted right by 20 gives "64 MiB".
const QString Limit = QStringLiteral("%1 MiB").arg(MaxShownTextSize >> 20);

const char* const PackAdvice = "Większe teksty pakuje polecenie „zarvopak pack” (do 2 GiB), "
                               "a rozpakowuje „zarvopak cat”, które radzi sobie z tekstem dowolnej wielkości";
const char* const UnpackAdvice = "Polecenie „zarvopak cat” rozpakowuje tekst dowolnej wielkości";

} // namespace

QString SizeText(std::int64_t bytes)
{
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QString scaled;
    // For example, 2147483648 reaches 1 << 30 and shows as "2,0 GiB"; 1572864 shows as "1,5 MiB",
    // with the Polish decimal comma.
    if (bytes >= (std::int64_t{1} << 30))
        scaled = polish.toString(double(bytes) / double(1 << 30), 'f', 1) + QStringLiteral(" GiB");
    else
        scaled = polish.toString(double(bytes) / double(1 << 20), 'f', 1) + QStringLiteral(" MiB");
    return QStringLiteral("%1 (%2)").arg(BytesText(bytes), scaled);
}

void CheckTextToPack(const std::string& fileName)
{
    const std::int64_t length = RegularFileLength(fileName);
    if (length > MaxShownTextSize)
        Refuse(QStringLiteral("Plik %1 ma %2, a okno pakuje i pokazuje teksty do %3. %4")
                   .arg(QuotedFileName(fileName), SizeText(length), Limit, QString::fromUtf8(PackAdvice)));
}

void CheckPackedToShow(const std::string& fileName)
{
    const std::int64_t length = RegularFileLength(fileName);
    if (length < 0)
        return;
    const QString advice = QString::fromUtf8(UnpackAdvice);
    if (length > MaxShownPackedSize)
        Refuse(QStringLiteral("Plik %1 ma %2, więcej niż spakowany tekst, który okno może pokazać (do %3). %4")
                   .arg(QuotedFileName(fileName), SizeText(length), Limit, advice));

    // Only the header is read here: its size field says what unpacking
    // would take.
    std::uint8_t bytes[PackedHeaderSize];
    const THandle handle = FileOpen(fileName);
    if (handle <= 0)
        return;
    const std::int32_t got = FileRead(handle, bytes, PackedHeaderSize);
    FileClose(handle);
    TPackedHeader header;
    if (got != PackedHeaderSize ||
        ParsePackedHeader(std::span<const std::uint8_t>(bytes, PackedHeaderSize), header) != THeaderStatus::Ok)
        return; // unpacking tells what is wrong with it
    // header.Size is the text's unpacked size, so a large text is refused even when its packed
    // file is small.
    if (header.Size > MaxShownTextSize)
        Refuse(QStringLiteral("Tekst w pliku %1 ma %2, a okno pokazuje teksty do %3. %4")
                   .arg(QuotedFileName(fileName), SizeText(header.Size), Limit, advice));
}

std::int64_t CountLines(std::string_view text) noexcept
{
    std::int64_t lines = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    // For example, in "a\r\nb" the CR counts a line and its LF is skipped, then the unended b
    // counts one more, 2 in all; "a\n\n" gives 2, and an empty text gives 0.
    while (p < end) {
        const char c = *p++;
        if (c == '\n') {
            ++lines;
        } else if (c == '\r') {
            ++lines;
            if (p < end && *p == '\n')
                ++p;
        }
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        ++lines;
    return lines;
}

void CheckLinesToShow(const std::string& fileName, std::string_view text, bool packing)
{
    const std::int64_t lines = CountLines(text);
    // Exactly MaxShownLines lines still pass.
    if (lines <= MaxShownLines)
        return;
    Refuse(QStringLiteral("Tekst w pliku %1 ma %2, a okno pokazuje teksty do %3 wierszy. %4")
               .arg(QuotedFileName(fileName), PluralText(lines, "wiersz", "wiersze", "wierszy"),
                    GroupedNumber(MaxShownLines), QString::fromUtf8(packing ? PackAdvice : UnpackAdvice)));
}

std::int64_t FirstNonTextByte(std::string_view text) noexcept
{
    // Bit c set: the control character c may stand in a text.
    constexpr std::uint32_t TextControls = (1u << '\t') | (1u << '\n') | (1u << '\v') | (1u << '\f') |
                                           (1u << '\r') | (1u << 0x08) | (1u << 0x1A) | (1u << 0x1B);
    // The bytes are read as unsigned, so bytes from 0x80 up are not negative; they never pass the
    // below-0x20 test and never shift by a negative amount.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (bytes[i] < 0x20 && !(TextControls >> bytes[i] & 1u))
            return static_cast<std::int64_t>(i);
    // Valid UTF-8 ends the search here; only other text is held against Windows-1250, where the
    // five listed bytes have no character.
    if (IsUtf8(text))
        return -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned b = bytes[i];
        if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

void CheckIsText(const std::string& fileName, std::string_view text)
{
    const std::int64_t at = FirstNonTextByte(text);
    if (at < 0)
        return;
    // For example, a byte 0x1 at index 0 is reported as "01" at position "1": the hex is
    // upper-cased and padded to two digits, and the position is one-based.
    const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(at)]);
    Refuse(QStringLiteral("Plik %1 nie jest plikiem tekstowym (bajt 0x%2 na pozycji %3). Okno pakuje tylko "
                          "teksty, wiersz po wierszu z CR LF, więc taki plik po rozpakowaniu byłby inny. "
                          "Dowolne bajty bez zmian pakuje polecenie „zarvopak pack”")
               .arg(QuotedFileName(fileName), QString::number(byte, 16).toUpper().rightJustified(2, QChar(u'0')),
                    GroupedNumber(at + 1)));
}

} // namespace zarvo
