// The layers above the Fast codec cost nothing: unpacking a whole Fast
// stream in one call against the codec's own loop over the same items into
// a result buffer of the same size. And a stream unpacked through buffers of
// a given size against the same stream unpacked in one call.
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

void CoreUnpack(benchmark::State& state, const Bytes& packed, Bytes& out, int threads, bool trailer)
{
    zarvo::core::TUnpackParams params;
    params.Threads = threads;
    params.Policy.UnpackFrom = 0;
    const zarvo::core::TResult r = zarvo::core::Unpack(packed, out.data(), out.size(), params);
    if (!r || r.Verified != (trailer ? 1 : 0))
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
        CoreUnpack(state, packed, out, threads, trailer);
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
    const Bytes& without = FastStream();
    const Bytes& with = FastStreamWithTrailer();
    Bytes out(Input().size());
    zarvo::bench::TimePaired(
        state, [&] { CoreUnpack(state, without, out, threads, false); },
        [&] { CoreUnpack(state, with, out, threads, true); });
}
BENCHMARK(BM_CoreUnpackChecksumPaired)->Arg(1)->Arg(4)->Iterations(300)->Unit(benchmark::kMillisecond)->UseManualTime();

const Bytes& Packed(zarvo::TCompressMode mode)
{
    static const Bytes good = zarvo::Pack(Input(), zarvo::TCompressMode::Good, 1, false);
    return mode == zarvo::TCompressMode::Good ? good : FastStream();
}

// zarvo::Unpack of the whole stream in one call.
void BM_UnpackOneCall(benchmark::State& state, zarvo::TCompressMode mode)
{
    const Bytes& packed = Packed(mode);
    for (auto _ : state) {
        Bytes back = zarvo::Unpack(packed);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Input().size()));
}
BENCHMARK_CAPTURE(BM_UnpackOneCall, good, zarvo::TCompressMode::Good)->Unit(benchmark::kMillisecond);

// The stream reader fed `chunk` bytes at a time and emptied `chunk` bytes
// at a time into the result, as a program reading and writing files would.
void StreamUnpack(benchmark::State& state, zarvopak_unpack_stream* s, const Bytes& packed, std::size_t chunk, Bytes& back)
{
    zarvopak_unpack_stream_init(s);
    std::size_t produced = 0;
    for (std::size_t at = 0; at < packed.size(); at += chunk) {
        zarvopak_in_buffer in{packed.data() + at, std::min(chunk, packed.size() - at), 0};
        while (in.pos < in.size) {
            zarvopak_out_buffer out{back.data() + produced, std::min(chunk, back.size() - produced), 0};
            if (zarvopak_is_error(zarvopak_unpack_stream_run(s, &out, &in))) {
                state.SkipWithError("the stream does not unpack");
                return;
            }
            produced += out.pos;
        }
    }
    benchmark::DoNotOptimize(back.data());
    benchmark::ClobberMemory();
}

// Through range(0)-byte buffers.
void BM_StreamUnpack(benchmark::State& state, zarvo::TCompressMode mode)
{
    const Bytes& packed = Packed(mode);
    Bytes back(Input().size());
    zarvopak_unpack_stream* s = zarvopak_unpack_stream_create();
    for (auto _ : state)
        StreamUnpack(state, s, packed, static_cast<std::size_t>(state.range(0)), back);
    zarvopak_unpack_stream_free(s);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Input().size()));
}
BENCHMARK_CAPTURE(BM_StreamUnpack, good, zarvo::TCompressMode::Good)->Arg(65536)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamUnpack, fast, zarvo::TCompressMode::Fast)->Arg(65536)->Unit(benchmark::kMillisecond);

// The one call and the stream through range(0)-byte buffers, both into a
// kept buffer, timed in pairs (see Paired.h): cost_pct is what streaming
// costs over the one call.
void BM_StreamUnpackPaired(benchmark::State& state, zarvo::TCompressMode mode)
{
    const Bytes& packed = Packed(mode);
    Bytes back(Input().size()), whole(Input().size());
    zarvopak_unpack_stream* s = zarvopak_unpack_stream_create();
    zarvo::bench::TimePaired(
        state,
        [&] {
            benchmark::DoNotOptimize(zarvopak_unpack(whole.data(), whole.size(), packed.data(), packed.size()));
            benchmark::ClobberMemory();
        },
        [&] { StreamUnpack(state, s, packed, static_cast<std::size_t>(state.range(0)), back); });
    zarvopak_unpack_stream_free(s);
}
BENCHMARK_CAPTURE(BM_StreamUnpackPaired, good, zarvo::TCompressMode::Good)
    ->Arg(65536)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
