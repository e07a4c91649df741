// The two codecs, the packed stream's magics and the exception that carries
// the component's messages: shared by the core, the component and the
// one-call API.
#pragma once

#include "platform/Exception.h"

#include <cstdint>

namespace zarvo {

// Good: LZH, the tightest (the default). Fast: LZRW1/KH. Auto: sample the
// input and pick one of the two.
enum class TCompressMode : std::uint8_t { Good = 0, Fast = 1, Auto = 2 };

inline constexpr std::uint32_t MagicLzrw = 0x4C5A5257; // "WRZL"
inline constexpr std::uint32_t MagicLzh = 0x4C5A4821;  // "!HZL"

ZARVO_DECLARE_EXCEPTION(ELzrw1Exception);

} // namespace zarvo
