// Effort levels of the LZRW1/KH block packer. Every level writes the same
// packed block that TLZR::DecompressBlock reads, so a level changes only how
// hard the packer works, never who can read the block.
//
//   1     TLZR::CompressBlock itself, byte for byte: one hash probe per
//         position, first match taken.
//   2..4  hash chains, one to four candidates per position, greedy.
//   5..6  hash chains, lazy: a short match waits one byte when the next
//         position has a longer one.
//   7..9  the cheapest parse of the whole block over the items' exact sizes
//         (literal 9 bits, copy 17, run 33, control bits included), from the
//         longest match at every position.
#pragma once

#include "lzrw1kh/LZRW1KH.h"

#include <cstdint>

namespace zarvo {

inline constexpr int LzrwMinLevel = 1;
inline constexpr int LzrwMaxLevel = 9;

// Packs Length (0..32768) bytes of Source into Dest at Level and returns the
// packed length, at most Length + 1; the buffers are those of
// TLZR::CompressBlock (Source readable for Length + 2 bytes, Dest room for
// Length + 6). A level outside 1..9 is taken as the nearest one. Level 1
// runs Codec.CompressBlock; the other levels keep their scratch space per
// thread (about 400 KB, taken on first use), so any number of threads may
// pack at once, each with its own Codec. Raises ELzrw1KHCompressor ("LZRW1KH
// : no memory for HASH table") only when that scratch space cannot be had.
std::uint16_t CompressBlockAtLevel(TLZR& Codec, int Level, const std::uint8_t* Source, std::uint8_t* Dest,
                                   std::uint16_t Length);

} // namespace zarvo
