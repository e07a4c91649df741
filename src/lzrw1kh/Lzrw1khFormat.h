// What the block packers of every level share: the limits of the block
// format and the wide byte compares that find copies and runs. Internal to
// the codec; not installed.
#pragma once

#include "lzrw1kh/LZRW1KH.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zarvo::lzrw1kh {

constexpr std::uint8_t FlagCompressed = 0x40;
constexpr std::uint8_t FlagStored = 0x80;
constexpr unsigned MaxDistance = 4095;
constexpr unsigned MinMatch = 3;
constexpr unsigned MaxMatch = 18;
constexpr unsigned MinRun = 16;
// The run item has room for 4111, but the original packer never goes past
// 4095 and that is the limit every reader of the format has been promised.
constexpr unsigned MaxRun = 4095;

inline std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Index of the first differing byte in memory order, given a nonzero XOR of
// two 8-byte loads.
inline unsigned FirstDifference(std::uint64_t x)
{
    if constexpr (std::endian::native == std::endian::little)
        return unsigned(std::countr_zero(x)) >> 3;
    else
        return unsigned(std::countl_zero(x)) >> 3;
}

// Number of leading bytes that a and b share, at most Limit (<= 18). With
// the full limit all 18 bytes lie inside the block, so wide loads are safe;
// near the block's end bytes are compared one at a time and never past it.
inline unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned Limit)
{
    if (Limit == MaxMatch) {
        std::uint64_t x = Load64(a) ^ Load64(b);
        if (x)
            return FirstDifference(x);
        x = Load64(a + 8) ^ Load64(b + 8);
        if (x)
            return 8 + FirstDifference(x);
        if (a[16] != b[16])
            return 16;
        return a[17] == b[17] ? 18 : 17;
    }
    unsigned len = 0;
    while (len < Limit && a[len] == b[len])
        ++len;
    return len;
}

// Length of the run of Source[0] from Source on, at most Limit bytes, all
// inside the block.
inline unsigned RunLength(const std::uint8_t* Source, unsigned Limit)
{
    const std::uint8_t b = Source[0];
    if (Limit < 2 || Source[1] != b)
        return 1;
    unsigned r = 2;
    const std::uint64_t pattern = 0x0101010101010101ull * b;
    while (r + 8 <= Limit) {
        const std::uint64_t x = Load64(Source + r) ^ pattern;
        if (x)
            return r + FirstDifference(x);
        r += 8;
    }
    while (r < Limit && Source[r] == b)
        ++r;
    return r;
}

} // namespace zarvo::lzrw1kh
