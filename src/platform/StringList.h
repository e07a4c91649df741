// A list of text lines, kept as the bytes they hold: no character set is
// assumed and nothing is re-encoded, so a line may hold any byte, zero included.
//
// Saving writes every line followed by CR LF and nothing else (an empty list
// writes nothing). Loading takes the bytes from the stream's position to its
// end: CR LF, a lone CR or a lone LF ends a line, a last line without an
// ending is still a line, and an ending at the very end adds no empty line.
#pragma once

#include "platform/Streams.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

class TStringList {
public:
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FLines.size()); }
    const std::string& operator[](std::int32_t index) const { return FLines.at(static_cast<std::size_t>(index)); }
    const std::vector<std::string>& Lines() const noexcept { return FLines; }

    void Add(std::string line) { FLines.push_back(std::move(line)); }
    void Clear() noexcept { FLines.clear(); }

    // The whole text as saved: every line followed by CR LF.
    std::string Text() const;
    // Replaces the content with the lines of `text`.
    void SetText(std::string_view text);

    // Both raise Exception when the stream fails; a failed load leaves the
    // list as it was.
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);
    // Raise Exception naming the file when it cannot be read or written.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    static std::vector<std::string> SplitLines(std::string_view text);

private:
    std::vector<std::string> FLines;
};

} // namespace zarvo
