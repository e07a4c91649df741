// The component as the tool drives it: file mode, or stream mode over streams
// of the tool's own, and the counts that the progress bar and -v report. It
// holds a Tlzrw1 and passes on the calls the tool makes.
#pragma once

#include "component/LZRW1.h"
#include "component/PackedFormat.h"

#include <cstdint>
#include <string>

namespace zarvo::cli {

class TCliPacker {
public:
    // The tool writes the checksum trailer unless told not to, and reads
    // stream after stream, as gzip does.
    TCliPacker() : FComponent(nullptr)
    {
        FComponent.SetWriteChecksum(true);
        FComponent.SetJoinStreams(true);
    }

    void UseFiles(const std::string& input, const std::string& output)
    {
        FComponent.SetUseStream(false);
        FComponent.SetInputFile(input);
        FComponent.SetOutputFile(output);
    }

    // The streams stay the caller's and must outlive the operation.
    void UseStreams(TStream& input, TStream& output) { FComponent.SetStreams(&input, &output); }

    void SetCompressMode(TCompressMode mode) noexcept { FComponent.SetCompressMode(mode); }
    void SetThreshold(std::int32_t threshold) noexcept { FComponent.SetThreshold(threshold); }
    void SetThreads(std::int32_t threads) noexcept { FComponent.SetThreads(threads); }
    void SetLevel(std::int32_t level) noexcept { FComponent.SetLevel(level); }
    void SetExistingOutput(TExisting rule) noexcept { FComponent.SetExistingOutput(rule); }
    void SetWriteChecksum(bool on) noexcept { FComponent.SetWriteChecksum(on); }

    std::int32_t Compress() { return FComponent.Compress(); }
    std::int32_t Decompress() { return FComponent.Decompress(); }
    TCompressMode Advise() { return FComponent.Advise(); }

    // The panel side, which the progress bar attaches to.
    const std::string& Caption() const noexcept { return FComponent.Caption(); }
    void SetVisible(bool visible) { FComponent.SetVisible(visible); }
    void SetView(IPanelView* view) noexcept { FComponent.SetView(view); }

    std::int64_t BytesIn() const noexcept { return FComponent.BytesIn(); }
    std::int64_t BytesOut() const noexcept { return FComponent.BytesOut(); }
    // The codec of the last Compress or Decompress, as `info` names it.
    const char* CodecOut() const noexcept { return CodecName(FComponent.MagicOut()); }
    const char* CodecIn() const noexcept { return CodecName(FComponent.MagicIn()); }
    // The last Decompress: the streams it read and those whose checksum
    // matched.
    std::int32_t StreamsRead() const noexcept { return FComponent.StreamsRead(); }
    std::int32_t StreamsVerified() const noexcept { return FComponent.StreamsVerified(); }
    // What the last Decompress checked, in words: "verified by its checksum",
    // "decoded only (no checksum)", or how many of several streams had one.
    std::string CheckText() const
    {
        const std::int32_t n = StreamsRead();
        const std::int32_t v = StreamsVerified();
        if (v == 0)
            return "decoded only (no checksum)";
        if (v == n)
            return n == 1 ? "verified by its checksum" : "all " + std::to_string(n) + " streams verified by their checksums";
        return std::to_string(v) + " of " + std::to_string(n) +
               " streams verified by their checksums, the others decoded only";
    }

    Tlzrw1& Component() noexcept { return FComponent; }

private:
    Tlzrw1 FComponent;
};

} // namespace zarvo::cli
