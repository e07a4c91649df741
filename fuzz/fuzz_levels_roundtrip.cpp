// Packs the input at a level and mode chosen by its first byte, with the
// level packers, and unpacks it with the plain decoders: the bytes come back.
#include "lzh/lzh_decode.h"
#include "lzh/lzh_levels.h"
#include "lzrw1kh/Lzrw1khLevels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The byte source LzhEncodeAtLevel and Decode read from; Get returns false once the range is used
// up.
struct Source {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool Get(std::uint8_t& b)
    {
        if (p == end)
            return false;
        b = *p++;
        return true;
    }
};

struct Sink {
    std::vector<std::uint8_t> data;
    void Put(std::uint8_t b) { data.push_back(b); }
};

// Packs the data in MaxBlock pieces, each decoded at once. The source block has two spare bytes,
// since a block's source must be readable two bytes past its end, and the packed buffer has room
// for MaxBlock + 6.
void Fast(const std::uint8_t* data, std::size_t size, int level)
{
    zarvo::TLZR codec;
    std::vector<std::uint8_t> block(zarvo::TLZR::MaxBlock + 2), packed(zarvo::TLZR::MaxBlock + 6),
        back(zarvo::TLZR::MaxBlock);
    // The at == 0 test makes empty input still run one block with n = 0.
    for (std::size_t at = 0; at == 0 || at < size; at += zarvo::TLZR::MaxBlock) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(zarvo::TLZR::MaxBlock, size - at));
        if (n)
            std::memcpy(block.data(), data + at, n);
        const std::uint16_t length = zarvo::CompressBlockAtLevel(codec, level, block.data(), packed.data(), n);
        bool damaged = true;
        // A packed block may be at most one byte longer than its raw size. damaged starts true, so
        // the check passes only once DecompressBlock reports it false.
        if (length > n + 1u || zarvo::TLZR::DecompressBlock(packed.data(), back.data(), length, damaged) != n ||
            damaged || (n && std::memcmp(back.data(), data + at, n) != 0))
            std::abort();
    }
}

void Good(const std::uint8_t* data, std::size_t size, int level)
{
    zarvo::TLZH codec;
    Source in{data, data + size};
    Sink packed;
    // Starts at -1 so the check below proves the encoder stored the count it packed.
    std::int32_t count = -1;
    zarvo::LzhEncodeAtLevel(codec, level, in, packed, count);
    Source stream{packed.data.data(), packed.data.data() + packed.data.size()};
    Sink back;
    zarvo::lzh::Decode(codec, stream, back, static_cast<std::int32_t>(size));
    if (count != static_cast<std::int32_t>(size) || back.data.size() != size ||
        (size && std::memcmp(back.data.data(), data, size) != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs over 200000 bytes are skipped.
    if (size < 1 || size > 200000)
        return 0;
    // The low seven bits choose a level from 1 to 9 and the high bit picks Good: 0x85 gives 5 % 9
    // + 1 = 6, packed with Good.
    const int level = 1 + (data[0] & 0x7F) % 9;
    if (data[0] & 0x80)
        Good(data + 1, size - 1, level);
    else
        Fast(data + 1, size - 1, level);
    return 0;
}
