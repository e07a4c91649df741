// What may follow a packed stream's payload: an optional checksum trailer,
// then, in a file of several streams, the next stream's magic.
//
// Trailer: the tag "ZPX3" (5A 50 58 33), then the XXH3 64-bit hash (seed 0)
// of the unpacked bytes, little-endian; 12 bytes in all. It stands exactly
// where a reader of the plain format stops reading, so such readers never
// see it, and the tag can be taken for neither magic.
//
// The surface works on bytes alone, so any reader or writer (the component,
// a buffer codec) frames streams the same way.
#pragma once

#include "core/Core.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zarvo {

inline constexpr std::uint32_t TrailerTag = 0x3358505A; // "ZPX3"
inline constexpr std::size_t TrailerSize = 12;

// The hash of the unpacked bytes, fed in pieces.
class TContentHash {
public:
    TContentHash();
    ~TContentHash();
    TContentHash(const TContentHash&) = delete;
    TContentHash& operator=(const TContentHash&) = delete;

    void Reset() noexcept;
    void Update(const void* data, std::size_t size) noexcept;
    std::uint64_t Digest() const noexcept;

private:
    struct State;
    std::unique_ptr<State> FState;
};

// The hash of a whole buffer, as TContentHash gives it.
std::uint64_t ContentHash(std::span<const std::uint8_t> data) noexcept;

// Writes the 12 bytes of the trailer for `hash`.
void PutTrailer(std::span<std::uint8_t, TrailerSize> out, std::uint64_t hash) noexcept;

// What the bytes right after a payload are.
enum class TAfterPayload : std::uint8_t {
    End,        // nothing: the input ends there
    Trailer,    // a whole trailer; its hash is given back
    CutTrailer, // the tag, then fewer than 8 bytes before the end
    Stream,     // a magic: another packed stream starts
    Garbage,    // anything else
};

// Looks at no more than the first 12 bytes of `bytes`, which holds fewer
// only where the input ends.
TAfterPayload ParseAfterPayload(std::span<const std::uint8_t> bytes, std::uint64_t& hash) noexcept;

// An LZH stream damaged near its end can decode on through its own trailer
// and stop at the end of the input. Such a stream, of `length` bytes in all
// whose last 12 are at `last`, ends in what reads as a trailer, which a sound
// one does by a chance of 2^-32.
inline bool EndsInTrailer(std::uint64_t length, const std::uint8_t* last) noexcept
{
    return length >= core::HeaderSize + TrailerSize && core::GetLE32(last) == TrailerTag;
}

} // namespace zarvo
