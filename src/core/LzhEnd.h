// Where an LZH payload ends, and whether it ended soundly: the same for
// every reader of the format, whatever feeds the decoder.
#pragma once

#include "core/Core.h"
#include "lzh/lzh.h"
#include "lzh/lzh_decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

} // namespace zarvo::core
