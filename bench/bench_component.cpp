// The component in stream mode, memory to memory: what the window pays.
#include "Paired.h"

#include "component/LZRW1.h"

#include <zarvopak/zarvopak.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> LoadSample()
{
    for (const std::string& path : {std::string(ZP_CORPUS) + "/large/bible.txt", std::string(ZP_TEST_DATA) + "/alice29.txt"}) {
        std::ifstream f(path, std::ios::binary);
        if (f)
            return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return std::vector<std::uint8_t>(1 << 20, 'x');
}

const std::vector<std::uint8_t>& Sample()
{
    static const std::vector<std::uint8_t> data = LoadSample();
    return data;
}

zarvo::TMemoryStream Packed(zarvo::TCompressMode mode, bool checksum = false)
{
    zarvo::TMemoryStream in, out;
    in.Write(Sample().data(), static_cast<std::int32_t>(Sample().size()));
    in.Seek(0, zarvo::TSeekOrigin::soBeginning);
    zarvo::Tlzrw1 c(nullptr);
    c.SetVisible(false); // no caption to compose
    c.SetStreams(&in, &out);
    c.SetCompressMode(mode);
    c.SetWriteChecksum(checksum);
    c.Compress();
    return out;
}

void BM_ComponentCompress(benchmark::State& state)
{
    const auto mode = static_cast<zarvo::TCompressMode>(state.range(0));
    zarvo::TMemoryStream in;
    in.Write(Sample().data(), static_cast<std::int32_t>(Sample().size()));
    zarvo::Tlzrw1 c(nullptr);
    c.SetVisible(false); // no caption to compose
    c.SetCompressMode(mode);
    for (auto _ : state) {
        zarvo::TMemoryStream out;
        in.Seek(0, zarvo::TSeekOrigin::soBeginning);
        c.SetStreams(&in, &out);
        benchmark::DoNotOptimize(c.Compress());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
    state.SetLabel(mode == zarvo::TCompressMode::Fast ? "Fast" : "Good");
}

void BM_ComponentDecompress(benchmark::State& state)
{
    const auto mode = static_cast<zarvo::TCompressMode>(state.range(0));
    zarvo::TMemoryStream packed = Packed(mode);
    zarvo::Tlzrw1 c(nullptr);
    c.SetVisible(false); // no caption to compose
    for (auto _ : state) {
        zarvo::TMemoryStream out;
        packed.Seek(0, zarvo::TSeekOrigin::soBeginning);
        c.SetStreams(&packed, &out);
        benchmark::DoNotOptimize(c.Decompress());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
    state.SetLabel(mode == zarvo::TCompressMode::Fast ? "Fast" : "Good");
}

// What the checksum costs an unpack: the same file with its trailer,
// unpacked with the hash (1) and without (0). Fast (the codec's range 1) is
// where it shows most; Good (0) decodes far slower than it hashes.
void BM_UnpackChecksum(benchmark::State& state)
{
    const auto mode = static_cast<zarvo::TCompressMode>(state.range(0));
    zarvo::TMemoryStream packed = Packed(mode, true);
    zarvo::Tlzrw1 c(nullptr);
    c.SetVisible(false);
    c.SetVerifyChecksum(state.range(1) != 0);
    zarvo::TMemoryStream out;
    out.SetSize(static_cast<std::int64_t>(Sample().size()));
    for (auto _ : state) {
        out.Seek(0, zarvo::TSeekOrigin::soBeginning);
        packed.Seek(0, zarvo::TSeekOrigin::soBeginning);
        c.SetStreams(&packed, &out);
        benchmark::DoNotOptimize(c.Decompress());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
    state.SetLabel(std::string(mode == zarvo::TCompressMode::Fast ? "Fast" : "Good") +
                   (state.range(1) ? ", checksum verified" : ", checksum skipped"));
}

// The Fast pair of BM_UnpackChecksum timed in pairs (see Paired.h).
void BM_UnpackChecksumPaired(benchmark::State& state)
{
    zarvo::TMemoryStream in = Packed(zarvo::TCompressMode::Fast, true);
    zarvo::TMemoryStream out;
    out.SetSize(static_cast<std::int64_t>(Sample().size()));
    zarvo::Tlzrw1 c(nullptr);
    c.SetVisible(false);
    auto unpack = [&](bool verify) {
        c.SetVerifyChecksum(verify);
        in.Seek(0, zarvo::TSeekOrigin::soBeginning);
        out.Seek(0, zarvo::TSeekOrigin::soBeginning);
        c.SetStreams(&in, &out);
        benchmark::DoNotOptimize(c.Decompress());
    };
    zarvo::bench::TimePaired(state, [&] { unpack(false); }, [&] { unpack(true); });
}

// The same in file mode, file to file in $TMPDIR, as `zarvopak unpack` runs
// it: the writes into the page cache take their share of the time too.
void BM_UnpackChecksumFile(benchmark::State& state)
{
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string packedName = dir + "/zarvopak-bench-" + std::to_string(::getpid()) + ".ZarvoPak";
    const std::string outName = dir + "/zarvopak-bench-" + std::to_string(::getpid()) + ".txt";
    Packed(zarvo::TCompressMode::Fast, true).SaveToFile(packedName);
    zarvo::Tlzrw1 c(nullptr);
    c.SetVisible(false);
    c.SetInputFile(packedName);
    c.SetOutputFile(outName);
    c.SetVerifyChecksum(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Decompress());
    std::remove(packedName.c_str());
    std::remove(outName.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
    state.SetLabel(state.range(0) ? "Fast, checksum verified" : "Fast, checksum skipped");
}

// The one-call API on the same data: the component plus a vector for the
// result, grown as it fills.
void BM_OneCallPack(benchmark::State& state)
{
    const auto mode = static_cast<zarvo::TCompressMode>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(zarvo::Pack(Sample(), mode));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
    state.SetLabel(mode == zarvo::TCompressMode::Fast ? "Fast" : "Good");
}

void BM_OneCallUnpack(benchmark::State& state)
{
    const auto mode = static_cast<zarvo::TCompressMode>(state.range(0));
    const std::vector<std::uint8_t> packed = zarvo::Pack(Sample(), mode);
    for (auto _ : state)
        benchmark::DoNotOptimize(zarvo::Unpack(packed));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
    state.SetLabel(mode == zarvo::TCompressMode::Fast ? "Fast" : "Good");
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Fast packing on worker threads; wall time, since that is what threads buy.
// process_cpu_ms counts every thread's CPU time: on an idle machine with N
// cores the wall time approaches it divided by the threads, and its growth
// over one thread is what the threads cost.
void BM_ComponentCompressThreads(benchmark::State& state)
{
    zarvo::TMemoryStream in;
    in.Write(Sample().data(), static_cast<std::int32_t>(Sample().size()));
    zarvo::Tlzrw1 c(nullptr);
    c.SetVisible(false); // no caption to compose
    c.SetCompressMode(zarvo::TCompressMode::Fast);
    c.SetThreads(static_cast<std::int32_t>(state.range(0)));
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        zarvo::TMemoryStream out;
        in.Seek(0, zarvo::TSeekOrigin::soBeginning);
        c.SetStreams(&in, &out);
        benchmark::DoNotOptimize(c.Compress());
    }
    state.counters["process_cpu_ms"] = 1e3 * (ProcessCpuSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
}

} // namespace

BENCHMARK(BM_ComponentCompressThreads)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComponentCompress)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponentDecompress)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackChecksum)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackChecksumPaired)->Iterations(300)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_UnpackChecksumFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCallPack)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCallUnpack)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
