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
    std::vector<std::string> Files;
    TCompressMode Mode = TCompressMode::Good;
    std::optional<std::int32_t> Threshold;
    std::int32_t Threads = 1;
    bool Force = false;
    bool Each = false;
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

// Default output names. Packing replaces the extension (from the last dot of
// the name part; a leading dot starts no extension) by ".ZarvoPak", or
// appends it. Unpacking replaces a final ".ZarvoPak" (any case) by ".txt",
// or appends ".txt".
std::string PackedName(const std::string& input);
std::string UnpackedName(const std::string& input);

} // namespace zarvo::cli
