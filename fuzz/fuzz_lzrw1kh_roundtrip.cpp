// Any block of up to 32768 bytes: CompressBlock, with buffers of exactly the
// documented sizes, gives the same packed block as the plain step-by-step
// algorithm whatever the two bytes behind the block hold, and
// DecompressBlock gives the block back as a sound block.
#include "lzrw1kh/LZRW1KH.h"
#include "../tests/support/Lzrw1khReference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kMaxBlock = 32768;

using zarvo::test::ReferenceCompress;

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
    if (ReferenceCompress(padded.data(), n) != packed)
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
