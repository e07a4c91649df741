// The layers above the Fast codec cost nothing: unpacking a whole Fast
// stream in one call against the codec's own loop over the same items into
// a result buffer of the same size.
#include "BenchInput.h"
#include "Paired.h"

#include "core/Core.h"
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
void ExpandItems(const Bytes& packed, Bytes& out)
{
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

void BM_Fast_BlockLoop(benchmark::State& state)
{
    const Bytes& packed = FastStream();
    const std::size_t size = Input().size();
    Bytes out(size + 32768);
    for (auto _ : state)
        ExpandItems(packed, out);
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

// The two above against the block loop, timed in pairs (see Paired.h):
// cost_pct is what the layers add, steady even while the machine is busy.
// /0: zarvo::Unpack with its fresh vector; /1: zarvopak_unpack.
void BM_Fast_LayersPaired(benchmark::State& state)
{
    const Bytes& packed = FastStream();
    Bytes loopOut(Input().size() + 32768), apiOut(Input().size());
    auto blockLoop = [&] { ExpandItems(packed, loopOut); };
    if (state.range(0) == 0)
        zarvo::bench::TimePaired(state, blockLoop, [&] {
            Bytes back = zarvo::Unpack(packed);
            benchmark::DoNotOptimize(back.data());
        });
    else
        zarvo::bench::TimePaired(state, blockLoop, [&] {
            benchmark::DoNotOptimize(zarvopak_unpack(apiOut.data(), apiOut.size(), packed.data(), packed.size()));
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_Fast_LayersPaired)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond)->UseManualTime();

// What the checksum costs the core's Fast unpack, into a kept buffer: the
// same payload without its trailer (V = 0) and with it (V = 1), on T threads
// (the threads of a small file forced, so bible.txt takes them). Wall time:
// on several threads the hash runs on the caller's thread beside the others.
// BM_CoreUnpackChecksumPaired/T times the two in pairs (see Paired.h).
const Bytes& FastStreamWithTrailer()
{
    static const Bytes packed = zarvo::Pack(Input(), zarvo::TCompressMode::Fast, 1, true);
    return packed;
}

void CoreUnpack(benchmark::State& state, const Bytes& packed, Bytes& out, int threads)
{
    zarvo::core::TUnpackParams params;
    params.Threads = threads;
    params.Policy.UnpackFrom = 0;
    const zarvo::core::TResult r = zarvo::core::Unpack(packed, out.data(), out.size(), params);
    if (!r || r.Verified != (&packed == &FastStreamWithTrailer() ? 1 : 0))
        state.SkipWithError("unpack failed");
    benchmark::ClobberMemory();
}

void BM_CoreUnpackChecksum(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const bool trailer = state.range(1) != 0;
    const Bytes& packed = trailer ? FastStreamWithTrailer() : FastStream();
    Bytes out(Input().size());
    for (auto _ : state)
        CoreUnpack(state, packed, out, threads);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Input().size()));
    state.SetLabel(trailer ? "with trailer" : "without");
}
BENCHMARK(BM_CoreUnpackChecksum)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CoreUnpackChecksumPaired(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    Bytes out(Input().size());
    zarvo::bench::TimePaired(
        state, [&] { CoreUnpack(state, FastStream(), out, threads); },
        [&] { CoreUnpack(state, FastStreamWithTrailer(), out, threads); });
}
BENCHMARK(BM_CoreUnpackChecksumPaired)->Arg(1)->Arg(4)->Iterations(300)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
