// Arbitrary bytes as a packed block: DecompressBlock must stay inside the
// block and the 32768-byte destination (the sanitizers watch both buffers,
// each allocated at its exact size) and must decode exactly as a plain
// one-byte-at-a-time decoder that checks every item before producing it.
#include "lzrw1kh/LZRW1KH.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Largest block either decoder may produce; the destination below is allocated at exactly this
// size.
constexpr unsigned kMaxBlock = 32768;

// Decodes item by item and returns true on damage; out keeps what was produced before the damage,
// and DecompressBlock must produce the same. A first byte of 0x80 marks a stored block; any other
// starts items steered by 16-bit control words, read high bit first.
bool PlainExpand(const std::uint8_t* s, std::size_t n, std::vector<std::uint8_t>& out)
{
    // One byte alone is sound only as an empty stored block.
    if (n < 2)
        return n == 0 || s[0] != 0x80;
    if (s[0] == 0x80) {
        if (n - 1 > kMaxBlock)
            return true;
        out.assign(s + 1, s + n);
        return false;
    }
    // A compressed block needs its flag, a control word and at least one item byte.
    if (n < 4)
        return true;
    unsigned w = (s[1] << 8) | s[2];
    unsigned k = 16;
    std::size_t i = 3;
    while (i < n) {
        if (k == 0) {
            // A new control word is read only when at least one item byte follows it.
            if (i + 3 > n)
                return true;
            w = (s[i] << 8) | s[i + 1];
            i += 2;
            k = 16;
        }
        if (!(w & 0x8000)) {
            if (out.size() >= kMaxBlock)
                return true;
            out.push_back(s[i++]);
        } else {
            if (i + 2 > n)
                return true;
            // Twelve-bit offset from the first byte and the high nibble of the second: 0x00 0x25
            // gives d = 2 and, below, len = 5 + 3 = 8.
            const unsigned d = (s[i] << 4) | (s[i + 1] >> 4);
            if (d == 0) {
                if (i + 4 > n)
                    return true;
                // Offset 0 is a run: bytes 00 01 02 41 give 0x0102 + 16 = 274 copies of 0x41.
                const unsigned count = ((s[i + 1] << 8) | s[i + 2]) + 16;
                if (out.size() + count > kMaxBlock)
                    return true;
                out.insert(out.end(), count, s[i + 3]);
                i += 4;
            } else {
                const unsigned len = (s[i + 1] & 0x0F) + 3;
                if (d > out.size() || out.size() + len > kMaxBlock)
                    return true;
                // Byte by byte, so a copy may overlap its own output: d = 1 repeats the last byte
                // len times.
                for (unsigned j = 0; j < len; ++j)
                    out.push_back(out[out.size() - d]);
                i += 2;
            }
        }
        w = (w << 1) & 0xFFFF;
        --k;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Larger inputs cannot be passed as the 16-bit block size.
    if (size > 0xFFFF)
        return 0;
    std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[size]);
    if (size)
        std::memcpy(src.get(), data, size);
    std::unique_ptr<std::uint8_t[]> dst(new std::uint8_t[kMaxBlock]);

    bool damaged = false;
    const unsigned count = zarvo::TLZR::DecompressBlock(src.get(), dst.get(), std::uint16_t(size), damaged);

    std::vector<std::uint8_t> expected;
    const bool expectedDamaged = PlainExpand(data, size, expected);
    if (count > kMaxBlock || count != expected.size() || damaged != expectedDamaged
        || (count && std::memcmp(dst.get(), expected.data(), count) != 0))
        std::abort();
    return 0;
}
