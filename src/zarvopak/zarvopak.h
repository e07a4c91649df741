// ZarvoPak: packs and unpacks data in memory, one call each.
//
//   #include <zarvopak/zarvopak.h>
//
//   std::vector<std::uint8_t> packed = zarvo::Pack(text);   // LZH, the tightest
//   std::vector<std::uint8_t> back = zarvo::Unpack(packed);  // == text
//
// A packed buffer is exactly a .ZarvoPak file: what `zarvopak pack` writes,
// and what the ZarvoPaker window reads. Every failure is a zarvo::Exception
// (Message() or what() gives its text). The calls keep no state, so several
// threads may call them at once, as long as no message pump is installed
// (Application.SetMessagePump; a desktop program installs one and then calls
// them on its own thread only, as it does the component).
//
// Also here: the component Tlzrw1 (files, streams, progress) and the packed
// header reader (ReadPackedHeader, CodecName, PackedFileName, ...).
#pragma once

#include "component/LZRW1.h"
#include "component/PackedFormat.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zarvo {

// Packs `data` and returns the packed stream: the 8-byte header (magic, then
// the size), the payload, then the 12-byte checksum trailer (component/
// Trailer.h), which readers of the plain format never read. The bytes are
// exactly those that Tlzrw1's Compress writes in stream mode for the same
// data and mode with WriteChecksum set; with `checksum` false there is no
// trailer, and they are those of the plain format. `mode` picks
// the codec: Good (LZH), Fast (LZRW1/KH), or Auto, which asks Advise to
// choose as Compress does. `level` (1 to 9; outside that, the nearest) is
// the packing effort within the mode: 1 is the original packer, byte for
// byte; higher levels give smaller streams of the same format, which every
// decoder reads alike, and pack more slowly. Auto asks Advise as at level 1
// and packs the mode it picks at `level`.
//
// Limit: data of 2^31 bytes (2 GiB) or more is refused with
// "Lzrw1 compression : the input stream is too large (2 GB or more) !",
// since the header records a signed 32-bit size.
// Memory: the packed result, about 66 KB of buffers and, for Good, the LZH
// codec's tables (under 100 KB); levels above 1 add their match finders'
// tables (under 400 KB for Fast, about 3 MB for Good). The data itself is
// read in place.
// Failure: an Exception carrying the component's or codec's message; a
// result that cannot be allocated fails with
// "Lzrw1 : Error writing to output stream !".
std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data, TCompressMode mode = TCompressMode::Good,
                               std::int32_t level = 1, bool checksum = true);

// Unpacks a packed stream and returns the data, whichever codec wrote it.
// A stream's checksum trailer, when it has one, must match its data. Several
// streams one after another (as `cat a.ZarvoPak b.ZarvoPak` joins them)
// unpack to their data joined; bytes after a stream that start no other
// stream are damage, "Lzrw1 decompression : the bytes at offset N start no
// packed stream !".
//
// Limit: the result holds exactly the size the header records, below 2^31
// bytes (2 GiB); a payload that would give more or fewer bytes fails, with
// its codec's "Original and compressed sizes do not match !" message (or,
// for an LZH stream cut short, "input stream is truncated or damaged !").
// Failure: the exception that Tlzrw1's Decompress raises for the same bytes
// in stream mode with JoinStreams set, with its exact message, e.g.
// "Lzrw1 decompression : input stream contains no valid header !" or
// "Lzrw1 (LZH decompression) : input stream is truncated or damaged !".
// Memory: the result grows as data comes out of the payload, never on the
// header's size alone, so a header that claims 2 GiB over a few bytes fails
// as soon as those bytes run out, having taken no more than they expand to
// (at most 32 KB per LZRW1/KH block). Beside the result, which may briefly
// need up to twice its size while it grows: about 66 KB of buffers and the
// codec's tables.
std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> packed);

} // namespace zarvo
