/*
 * Turns the raw bytes of text lines into Qt strings for display and back. A byte string, or a
 * whole list once any of its lines is not valid UTF-8, is read as UTF-8 or through the
 * Windows-1250 table, with NUL bytes shown as SymbolForNull; EncodeShown undoes both steps and
 * throws on a character Windows-1250 cannot hold. ForEachShownPiece hands a list's shown text to a
 * callback in pieces, optionally breaking long lines, and ShownText joins those pieces.
 */
#include "app/Display.h"

#include "platform/Exception.h"

#include <QStringDecoder>

#include <array>
#include <limits>
#include <memory>


namespace zarvo {

namespace {

// Windows-1250 for 0x80..0xFF. The five bytes it leaves undefined show as the
// replacement character rather than as an invisible control.
constexpr char16_t Cp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// NUL bytes show as this character, and EncodeShown turns every occurrence of it in the text back
// into a NUL byte.
constexpr char16_t SymbolForNull = 0x2400;

void ShowNulls(QString& text)
{
    text.replace(QChar(u'\0'), QChar(SymbolForNull));
}

} // namespace

// C0, C1, F5..FF and stray continuation bytes fail at once; a lead byte fixes how many
// continuation bytes follow, and the code point they build is range-checked. An empty view counts
// as UTF-8.
bool IsUtf8(std::string_view bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned min;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, min = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, min = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // end - p includes the lead byte, so E2 82 as the last two bytes gives 2 <= 2 and fails as
        // cut short.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        p += more + 1;
    }
    return true;
}

QString DecodeUtf8(std::string_view bytes)
{
    // A byte-order mark is text like any other: shown, and saved again.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    ShowNulls(text);
    return text;
}

QString DecodeWindows1250(std::string_view bytes)
{
    // One UTF-16 unit per byte, so the string is sized up front and every slot is written below.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = QChar(b < 0x80 ? char16_t(b) : Cp1250High[b - 0x80]);
    }
    ShowNulls(text);
    return text;
}

QString DisplayText(std::string_view bytes)
{
    return IsUtf8(bytes) ? DecodeUtf8(bytes) : DecodeWindows1250(bytes);
}

TTextEncoding ListEncoding(const TStringList& list)
{
    // One line that is not UTF-8 makes the whole list Windows-1250, so a list is shown and saved
    // in one encoding; an empty list counts as UTF-8.
    for (const auto& line : list.Lines())
        if (!IsUtf8(line))
            return TTextEncoding::Windows1250;
    return TTextEncoding::Utf8;
}

QStringList DisplayLines(const TStringList& list)
{
    const bool utf8 = ListEncoding(list) == TTextEncoding::Utf8;
    QStringList lines;
    lines.reserve(list.Count());
    for (const auto& line : list.Lines())
        lines.append(utf8 ? DecodeUtf8(line) : DecodeWindows1250(line));
    return lines;
}

// Fills `piece` line by line and hands it to take whenever the next line would push it past
// pieceSize; a piece is larger only when one shown line alone is. The newline goes before each
// line but the first, so later pieces begin with one and the joined pieces end without one.
// Returns how many source lines were broken.
std::int64_t ForEachShownPiece(const TStringList& list, TTextEncoding encoding, qsizetype pieceSize,
                               const std::function<void(const QString& piece)>& take, qsizetype longestLine)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString piece;
    auto flush = [&] {
        ShowNulls(piece);
        take(piece);
        piece.resize(0); // keeps its room for the next piece
    };
    bool first = true;
    // One shown line: `bytes` of a line, at most longestLine of them.
    auto append = [&](std::string_view bytes) {
        // Neither character set gives more UTF-16 units than bytes.
        const qsizetype room = static_cast<qsizetype>(bytes.size()) + 1;
        if (!piece.isEmpty() && piece.size() + room > pieceSize)
            flush();
        const qsizetype at = piece.size();
        piece.resize(at + room);
        QChar* out = piece.data() + at;
        if (!first)
            *out++ = QChar(u'\n');
        first = false;
        if (encoding == TTextEncoding::Utf8) {
            out = utf8.appendToBuffer(out, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        } else {
            for (const char ch : bytes) {
                const auto b = static_cast<unsigned char>(ch);
                *out++ = QChar(b < 0x80 ? char16_t(b) : Cp1250High[b - 0x80]);
            }
        }
        // Drops the unused reserve: the newline slot of the first line and any bytes that decoded
        // to fewer units.
        piece.truncate(out - piece.constData());
    };
    std::int64_t broken = 0;
    for (const auto& line : list.Lines()) {
        std::string_view rest(line);
        // A longestLine of 0 or less turns breaking off; otherwise a 25-byte line with longestLine
        // 10 shows as 10, 10 and 5 bytes and adds one to broken.
        if (longestLine <= 0 || static_cast<qsizetype>(rest.size()) <= longestLine) {
            append(rest);
            continue;
        }
        ++broken;
        while (static_cast<qsizetype>(rest.size()) > longestLine) {
            // With longestLine 4 and the bytes abc C3 A9, rest[4] is a continuation byte, so cut
            // moves back to 3 and the two-byte character starts the next shown line; cut > 1 keeps
            // each step taking at least one byte.
            std::size_t cut = static_cast<std::size_t>(longestLine);
            // A UTF-8 character stays whole: cut before its first byte.
            if (encoding == TTextEncoding::Utf8)
                for (int back = 0; back < 3 && cut > 1 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80; ++back)
                    --cut;
            append(rest.substr(0, cut));
            rest.remove_prefix(cut);
        }
        append(rest);
    }
    if (!piece.isEmpty())
        flush();
    return broken;
}

