// What the library knows about a .ZarvoPak file without unpacking it: the
// 8-byte header (magic, then the unpacked size) and the names that files get
// when they are packed and unpacked by the command-line tool.
//
// Header: magic (4 bytes little-endian, "WRZL" for LZRW1/KH, "!HZL" for LZH),
// then the unpacked size as a signed 32-bit little-endian number. Nothing else
// in a packed file says how large it is or which codec wrote it.
#pragma once

#include "component/LZRW1.h"

#include <cstdint>
#include <span>
#include <string>

namespace zarvo {

inline constexpr std::int32_t PackedHeaderSize = 8;

enum class THeaderStatus : std::uint8_t {
    Ok,
    TooShort,     // fewer than 8 bytes
    BadMagic,     // begins with neither magic
    NegativeSize, // the size field has its sign bit set
};

struct TPackedHeader {
    std::uint32_t Magic = 0;
    TCompressMode Mode = TCompressMode::Good; // Fast for LZRW1/KH, Good for LZH
    std::int32_t Size = 0;                    // unpacked bytes, 0 to 2^31 - 1
};

// Raised by ReadPackedHeader. The message is the component's own text for a
// stream without a valid header; Status() tells which check failed.
class EPackedHeader : public ELzrw1Exception {
public:
    explicit EPackedHeader(THeaderStatus status);
    THeaderStatus Status() const noexcept { return FStatus; }

private:
    THeaderStatus FStatus;
};

// Checks the first bytes of a packed file. Never throws; `header` is filled
// only when the result is Ok. Only the first 8 bytes are looked at.
THeaderStatus ParsePackedHeader(std::span<const std::uint8_t> bytes, TPackedHeader& header) noexcept;

// The same, raising EPackedHeader on any status but Ok.
TPackedHeader ReadPackedHeader(std::span<const std::uint8_t> bytes);

// What went wrong, as a phrase that follows a file's name:
// "is too short for a .ZarvoPak file (its header alone takes 8 bytes)".
const char* HeaderStatusText(THeaderStatus status) noexcept;

// "LZRW1/KH" or "LZH": the codec a magic or a mode stands for.
const char* CodecName(std::uint32_t magic) noexcept;
const char* CodecName(TCompressMode mode) noexcept;

// Output names that round-trip. "X.txt" packs to "X.ZarvoPak" (as the window
// names it) and "X.ZarvoPak" unpacks to "X.txt"; any other "X.ext" packs to
// "X.ext.ZarvoPak" and unpacks to "X.ext". A name without an extension packs
// to "X.ZarvoPak" and so comes back as "X.txt". The suffix is matched in any
// case; only the last path component is looked at (a leading dot starts no
// extension).
std::string PackedFileName(const std::string& input);
std::string UnpackedFileName(const std::string& input);

} // namespace zarvo
