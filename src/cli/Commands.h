// The commands of zarvopak. Each handles every file it is given, reports a
// failure on standard error and goes on with the next; it returns the exit
// status (0, or 1 when a file failed). An interruption (Interrupted) ends the
// whole run after the file at hand has been cleaned up.
#pragma once

#include "component/LZRW1.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::cli {

struct Options {
    std::vector<std::string> Files; // the inputs; "-" is standard input
    TCompressMode Mode = TCompressMode::Good;
    std::int32_t Level = 1; // packing effort, 1 to 9; every level unpacks alike
    std::optional<std::int32_t> Threshold;
    std::int32_t Threads = 1;
    std::optional<std::string> Output; // -o; "-" is standard output
    bool ToStdout = false;             // -c
    bool Force = false;
    bool Checksum = true; // pack: write the checksum trailer
    bool Json = false;
    bool Verbose = false;
    bool Quiet = false;
};

int Pack(const Options& options);
int Unpack(const Options& options);
int Cat(const Options& options);
int Test(const Options& options);
int Info(const Options& options);
int Advise(const Options& options);

} // namespace zarvo::cli
