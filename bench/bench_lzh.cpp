// LZH codec throughput: the template path with an in-memory source and sink,
// and the callback path as LzhEncode/LzhDecode see it. Bytes processed are the
// uncompressed bytes in both directions.
#include "lzh/lzh.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_encode.h"
#include "lzh/lzh_parallel.h"

#include "BenchInput.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

using zarvo::bench::Bytes;
using zarvo::bench::Input;

// Lends its bytes and takes many at once, as the component's buffers do.
struct MemSource {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool Get(std::uint8_t& b)
    {
        if (p == end) return false;
        b = *p++;
        return true;
    }
    // Exposes all remaining bytes as one span, and Skip moves past those a caller took from it, so
    // a codec can take many bytes at once instead of calling Get for each one.
    std::span<const std::uint8_t> Buffered() const { return {p, static_cast<std::size_t>(end - p)}; }
    void Skip(std::size_t n) { p += n; }
};

struct MemSink {
    std::uint8_t* p;
    void Put(std::uint8_t b) { *p++ = b; }
    // Copies with no bounds check; every caller sizes the target with spare room.
    void Write(const std::uint8_t* b, std::size_t n)
    {
        std::memcpy(p, b, n);
        p += n;
    }
};

// The same memory behind the callbacks.
struct MemChannel {
    const std::uint8_t* in;
    const std::uint8_t* inEnd;
    std::uint8_t* out;
    // Ignores the requested count and hands over at most one byte per call, with done = 0 once the
    // input is used up, so the callback path is timed one byte per call.
    void Read(void* buffer, std::uint16_t, std::uint16_t& done)
    {
        if (in == inEnd) {
            done = 0;
            return;
        }
        *static_cast<std::uint8_t*>(buffer) = *in++;
        done = 1;
    }
    // Takes exactly one byte per call whatever size is passed, and never checks where out ends.
    void Write(void* buffer, std::uint16_t, std::uint16_t& done)
    {
        *out++ = *static_cast<std::uint8_t*>(buffer);
        done = 1;
    }
};

const Bytes& Packed()
{
    // Built once on first use by the template encoder; both decode benchmarks and the ratio
    // counter read it.
    static const Bytes packed = [] {
        const Bytes& in = Input();
        // A quarter more than the input plus 64 bytes of room, trimmed afterwards to what the sink
        // wrote.
        Bytes out(in.size() + in.size() / 4 + 64);
        MemSource src{in.data(), in.data() + in.size()};
        MemSink sink{out.data()};
        zarvo::TLZH z;
        std::int32_t count = 0;
        zarvo::lzh::Encode(z, src, sink, count);
        out.resize(static_cast<std::size_t>(sink.p - out.data()));
        return out;
    }();
    return packed;
}

void SetCounters(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Input().size()));
    state.counters["input_bytes"] = static_cast<double>(Input().size());
    // Because this calls Packed(), the encode benchmarks also build the packed copy, after their
    // timed loop has ended.
    state.counters["ratio_pct"] = 100.0 * static_cast<double>(Packed().size()) / static_cast<double>(Input().size());
}

// Runs Encode(z, source, sink, count) over the input for each iteration.
template <class EncodeFn> void EncodeLoop(benchmark::State& state, EncodeFn encode)
{
    const Bytes& in = Input();
    // The output buffer and codec object are made once and reused; each iteration resets only the
    // source and sink cursors.
    Bytes out(in.size() + in.size() / 4 + 64);
    zarvo::TLZH z;
    for (auto _ : state) {
        MemSource src{in.data(), in.data() + in.size()};
        MemSink sink{out.data()};
        std::int32_t count = 0;
        encode(z, src, sink, count);
        // Keeps the written output from being optimized away.
        benchmark::DoNotOptimize(sink.p);
    }
    SetCounters(state);
}

void BM_LzhEncodeTemplate(benchmark::State& state)
{
    EncodeLoop(state, [](zarvo::TLZH& z, MemSource& src, MemSink& sink, std::int32_t& count) {
        zarvo::lzh::Encode(z, src, sink, count);
    });
}

// The parallel encoder on range(0) threads; its rate is the wall-clock one.
void BM_LzhEncodeParallel(benchmark::State& state)
{
    // Registered with 1 and 2 threads; UseRealTime makes the reported rate wall-clock.
    const int threads = static_cast<int>(state.range(0));
    EncodeLoop(state, [threads](zarvo::TLZH& z, MemSource& src, MemSink& sink, std::int32_t& count) {
        zarvo::lzh::EncodeParallel(z, src, sink, count, threads);
    });
}

void BM_LzhDecodeTemplate(benchmark::State& state)
{
    const Bytes& packed = Packed();
    Bytes out(Input().size() + 64);
    zarvo::TLZH z;
    for (auto _ : state) {
        MemSource src{packed.data(), packed.data() + packed.size()};
        MemSink sink{out.data()};
        // Told the raw size, the count of bytes to produce.
        zarvo::lzh::Decode(z, src, sink, static_cast<std::int32_t>(Input().size()));
        benchmark::DoNotOptimize(sink.p);
    }
    SetCounters(state);
}

void BM_LzhEncodeCallback(benchmark::State& state)
{
    const Bytes& in = Input();
    Bytes out(in.size() + in.size() / 4 + 64);
    zarvo::TLZH z;
    for (auto _ : state) {
        MemChannel ch{in.data(), in.data() + in.size(), out.data()};
        std::int32_t count = 0;
        // Bind turns the two MemChannel member functions into the codec's read and write callbacks
        // on ch, which is rebuilt every iteration so both cursors start over.
        z.LzhEncode(zarvo::TLzhIOProc::Bind<MemChannel, &MemChannel::Read>(&ch),
                    zarvo::TLzhIOProc::Bind<MemChannel, &MemChannel::Write>(&ch), count);
        benchmark::DoNotOptimize(ch.out);
    }
    SetCounters(state);
}

void BM_LzhDecodeCallback(benchmark::State& state)
{
    const Bytes& packed = Packed();
    Bytes out(Input().size() + 64);
    zarvo::TLZH z;
    for (auto _ : state) {
        MemChannel ch{packed.data(), packed.data() + packed.size(), out.data()};
        // The decode side reads packed bytes through the same one-byte callbacks and is given the
        // raw size to produce.
        z.LzhDecode(zarvo::TLzhIOProc::Bind<MemChannel, &MemChannel::Read>(&ch),
                    zarvo::TLzhIOProc::Bind<MemChannel, &MemChannel::Write>(&ch),
                    static_cast<std::int32_t>(Input().size()));
        benchmark::DoNotOptimize(ch.out);
    }
    SetCounters(state);
}

BENCHMARK(BM_LzhEncodeTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhEncodeParallel)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhDecodeTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhEncodeCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhDecodeCallback)->Unit(benchmark::kMillisecond);

} // namespace
