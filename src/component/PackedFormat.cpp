/*
 * Checks the 8-byte packed header and derives output file names by suffix rules. ParsePackedHeader
 * tests, in order, length, magic and the size's sign bit, and ReadPackedHeader turns any failure
 * into EPackedHeader. PackedFileName and UnpackedFileName look only at the last path component,
 * through NameStart, HasSuffix and HasExtension.
 */
#include "component/PackedFormat.h"

#include <cctype>

namespace zarvo {

namespace {

const std::string PackedSuffix = ".ZarvoPak";
const std::string TextSuffix = ".txt";

// Least significant byte first: bytes 01 02 03 04 give 0x04030201.
std::uint32_t GetLE32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Index just past the last '/', or 0 without one: "a/b.txt" gives 2.
std::size_t NameStart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// True when `path` ends in `suffix` (any case) and something of the name
// stands before it, so ".ZarvoPak" alone is a name, not a suffix.
bool HasSuffix(const std::string& path, const std::string& suffix, bool anyCase)
{
    // At least one name character must precede the suffix: "dir/.txt" has size 8, suffix 4 and
    // name start 4, and 4 <= 4 rejects it.
    if (path.size() <= suffix.size() || path.size() - suffix.size() <= NameStart(path))
        return false;
    const std::size_t start = path.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto a = static_cast<unsigned char>(path[start + i]);
        const auto b = static_cast<unsigned char>(suffix[i]);
        if (anyCase ? std::tolower(a) != std::tolower(b) : a != b)
            return false;
    }
    return true;
}

bool HasExtension(const std::string& path)
{
    const std::size_t start = NameStart(path);
    // The dot must lie after the name's first character, so "a/.x" (dot 2, start 2) has no
    // extension.
    const auto dot = path.rfind('.');
    return dot != std::string::npos && dot > start;
}

} // namespace

EPackedHeader::EPackedHeader(THeaderStatus status)
    : ELzrw1Exception("Lzrw1 decompression : input stream contains no valid header !"), FStatus(status)
{
}

THeaderStatus ParsePackedHeader(std::span<const std::uint8_t> bytes, TPackedHeader& header) noexcept
{
    // Length is checked first, so a short input never reaches the magic test and `header` stays
    // untouched on every failure.
    if (bytes.size() < static_cast<std::size_t>(PackedHeaderSize))
        return THeaderStatus::TooShort;
    const std::uint32_t magic = GetLE32(bytes.data());
    if (magic != MagicLzrw && magic != MagicLzh)
        return THeaderStatus::BadMagic;
    const std::uint32_t size = GetLE32(bytes.data() + 4);
    // A field above 0x7FFFFFFF would turn negative as int32, so it is reported as NegativeSize.
    if (size > 0x7FFFFFFFu)
        return THeaderStatus::NegativeSize;
    header.Magic = magic;
    header.Mode = magic == MagicLzrw ? TCompressMode::Fast : TCompressMode::Good;
    header.Size = static_cast<std::int32_t>(size);
    return THeaderStatus::Ok;
}

TPackedHeader ReadPackedHeader(std::span<const std::uint8_t> bytes)
{
    TPackedHeader header;
    const THeaderStatus status = ParsePackedHeader(bytes, header);
    if (status != THeaderStatus::Ok)
        throw EPackedHeader(status);
    return header;
}

const char* HeaderStatusText(THeaderStatus status) noexcept
{
    switch (status) {
    case THeaderStatus::Ok:
        return "has a sound header";
    case THeaderStatus::TooShort:
        return "is too short for a .ZarvoPak file (its header alone takes 8 bytes)";
    case THeaderStatus::BadMagic:
        return "is not a .ZarvoPak file (it begins with neither WRZL nor !HZL)";
    case THeaderStatus::NegativeSize:
        return "has a damaged header (a negative size)";
    }
    // Reached only by a value outside the enumerators.
    return "has an unknown header";
}

const char* CodecName(std::uint32_t magic) noexcept
{
    return magic == MagicLzrw ? "LZRW1/KH" : "LZH";
}

const char* CodecName(TCompressMode mode) noexcept
{
    return mode == TCompressMode::Fast ? "LZRW1/KH" : "LZH";
}

std::string PackedFileName(const std::string& input)
{
    // ".txt" is matched case-sensitively here, so "X.TXT" packs to "X.TXT.ZarvoPak" and unpacks
    // back to "X.TXT".
    if (HasSuffix(input, TextSuffix, false))
        return input.substr(0, input.size() - TextSuffix.size()) + PackedSuffix;
    return input + PackedSuffix;
}

std::string UnpackedFileName(const std::string& input)
{
    // A name without the packed suffix gains ".txt": "notes" becomes "notes.txt".
    if (!HasSuffix(input, PackedSuffix, true))
        return input + TextSuffix;
    const std::string stem = input.substr(0, input.size() - PackedSuffix.size());
    // "X.ext.ZarvoPak" came from "X.ext"; a bare "X.ZarvoPak" from "X.txt".
    return HasExtension(stem) ? stem : stem + TextSuffix;
}

} // namespace zarvo
