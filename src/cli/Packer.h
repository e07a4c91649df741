// The component as the tool drives it: file mode, or stream mode over streams
// of the tool's own, and the counts that the progress bar and -v report.
#pragma once

#include "component/LZRW1.h"

#include <cstdint>
#include <string>

namespace zarvo::cli {

class TCliPacker : public Tlzrw1 {
public:
    TCliPacker() : Tlzrw1(nullptr) {}

    void UseFiles(const std::string& input, const std::string& output)
    {
        SetUseStream(false);
        SetInputFile(input);
        SetOutputFile(output);
    }

    // The streams stay the caller's and must outlive the operation.
    void UseStreams(TStream& input, TStream& output)
    {
        FInStream = &input;
        FOutStream = &output;
        SetUseStream(true);
    }

    std::int64_t BytesIn() const noexcept { return FBytesIn; }
    std::int64_t BytesOut() const noexcept { return FBytesOut; }
    // The codec of the last Compress or Decompress, as `info` names it.
    const char* CodecOut() const noexcept { return FMagicOut == MagicLzrw ? "LZRW1/KH" : "LZH"; }
    const char* CodecIn() const noexcept { return FMagicIn == MagicLzrw ? "LZRW1/KH" : "LZH"; }
};

} // namespace zarvo::cli
