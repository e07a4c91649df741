/*
 * Keeps text lines as raw bytes and moves them between text, streams and files. Loads gather the
 * whole input before SetText splits it with SplitLines, so nothing is replaced until reading has
 * succeeded. Saves put CR LF after each line, either built whole by Text or sent in bounded pieces
 * through WriteAll.
 */
#include "platform/StringList.h"

#include "platform/Exception.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>

namespace zarvo {

namespace {

constexpr std::int32_t ChunkSize = 1 << 16;

// Cuts the write into pieces of at most 1 MiB so that each count fits the int32_t that
// TStream::Write takes; any short write raises Exception, with the earlier pieces already written.
void WriteAll(TStream& stream, const char* data, std::size_t size)
{
    while (size > 0) {
        const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(size, 1u << 20));
        if (stream.Write(data, piece) != piece)
            throw Exception("Stream write error");
        data += piece;
        size -= static_cast<std::size_t>(piece);
    }
}

} // namespace

std::vector<std::string> TStringList::SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    const char* p = text.data();
    const char* const end = p + text.size();
    // Trace of "a\r\nb\n\n": "a" stops at the CR and the LF after it is skipped as well, then
    // comes "b", then an empty line from the last LF, giving three lines in all.
    while (p < end) {
        const char* e = p;
        while (e < end && *e != '\r' && *e != '\n')
            ++e;
        lines.emplace_back(p, e);
        if (e < end && *e == '\r' && e + 1 < end && e[1] == '\n')
            ++e;
        p = e + 1; // past the ending; past the text when the last line has none
    }
    return lines;
}

std::string TStringList::Text() const
{
    std::size_t size = 0;
    for (const auto& line : FLines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : FLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TStringList::SetText(std::string_view text)
{
    FLines = SplitLines(text);
}

void TStringList::SaveToStream(TStream& stream) const
{
    // Written in pieces, so a large list is never copied whole.
    std::string buffer;
    buffer.reserve(ChunkSize + 2);
    for (const auto& line : FLines) {
        // Flushes before a line would push the buffer past ChunkSize, so the buffer never outgrows
        // the ChunkSize + 2 reserved; e.g. 65000 buffered bytes plus a 600-byte line (602 with CR
        // LF) exceed 65536, so the buffered bytes go out first.
        if (buffer.size() + line.size() + 2 > static_cast<std::size_t>(ChunkSize) && !buffer.empty()) {
            WriteAll(stream, buffer.data(), buffer.size());
            buffer.clear();
        }
        if (line.size() + 2 > static_cast<std::size_t>(ChunkSize)) {
            WriteAll(stream, line.data(), line.size());
            WriteAll(stream, "\r\n", 2);
            continue;
        }
        buffer += line;
        buffer += "\r\n";
    }
    if (!buffer.empty())
        WriteAll(stream, buffer.data(), buffer.size());
}

void TStringList::LoadFromStream(TStream& stream)
{
    std::string text;
    std::vector<char> chunk(ChunkSize);
    for (;;) {
        const std::int32_t n = stream.Read(chunk.data(), ChunkSize);
        if (n < 0)
            throw Exception("Stream read error");
        if (n == 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    SetText(text);
}

void TStringList::LoadFromFile(const std::string& fileName)
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(fileName);
    SetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TStringList::SaveToFile(const std::string& fileName) const
{
    const std::string text = Text();
    WriteWholeFile(fileName, text.data(), text.size());
}

} // namespace zarvo