QString ShownText(const TStringList& list, TTextEncoding encoding)
{
    QString text;
    ForEachShownPiece(list, encoding, std::numeric_limits<qsizetype>::max(),
                      [&text](const QString& piece) { text += piece; });
    return text;
}

std::string EncodeShown(const QString& text, TTextEncoding encoding)
{
    QString bytesAsShown = text;
    bytesAsShown.replace(QChar(SymbolForNull), QChar(u'\0'));
    if (encoding == TTextEncoding::Utf8)
        return bytesAsShown.toUtf8().toStdString();

    // Every character Windows-1250 has, with its byte; 0 for none.
    static const std::unique_ptr<std::array<std::uint8_t, 0x10000>> bytes = [] {
        // Built once, on first use; bytes the table leaves undefined are skipped, so their
        // replacement character cannot be written back.
        auto table = std::make_unique<std::array<std::uint8_t, 0x10000>>();
        for (int b = 0x80; b < 0x100; ++b)
            if (Cp1250High[b - 0x80] != 0xFFFD)
                (*table)[Cp1250High[b - 0x80]] = static_cast<std::uint8_t>(b);
        return table;
    }();
    std::string out(static_cast<std::size_t>(bytesAsShown.size()), '\0');
    for (qsizetype i = 0; i < bytesAsShown.size(); ++i) {
        const char16_t c = bytesAsShown[i].unicode();
        // Below 0x80 each unit is its own byte, NUL included; above it, a zero from the table
        // means Windows-1250 has no byte for the character.
        const std::uint8_t b = c < 0x80 ? static_cast<std::uint8_t>(c) : (*bytes)[c];
        if (c >= 0x80 && b == 0) {
            // Counts newlines before i for a 1-based line number; the replace above kept the
            // length, so i indexes text too. A surrogate pair is quoted whole, with its full code
            // point padded to at least four hex digits.
            const qsizetype line = text.left(i).count(QChar(u'\n')) + 1;
            const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size();
            const char32_t code = pair ? QChar::surrogateToUcs4(c, text[i + 1].unicode()) : c;
            throw Exception(QStringLiteral("Znaku „%1” (U+%2) w wierszu %3 nie da się zapisać w kodowaniu "
                                           "Windows-1250, w którym tekst jest pokazany")
                                .arg(text.mid(i, pair ? 2 : 1),
                                     QString::number(code, 16).toUpper().rightJustified(4, QChar(u'0')))
                                .arg(line)
                                .toStdString());
        }
        out[static_cast<std::size_t>(i)] = static_cast<char>(b);
    }
    return out;
}

QString GroupedNumber(long long count)
{
    // As Polish writes numbers: groups of three from five digits up, parted
    // by a no-break space ("1234", "12 345", "2 147 483 647").
    QString digits = QString::number(count < 0 ? -count : count);
    // Inserting from the right keeps earlier positions valid: 2147483647 gets spaces at 7, 4 and
    // 1.
    if (digits.size() > 4)
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, QChar(0x00A0));
    return count < 0 ? QStringLiteral("-") + digits : digits;
}

QString PluralText(long long count, const char* one, const char* few, const char* many)
{
    // Polish forms: 1 takes one; counts ending in 2 to 4 take few unless they end in 12 to 14; all
    // else takes many, so 22 gives wiersze, 12 and 25 give wierszy. Negative counts get many,
    // since % keeps the sign.
    const long long tens = count % 100;
    const long long units = count % 10;
    const char* word = many;
    if (count == 1)
        word = one;
    else if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
        word = few;
    return QStringLiteral("%1 %2").arg(GroupedNumber(count), QString::fromUtf8(word));
}

QString LinesText(long long count)
{
    return PluralText(count, "wiersz", "wiersze", "wierszy");
}

QString BytesText(long long count)
{
    return GroupedNumber(count) + QStringLiteral(" B");
}

} // namespace zarvo
