// Packing levels in memory: each level packs, and what it packed unpacks
// with the plain decoders. Bytes/s count raw bytes both ways; the counter "ratio" is the
// packed size in percent of the raw size.
#include "BenchInput.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_levels.h"
#include "lzrw1kh/Lzrw1khLevels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using zarvo::bench::Bytes;
// Blocks are cut at the codec's own maximum block size, so every raw block length fits the
// uint16_t the codec takes.
constexpr std::size_t kBlock = zarvo::TLZR::MaxBlock;

// The file given with --input (the main file is bible.txt and world192.txt
// joined).
const Bytes& MainFile() { return zarvo::bench::Input(); }

// Packed blocks back to back, each behind its length.
Bytes FastPack(int level)
{
    const Bytes& raw = MainFile();
    zarvo::TLZR codec;
    // Both buffers get room beyond kBlock: two readable bytes behind the source block, and spare
    // room for the packed block.
    Bytes src(kBlock + 2), dst(kBlock + 6), out;
    for (std::size_t at = 0; at < raw.size(); at += kBlock) {
        // The last block takes what is left; with 32768-byte blocks, 100000 raw bytes become
        // 32768, 32768, 32768 and 1696.
        const std::size_t n = std::min(kBlock, raw.size() - at);
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(at), n, src.begin());
        const std::uint16_t len = zarvo::CompressBlockAtLevel(codec, level, src.data(), dst.data(), std::uint16_t(n));
        // Each block is written behind its packed length as two little-endian bytes, the layout
        // BM_LevelFastUnpack reads back; a length of 300 is written as 0x2C then 0x01.
        out.push_back(std::uint8_t(len));
        out.push_back(std::uint8_t(len >> 8));
        out.insert(out.end(), dst.begin(), dst.begin() + len);
    }
    return out;
}

// Hands out bytes one at a time and returns false once p reaches end, which is how the encoder
// sees the end of the input.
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

// Writes with no bounds check, so whoever makes it must give it a buffer big enough for all the
// output.
struct Sink {
    std::uint8_t* p;
    void Put(std::uint8_t b) { *p++ = b; }
};

Bytes GoodPack(int level)
{
    const Bytes& raw = MainFile();
    // Room for one and a half times the raw size plus 64 bytes, since Sink cannot grow or refuse a
    // byte.
    Bytes out(raw.size() + raw.size() / 2 + 64);
    zarvo::TLZH codec;
    Source in{raw.data(), raw.data() + raw.size()};
    Sink sink{out.data()};
    std::int32_t count = 0;
    zarvo::LzhEncodeAtLevel(codec, level, in, sink, count);
    // Trimmed to the bytes actually written, measured by how far the sink's pointer moved.
    out.resize(static_cast<std::size_t>(sink.p - out.data()));
    return out;
}

void SetCounters(benchmark::State& state, std::size_t packed)
{
    const std::size_t raw = MainFile().size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw));
    // For example, 4000000 raw bytes packed into 1200000 give a ratio of 30.
    state.counters["ratio"] = 100.0 * double(packed) / double(raw);
}

void BM_LevelFastPack(benchmark::State& state)
{
    std::size_t packed = 0;
    // Every iteration packs the whole file anew, allocations included; only the last iteration's
    // size reaches the counter.
    for (auto _ : state)
        packed = FastPack(int(state.range(0))).size();
    SetCounters(state, packed);
}

void BM_LevelFastUnpack(benchmark::State& state)
{
    // Packed once, outside the timed loop.
    const Bytes packed = FastPack(int(state.range(0)));
    // Every block unpacks into this one kBlock buffer, overwriting the block before it.
    Bytes out(kBlock);
    for (auto _ : state) {
        for (std::size_t at = 0; at < packed.size();) {
            const std::uint16_t len = std::uint16_t(packed[at] | packed[at + 1] << 8);
            benchmark::DoNotOptimize(zarvo::TLZR::DecompressBlock(packed.data() + at + 2, out.data(), len));
            // Skips the two length bytes and the payload, landing on the next block's length.
            at += 2 + len;
        }
    }
    SetCounters(state, packed.size());
}

void BM_LevelGoodPack(benchmark::State& state)
{
    std::size_t packed = 0;
    for (auto _ : state)
        packed = GoodPack(int(state.range(0))).size();
    SetCounters(state, packed);
}

void BM_LevelGoodUnpack(benchmark::State& state)
{
    const Bytes packed = GoodPack(int(state.range(0)));
    Bytes out(MainFile().size() + 64);
    zarvo::TLZH codec;
    for (auto _ : state) {
        Source in{packed.data(), packed.data() + packed.size()};
        Sink sink{out.data()};
        // The decoder is given the raw size as the count of bytes to produce.
        zarvo::lzh::Decode(codec, in, sink, std::int32_t(MainFile().size()));
    }
    SetCounters(state, packed.size());
}

} // namespace

// DenseRange(1, 9) registers one run for each level from 1 to 9.
BENCHMARK(BM_LevelFastPack)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFastUnpack)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelGoodPack)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelGoodUnpack)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);
