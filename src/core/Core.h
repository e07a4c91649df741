// The buffer-first core: the packed stream (header, payload, what may follow
// it) and both codecs at every level, over memory. No exceptions leave it,
// nothing is global and nothing here knows of files, panels or a message
// pump: the component, the one-call API and the C API all stand on it.
//
// Packed stream: magic (4 bytes little-endian, "WRZL" for LZRW1/KH, "!HZL"
// for LZH), the unpacked size (signed 32-bit little-endian), the payload.
#pragma once

#include "core/Mode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace zarvo::core {

// What can go wrong, each with the message text the component raises for it
// (ErrorText). The numbers are those of the C API.
enum class TError : int {
    None = 0,
    Generic,
    DstTooSmall,
    SrcTooLarge,
    NoHeader,
    Truncated,
    LzrwMismatch,
    LzrwDamaged,
    LzhMismatch,
    LzhTruncated,
    Memory,
    Write,
    Parameter,
    SizeWrong,
    Stage,
    Damage,
    ChecksumWrong,
    ChecksumCut,
    Count
};

const char* ErrorText(TError error) noexcept;

inline constexpr std::size_t HeaderSize = 8;
inline constexpr std::int32_t BlockSize = 32768;
inline constexpr std::int32_t MaxPackedItem = BlockSize + 1; // a stored full block
inline constexpr std::int64_t MaxContentSize = 0x7FFFFFFF;  // the header's signed 32-bit size
// Inputs below this size are packed with Good whatever Auto would sample.
inline constexpr std::int32_t AdviseMinSize = 98304;

// How many threads a job takes: the one place that decides it. Jobs below
// the sizes here run on the caller's thread whatever was asked, since on a
// two-core machine starting threads and filling their buffers cost about
// what the threads save up to there; expanding Fast blocks is so quick that
// it gains only on large streams. Tests lower the sizes.
enum class TJob : std::uint8_t { Pack, Unpack };

struct TThreadPolicy {
    std::int64_t PackFrom = std::int64_t{1} << 20;
    std::int64_t UnpackFrom = std::int64_t{4} << 20;
    // Fast: more threads than this only take memory on a machine of a few
    // cores. Good takes at most one finder per core.
    int MaxThreads = 16;

    // Threads for a job of `size` bytes (the unpacked size) in `mode` (Fast
    // or Good) at `level`, when the caller asked for `requested`.
    int ThreadsFor(TJob job, TCompressMode mode, int level, std::int64_t size, int requested) const noexcept;
};

struct TPackParams {
    TCompressMode Mode = TCompressMode::Good;
    int Level = 1;   // 1..9, clamped
    int Threads = 1; // asked for; the policy decides
    std::int32_t Threshold = 40; // Auto: the packed share (in %) below which Fast wins
    TThreadPolicy Policy;
    bool Checksum = true; // write the checksum trailer after the payload
};

struct TUnpackParams {
    int Threads = 1;
    TThreadPolicy Policy;
    // Unpack every stream that follows the first (after its trailer, if it
    // has one); when false, bytes behind the first stream are left unread.
    bool Concatenated = true;
};

struct TResult {
    std::size_t Size = 0; // bytes written
    TError Error = TError::None;
    std::size_t Offset = 0; // Damage: where the bytes that start no stream are
    std::int32_t Streams = 0;  // unpacking: streams read whole
    std::int32_t Verified = 0; // of those, the ones whose trailer was checked
    explicit operator bool() const noexcept { return Error == TError::None; }
};

// The most a packed stream of n bytes of content can take, in either mode,
// checksum trailer included.
std::size_t PackBound(std::size_t n) noexcept;

