// One LZRW1/KH item of a Fast payload: a 16-bit little-endian length field,
// then the block packed (or stored) in that many bytes. Every block but the
// last holds 32768 bytes. The core and the component frame items only here.
#pragma once

#include "core/Core.h"
#include "lzrw1kh/LZRW1KH.h"
#include "lzrw1kh/Lzrw1khLevels.h"

#include <cstddef>
#include <cstdint>

namespace zarvo::core {

// Packs the len bytes at block (two more readable behind them, which never
// change the result) into to + 2 and puts the length field in front; returns
// the packed block's length, the field not counted.
inline std::uint16_t PackFastItem(TLZR& lzr, int level, const std::uint8_t* block, std::uint16_t len,
                                  std::uint8_t* to)
{
    const std::uint16_t packed = CompressBlockAtLevel(lzr, level, block, to + 2, len);
    to[0] = static_cast<std::uint8_t>(packed);
    to[1] = static_cast<std::uint8_t>(packed >> 8);
    return packed;
}

inline std::int32_t FastItemLength(const std::uint8_t* field) noexcept { return field[0] | field[1] << 8; }

// No sound item is longer than a stored full block.
inline bool FastItemLengthSound(std::int32_t length) noexcept { return length <= MaxPackedItem; }

// Whether an item expanded to `count` bytes, after `produced` bytes of a
// stream of `size`, may be written: damage first, then a stream that would
// grow past its size.
inline TError CheckExpandedItem(bool damaged, std::int64_t produced, std::uint32_t count, std::int32_t size) noexcept
{
    if (damaged)
        return TError::LzrwDamaged;
    if (produced + count > size)
        return TError::LzrwMismatch;
    return TError::None;
}

// A Fast payload item by item, for a reader of any kind: each length field
// checked, each expanded block checked against the size before it goes out,
// and the payload's end found. The unpack stream runs it as its input comes,
// the component over its reads, on one thread or several.
class TFastPayload {
public:
    void Start(std::int32_t size) noexcept
    {
        FSize = size;
        FProduced = 0;
        FLast = BlockSize;
    }

    // Whether an item's length field may be believed: no sound item is
    // longer than a stored full block.
    static TError Length(std::int32_t length) noexcept
    {
        return FastItemLengthSound(length) ? TError::None : TError::LzrwDamaged;
    }
    // The body length the field at `field` gives, checked.
    static TError Field(const std::uint8_t* field, std::int32_t& length) noexcept
    {
        length = FastItemLength(field);
        return Length(length);
    }

    // Whether the next item, expanded to `count` bytes (`damaged` as the
    // codec said), may go out; it is counted when it may.
    TError Accept(bool damaged, std::uint32_t count) noexcept
    {
        if (const TError error = CheckExpandedItem(damaged, FProduced, count, FSize); error != TError::None)
            return error;
        FProduced += count;
        FLast = static_cast<std::int32_t>(count);
        return TError::None;
    }
    // Expands the next item's body of `length` bytes at `body` into `to`
    // (room for a block) and accepts it.
    TError Expand(const std::uint8_t* body, std::int32_t length, std::uint8_t* to, std::uint32_t& count) noexcept
    {
        bool damaged = false;
        count = TLZR::DecompressBlock(body, to, static_cast<std::uint16_t>(length), damaged);
        return Accept(damaged, count);
    }

    // Whether an item follows the last one accepted: every block but the
    // last is whole.
    bool More() const noexcept { return FLast == BlockSize; }
    // Once none follows: whether the blocks made up the size.
    TError End() const noexcept { return FProduced == FSize ? TError::None : TError::LzrwMismatch; }

private:
    std::int32_t FSize = 0;
    std::int64_t FProduced = 0;
    std::int32_t FLast = BlockSize;
};

} // namespace zarvo::core
