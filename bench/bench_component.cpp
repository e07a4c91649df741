// The component in stream mode, memory to memory: what the window pays.
#include "component/LZRW1.h"

#include <benchmark/benchmark.h>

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

class StreamComponent : public zarvo::Tlzrw1 {
public:
    StreamComponent() : Tlzrw1(nullptr) { SetVisible(false); }
    void Use(zarvo::TStream* in, zarvo::TStream* out)
    {
        FInStream = in;
        FOutStream = out;
        SetUseStream(true);
    }
};

zarvo::TMemoryStream Packed(zarvo::TCompressMode mode)
{
    zarvo::TMemoryStream in, out;
    in.Write(Sample().data(), static_cast<std::int32_t>(Sample().size()));
    in.Seek(0, zarvo::TSeekOrigin::soBeginning);
    StreamComponent c;
    c.Use(&in, &out);
    c.SetCompressMode(mode);
    c.Compress();
    return out;
}

void BM_ComponentCompress(benchmark::State& state)
{
    const auto mode = static_cast<zarvo::TCompressMode>(state.range(0));
    zarvo::TMemoryStream in;
    in.Write(Sample().data(), static_cast<std::int32_t>(Sample().size()));
    StreamComponent c;
    c.SetCompressMode(mode);
    for (auto _ : state) {
        zarvo::TMemoryStream out;
        in.Seek(0, zarvo::TSeekOrigin::soBeginning);
        c.Use(&in, &out);
        benchmark::DoNotOptimize(c.Compress());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
    state.SetLabel(mode == zarvo::TCompressMode::Fast ? "Fast" : "Good");
}

void BM_ComponentDecompress(benchmark::State& state)
{
    const auto mode = static_cast<zarvo::TCompressMode>(state.range(0));
    zarvo::TMemoryStream packed = Packed(mode);
    StreamComponent c;
    for (auto _ : state) {
        zarvo::TMemoryStream out;
        packed.Seek(0, zarvo::TSeekOrigin::soBeginning);
        c.Use(&packed, &out);
        benchmark::DoNotOptimize(c.Decompress());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
    state.SetLabel(mode == zarvo::TCompressMode::Fast ? "Fast" : "Good");
}

} // namespace

BENCHMARK(BM_ComponentCompress)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponentDecompress)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
