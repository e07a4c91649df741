// Any block of up to 32768 bytes: CompressBlock, with buffers of exactly the
// documented sizes, gives the same packed block as the plain step-by-step
// algorithm whatever the two bytes behind the block hold, and
// DecompressBlock gives the block back as a sound block.
#include "lzrw1kh/LZRW1KH.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kMaxBlock = 32768;

unsigned PlainHash(const std::uint8_t* s)
{
    const unsigned key = ((((unsigned(s[0]) << 4) ^ s[1]) << 4) ^ s[2]);
    return ((key * 40543u) >> 4) & 0x0FFF;
}

// src readable for n + 2 bytes.
std::vector<std::uint8_t> PlainCompress(const std::uint8_t* src, unsigned n)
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
            d[o + 2] = std::uint8_t(r - 16);
            d[o + 3] = src[p];
            o += 4;
            p += r;
            w = std::uint16_t(w * 2 + 1);
        } else {
            const unsigned index = PlainHash(src + p);
            const unsigned candidate = table[index];
            unsigned len = 0;
            if (candidate != 0xFFFF && p - candidate < 4096)
                while (len < 18 && src[p + len] == src[candidate + len] && p + len < n)
                    ++len;
            table[index] = std::uint16_t(p);
            if (len >= 3) {
                const unsigned word = (p - candidate) * 16 + (len - 3);
                d[o] = std::uint8_t(word >> 8);
                d[o + 1] = std::uint8_t(word);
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

std::vector<std::uint8_t> Pack(zarvo::TLZR& lzr, const std::uint8_t* raw, unsigned n, std::uint8_t b0,
                               std::uint8_t b1)
{
    std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[n + 2]);
    if (n)
        std::memcpy(src.get(), raw, n);
    src[n] = b0;
    src[n + 1] = b1;
    std::unique_ptr<std::uint8_t[]> dst(new std::uint8_t[n + 6]);
    const unsigned len = lzr.CompressBlock(src.get(), dst.get(), std::uint16_t(n));
    if (len < 1 || len > n + 1)
        std::abort();
    return {dst.get(), dst.get() + len};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first two input bytes are what lies behind the block.
    if (size < 2)
        return 0;
    const std::uint8_t b0 = data[0], b1 = data[1];
    const std::uint8_t* raw = data + 2;
    const unsigned n = unsigned(std::min<std::size_t>(size - 2, kMaxBlock));

    static zarvo::TLZR lzr;
    const std::vector<std::uint8_t> packed = Pack(lzr, raw, n, b0, b1);

    if (Pack(lzr, raw, n, std::uint8_t(~b0), std::uint8_t(b1 + 0x55)) != packed)
        std::abort();
    std::vector<std::uint8_t> padded(raw, raw + n);
    padded.push_back(b0);
    padded.push_back(b1);
    if (PlainCompress(padded.data(), n) != packed)
        std::abort();

    std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[packed.size()]);
    std::memcpy(src.get(), packed.data(), packed.size());
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[kMaxBlock]);
    bool damaged = true;
    const unsigned count =
        zarvo::TLZR::DecompressBlock(src.get(), out.get(), std::uint16_t(packed.size()), damaged);
    if (damaged || count != n || (n && std::memcmp(out.get(), raw, n) != 0))
        std::abort();
    return 0;
}
