// The text the benchmarks run on, loaded once: the file given with
// --input=PATH (or ZP_BENCH_INPUT), else large/bible.txt of the shared corpus
// when it is there, else tests/data/alice29.txt, which ships with the
// sources (figures from it are not comparable with the corpus file's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::bench {

using Bytes = std::vector<std::uint8_t>;

// Set by the benchmark's main from --input=PATH before any benchmark runs.
void SetInputPath(std::string path);

const Bytes& Input();

// The name of the file Input() came from.
const std::string& InputName();

} // namespace zarvo::bench
