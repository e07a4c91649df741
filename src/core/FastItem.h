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

} // namespace zarvo::core
