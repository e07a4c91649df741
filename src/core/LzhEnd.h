// An LZH payload: how it is written and read, where it ends and whether it
// ended soundly; the same for every reader and writer of the format,
// whatever feeds the codec.
#pragma once

#include "core/Core.h"
#include "lzh/lzh.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_levels.h"
#include "lzh/lzh_parallel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zarvo::core {

// The one error a decode that ended so, having given `produced` of `size`
// bytes, stands for: giving up first, then the size, then an end that took
// bits from past the input.
inline TError LzhEndError(lzh::DecodeEnd end, std::int64_t produced, std::int32_t size) noexcept
{
    if (end == lzh::DecodeEnd::GaveUp)
        return TError::LzhTruncated;
    if (produced != size)
        return TError::LzhMismatch;
    if (end == lzh::DecodeEnd::CutShort)
        return TError::LzhTruncated;
    return TError::None;
}

// The payload ends with the byte that holds the last bit decoded. The bit
// reader fetched whole bytes beyond it, less those it made up past the end
// of the input (`missed`): those belong to what follows the payload.
inline std::size_t LzhBytesAhead(const TLZH& lzh, std::size_t missed) noexcept
{
    const std::size_t ahead = lzh.PendingReadBits() / 8;
    return ahead > missed ? ahead - missed : 0;
}

// The same, and those bytes themselves (two at the most), for a reader that
// must give them back to its input.
inline std::size_t LzhBytesAhead(const TLZH& lzh, std::size_t missed, std::uint8_t (&to)[2]) noexcept
{
    const auto bits = static_cast<std::uint16_t>(lzh.PendingReadValue() << (lzh.PendingReadBits() % 8));
    to[0] = static_cast<std::uint8_t>(bits >> 8);
    to[1] = static_cast<std::uint8_t>(bits);
    return LzhBytesAhead(lzh, missed);
}

// An LZH payload of size 0 still holds the one item its encoder flushes; a
// reader of the plain format decodes nothing and so never reads it. Every
// reader here reads it and drops it, so that what follows is found, but only
// when it decodes whole from the bytes there. `get(b)` gives the next byte
// (false at the end); the decoder asks for at most 8. Returns how many of
// the bytes fetched the item takes (0 when it does not decode whole): the
// rest belong to what follows the payload.
template <class TGet> std::size_t LzhEmptyPayloadLength(TLZH& lzh, TGet get)
{
    struct {
        TGet& get;
        std::size_t n = 0;
        std::size_t missed = 0;
        bool Get(std::uint8_t& b)
        {
            if (n < 8 && get(b)) {
                ++n;
                return true;
            }
            ++missed;
            return false;
        }
    } in{get};
    struct {
        void Put(std::uint8_t) {}
    } nowhere;
    if (lzh::Decode(lzh, in, nowhere, 1, true) != lzh::DecodeEnd::Whole)
        return 0;
    return in.n - LzhBytesAhead(lzh, in.missed);
}

// Packs all that `in` gives into `out` as one LZH payload at `level`, on
// `threads` threads (as TThreadPolicy gave them).
template <class TIn, class TOut> void EncodeLzhPayload(TLZH& lzh, int level, int threads, TIn& in, TOut& out)
{
    std::int32_t count = 0;
    if (threads > 1)
        lzh::EncodeParallel(lzh, in, out, count, threads);
    else
        LzhEncodeAtLevel(lzh, level, in, out, count);
}

// Decodes an LZH payload of `size` bytes (an empty one is skipped as above)
// from `in` into `out` and tells what its end stands for, the same for every
// reader: a decoder that gave up is damage at once; otherwise
// `finish(produced)` flushes the sink, or finds it went over, and gives the
// bytes it took, which must make the size.
template <class TIn, class TOut, class TFinish>
TError DecodeLzhPayload(TLZH& lzh, TIn& in, TOut& out, std::int32_t size, TFinish finish)
{
    const lzh::DecodeEnd end = lzh::Decode(lzh, in, out, size, true);
    if (end == lzh::DecodeEnd::GaveUp)
        return TError::LzhTruncated;
    std::int64_t produced = 0;
    if (const TError error = finish(produced); error != TError::None)
        return error;
    return LzhEndError(end, produced, size);
}

} // namespace zarvo::core
