// The layers above the Fast codec cost nothing: unpacking a whole Fast
// stream in one call against the codec's own loop over the same items into
// a result buffer of the same size.
#include "BenchInput.h"

#include "lzrw1kh/LZRW1KH.h"

#include <zarvopak/zarvopak.h>

#include <benchmark/benchmark.h>

namespace {

using zarvo::bench::Bytes;
using zarvo::bench::Input;

const Bytes& FastStream()
{
    // Without the checksum trailer, whose check is work of its own.
    static const Bytes packed = zarvo::Pack(Input(), zarvo::TCompressMode::Fast, 1, false);
    return packed;
}

// The items of the stream, walked and expanded by the codec straight into
// the result: what any caller of the block codec would write by hand.
void BM_Fast_BlockLoop(benchmark::State& state)
{
    const Bytes& packed = FastStream();
    const std::size_t size = Input().size();
    Bytes out(size + 32768);
    for (auto _ : state) {
        std::size_t at = 8, produced = 0;
        std::uint16_t n = 32768;
        while (n == 32768) {
            const std::uint16_t len = static_cast<std::uint16_t>(packed[at] | packed[at + 1] << 8);
            n = zarvo::TLZR::DecompressBlock(packed.data() + at + 2, out.data() + produced, len);
            at += 2u + len;
            produced += n;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}
BENCHMARK(BM_Fast_BlockLoop)->Unit(benchmark::kMillisecond);

// zarvo::Unpack: the header, the checks, and a fresh result vector each time.
void BM_Fast_UnpackOneCall(benchmark::State& state)
{
    const Bytes& packed = FastStream();
    for (auto _ : state) {
        Bytes back = zarvo::Unpack(packed);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Input().size()));
}
BENCHMARK(BM_Fast_UnpackOneCall)->Unit(benchmark::kMillisecond);

// zarvopak_unpack into the caller's buffer, kept from run to run as the
// block loop's is.
void BM_Fast_UnpackCApi(benchmark::State& state)
{
    const Bytes& packed = FastStream();
    Bytes out(Input().size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(zarvopak_unpack(out.data(), out.size(), packed.data(), packed.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Input().size()));
}
BENCHMARK(BM_Fast_UnpackCApi)->Unit(benchmark::kMillisecond);

} // namespace
