// Throughput of the LZRW1/KH block codec over a text file cut into blocks of
// 32768 bytes, as the component feeds it. Bytes/s count raw bytes both ways.
#include "BenchInput.h"
#include "lzrw1kh/LZRW1KH.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using zarvo::bench::Bytes;
// Blocks are cut at the codec's maximum block size, so every raw block length fits the uint16_t
// passed to CompressBlock.
constexpr std::size_t kBlock = zarvo::TLZR::MaxBlock;

const Bytes& Corpus() { return zarvo::bench::Input(); }

struct PackedBlocks {
    Bytes packed; // the blocks back to back
    // One entry per block plus a last one equal to packed.size(), so block i spans offsets[i] to
    // offsets[i + 1]; packed sizes 120 and 80 give 0, 120, 200.
    std::vector<std::size_t> offsets; // start of every block, plus the end
};

const PackedBlocks& Packed()
{
    // Built once on first use; packed lengths are not stored among the bytes but recovered from
    // the offsets.
    static const PackedBlocks blocks = [] {
        PackedBlocks b;
        const Bytes& raw = Corpus();
        zarvo::TLZR lzr;
        // Each block is copied into src, kBlock + 2 bytes long, so the two readable bytes behind
        // the block exist even for a short last block.
        Bytes src(kBlock + 2), dst(kBlock + 6);
        for (std::size_t at = 0; at < raw.size(); at += kBlock) {
            const std::size_t n = std::min(kBlock, raw.size() - at);
            std::copy_n(raw.begin() + at, n, src.begin());
            const std::uint16_t len = lzr.CompressBlock(src.data(), dst.data(), std::uint16_t(n));
            b.offsets.push_back(b.packed.size());
            b.packed.insert(b.packed.end(), dst.begin(), dst.begin() + len);
        }
        b.offsets.push_back(b.packed.size());
        return b;
    }();
    return blocks;
}

void BM_Lzrw1KH_CompressBlock(benchmark::State& state)
{
    const Bytes& raw = Corpus();
    // An empty input is reported as an error before any work, which also keeps the ratio from
    // dividing by zero.
    if (raw.empty()) {
        state.SkipWithError("no corpus file");
        return;
    }
    // Source padded to give every block its two readable bytes behind it.
    Bytes src(raw);
    // The padded copy lets the blocks be compressed where they lie, without the per-block copy
    // that Packed makes.
    src.resize(raw.size() + 2);
    Bytes dst(kBlock + 6);
    zarvo::TLZR lzr;
    std::size_t packed = 0;
    for (auto _ : state) {
        // Reset each iteration so the ratio counter reflects a single pass over the file.
        packed = 0;
        for (std::size_t at = 0; at < raw.size(); at += kBlock) {
            const std::size_t n = std::min(kBlock, raw.size() - at);
            packed += lzr.CompressBlock(src.data() + at, dst.data(), std::uint16_t(n));
            benchmark::DoNotOptimize(dst.data());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw.size()));
    state.counters["ratio_%"] = 100.0 * double(packed) / double(raw.size());
}
BENCHMARK(BM_Lzrw1KH_CompressBlock)->Unit(benchmark::kMillisecond);

void BM_Lzrw1KH_DecompressBlock(benchmark::State& state)
{
    const Bytes& raw = Corpus();
    if (raw.empty()) {
        state.SkipWithError("no corpus file");
        return;
    }
    const PackedBlocks& b = Packed();
    Bytes dst(kBlock);
    for (auto _ : state) {
        // Stops before the final offset, which marks the end and starts no block; with no blocks,
        // offsets has one entry and nothing runs.
        for (std::size_t i = 0; i + 1 < b.offsets.size(); ++i) {
            const std::size_t len = b.offsets[i + 1] - b.offsets[i];
            benchmark::DoNotOptimize(
                zarvo::TLZR::DecompressBlock(b.packed.data() + b.offsets[i], dst.data(), std::uint16_t(len)));
            // Forces the writes into dst to count as done work.
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw.size()));
}
BENCHMARK(BM_Lzrw1KH_DecompressBlock)->Unit(benchmark::kMillisecond);

} // namespace

