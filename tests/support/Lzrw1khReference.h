// The LZRW1/KH block compressor written out one step at a time, with no
// shortcut of any kind: the oracle that the tuned CompressBlock must match
// byte for byte, in the unit tests and in the round-trip fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zarvo::test {

inline unsigned ReferenceHash(const std::uint8_t* s)
{
    const unsigned key = ((((unsigned(s[0]) << 4) ^ s[1]) << 4) ^ s[2]);
    return ((key * 40543u) >> 4) & 0x0FFF;
}

// Source must be readable for n + 2 bytes, as for CompressBlock.
inline std::vector<std::uint8_t> ReferenceCompress(const std::uint8_t* src, unsigned n)
{
    std::vector<std::uint16_t> table(4096, 0xFFFF);
    std::vector<std::uint8_t> d(n + 6);
    d[0] = 0x40;
    unsigned c = 1, o = 3, k = 0, p = 0;
    std::uint16_t w = 0;
    while (p < n && o <= n) {
        if (k == 16) {
            d[c] = std::uint8_t(w >> 8);
            d[c + 1] = std::uint8_t(w);
            c = o;
            o += 2;
            k = 0;
        }
        unsigned r = 1;
        while (src[p + r] == src[p] && r < 4095 && p + r < n)
            ++r;
        if (r >= 16) {
            d[o] = 0;
            d[o + 1] = std::uint8_t((r - 16) >> 8);
            d[o + 2] = std::uint8_t((r - 16) & 0xFF);
            d[o + 3] = src[p];
            o += 4;
            p += r;
            w = std::uint16_t(w * 2 + 1);
        } else {
            const unsigned index = ReferenceHash(src + p);
            const unsigned candidate = table[index];
            unsigned len = 0;
            if (candidate != 0xFFFF && p - candidate < 4096)
                while (len < 18 && src[p + len] == src[candidate + len] && p + len < n)
                    ++len;
            table[index] = std::uint16_t(p);
            if (len >= 3) {
                const unsigned word = (p - candidate) * 16 + (len - 3);
                d[o] = std::uint8_t(word >> 8);
                d[o + 1] = std::uint8_t(word & 0xFF);
                o += 2;
                p += len;
                w = std::uint16_t(w * 2 + 1);
            } else {
                d[o] = src[p];
                o += 1;
                p += 1;
                w = std::uint16_t(w * 2);
            }
        }
        ++k;
    }
    w = std::uint16_t(unsigned(w) << (16 - k));
    d[c] = std::uint8_t(w >> 8);
    d[c + 1] = std::uint8_t(w);
    if (o > n) {
        d[0] = 0x80;
        std::copy(src, src + n, d.begin() + 1);
        o = n + 1;
    }
    d.resize(o);
    return d;
}

} // namespace zarvo::test
