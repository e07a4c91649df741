// Internal to the component: what its Fast paths share. The blocks in
// flight when several threads pack them go through the core's pipeline
// (core/BlockPipeline.h), as the items unpacked do (core/FastChannel.h):
// only the caller's thread reads, writes and touches the component; it reads
// blocks into slots ahead of the writer and writes the finished slots back
// in stream order.
#pragma once

#include "component/LZRW1.h"
#include "core/BlockPipeline.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace zarvo::fast {

// The format's sizes are the core's.
using core::BlockSize;

// Packed data read while unpacking can pass 2^31 bytes for data just below
// that size; the count then stays at its largest value instead of wrapping.
inline void AddCount(std::int32_t& counter, std::int64_t n)
{
    counter = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{counter} + n, INT32_MAX));
}

using core::TBlockPipeline;
using core::TSlot;

} // namespace zarvo::fast
