// Google Benchmark's main, plus --input=PATH: the file every benchmark runs on
// (see BenchInput.h).
#include "BenchInput.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace zarvo::bench {

namespace {

// A function-local static, so the path exists on first use whatever order other translation units
// initialize in; it holds what --input set, or stays empty.
std::string& Chosen()
{
    static std::string path;
    return path;
}

Bytes LoadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return f ? Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()) : Bytes();
}

struct Loaded {
    Bytes data;
    std::string name;
};

// Built once, on the first call of Input or InputName; SetInputPath after that changes nothing.
// The order of choice is --input, then a non-empty ZP_BENCH_INPUT, then the two corpus files in
// turn. A candidate wins only if it yields bytes, so an empty file counts as unreadable.
const Loaded& Load()
{
    static const Loaded loaded = [] {
        std::vector<std::string> candidates;
        if (!Chosen().empty())
            candidates = {Chosen()};
        else if (const char* env = std::getenv("ZP_BENCH_INPUT"); env && *env)
            candidates = {env};
        else
            candidates = {std::string(ZP_CORPUS) + "/large/bible.txt", std::string(ZP_TEST_DATA) + "/alice29.txt"};
        for (const std::string& path : candidates) {
            Bytes d = LoadFile(path);
            if (!d.empty())
                return Loaded{std::move(d), path};
        }
        // No candidate gave bytes: the data stays empty and the first candidate's path becomes the
        // name, so main can report which file it could not read.
        return Loaded{{}, candidates.front()};
    }();
    return loaded;
}

} // namespace

void SetInputPath(std::string path) { Chosen() = std::move(path); }
const Bytes& Input() { return Load().data; }
const std::string& InputName() { return Load().name; }

} // namespace zarvo::bench

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        // Index 0 is the program name. Each --input= argument is taken out before
        // benchmark::Initialize, which would otherwise report it as unrecognized; "--input=a.txt"
        // leaves "a.txt" at argv[i] + 8.
        if (i > 0 && std::strncmp(argv[i], "--input=", 8) == 0)
            zarvo::bench::SetInputPath(argv[i] + 8);
        else
            rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data()))
        return 1;
    // The first call to InputName runs Load here, after the arguments are parsed, so --input takes
    // effect.
    const auto& name = zarvo::bench::InputName();
    if (zarvo::bench::Input().empty()) {
        std::fprintf(stderr, "no input: %s cannot be read\n", name.c_str());
        return 1;
    }
    benchmark::AddCustomContext("input", name + " (" + std::to_string(zarvo::bench::Input().size()) + " bytes)");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