// The mode Auto chooses for `data`: Good below AdviseMinSize; otherwise
// Fast when two sample blocks (at a third and two thirds of the data) pack
// below `threshold` percent with LZRW1/KH.
TCompressMode Advise(std::span<const std::uint8_t> data, std::int32_t threshold) noexcept;
// Where Advise takes sample k (1 or 2) of `whole` bytes: at k thirds of
// them, down to a block boundary.
inline std::int64_t AdviseSampleAt(std::int64_t whole, int k) noexcept
{
    return (k * whole / 3) & ~std::int64_t{BlockSize - 1};
}
// Advise's rule: Fast when `sampled` bytes packed to `packed` with LZRW1/KH,
// below `threshold` percent of them.
inline bool FastWins(std::int64_t packed, std::int64_t sampled, std::int32_t threshold) noexcept
{
    return packed < std::int64_t{threshold} * sampled / 100;
}

// Packs into dst (capacity cap): DstTooSmall when it does not fit.
TResult Pack(std::span<const std::uint8_t> src, std::uint8_t* dst, std::size_t cap, const TPackParams& params) noexcept;
// Packs into out, which grows as needed (replaced, not appended to).
TResult Pack(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out, const TPackParams& params) noexcept;

// Unpacks into dst (capacity cap).
TResult Unpack(std::span<const std::uint8_t> src, std::uint8_t* dst, std::size_t cap,
               const TUnpackParams& params) noexcept;
// Unpacks into out, which grows as the payload gives bytes, never on the
// header's word alone.
TResult Unpack(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out, const TUnpackParams& params) noexcept;

// The size the header records, or -1 when the bytes start no packed stream.
std::int64_t ContentSize(std::span<const std::uint8_t> src) noexcept;

// What follows a stream's payload, read the same way by every reader of
// the format: the checksum trailer when one follows, checked against the
// stream's data; then, when streams are joined, the next stream's magic or
// the end of the input. The bytes come through a TPayloadTail.
class TPayloadTail {
public:
    // Up to n bytes, fewer only where the input ends.
    virtual std::size_t Read(std::uint8_t* to, std::size_t n) = 0;
    // The 12 bytes in front of what Read gives next; asked only once the
    // input has ended.
    virtual const std::uint8_t* Last() = 0;
    // The hash of the stream's data; false when trailers go unchecked.
    virtual bool Digest(std::uint64_t& hash) = 0;

protected:
    ~TPayloadTail() = default;
};

struct TPayloadEnd {
    bool Trailer = false;  // a sound trailer followed (12 bytes), and matched where checked
    bool Verified = false; // its hash was checked
    bool More = false;     // joining: another stream follows, with this magic
    std::uint32_t NextMagic = 0;
};

// `length`: the bytes of the stream so far, header and payload; `magic`:
// its magic. Damage starts right behind the payload, or behind the trailer
// when end.Trailer. Not joining, the bytes read behind a stream without a
// trailer belong to whatever follows it.
TError ReadPayloadEnd(TPayloadTail& tail, std::uint32_t magic, std::uint64_t length, bool join, TPayloadEnd& end);

// The last N bytes of what passed by, in pieces of any size: a stream that
// ends with its input is checked by the bytes it ended with.
template <std::size_t N> struct TRecentBytes {
    std::uint8_t bytes[N] = {};

    void Keep(const std::uint8_t* from, std::size_t n) noexcept
    {
        if (n >= N) {
            std::memcpy(bytes, from + (n - N), N);
        } else if (n > 0) {
            std::memmove(bytes, bytes + n, N - n);
            std::memcpy(bytes + (N - n), from, n);
        }
    }
    void Clear() noexcept { std::memset(bytes, 0, N); }
};

// Header fields, little-endian.
inline std::uint32_t GetLE32(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void PutLE32(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline bool IsMagic(std::uint32_t magic) noexcept { return magic == MagicLzrw || magic == MagicLzh; }

inline std::uint32_t MagicOf(TCompressMode mode) noexcept { return mode == TCompressMode::Fast ? MagicLzrw : MagicLzh; }

// The 8 bytes in front of the payload of `size` bytes packed in `mode` (Fast
// or Good).
inline void PutHeader(std::uint8_t* p, TCompressMode mode, std::uint32_t size) noexcept
{
    PutLE32(p, MagicOf(mode));
    PutLE32(p + 4, size);
}

} // namespace zarvo::core
