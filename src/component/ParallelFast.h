// Internal to the component: what its Fast paths share, and the blocks in
// flight when several threads pack or expand them.
//
// Only the caller's thread reads, writes and touches the component; it reads
// blocks into slots ahead of the writer, hands them to a worker pool and
// writes the finished slots back in stream order. A fixed number of slots
// bounds the memory whatever the size of the data.
#pragma once

#include "component/LZRW1.h"
#include "platform/Workers.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace zarvo::fast {

constexpr std::int32_t BlockSize = 32768;
constexpr std::int32_t MaxPackedItem = BlockSize + 1; // a stored full block
// More threads than this only take memory on a machine of a few cores.
constexpr int MaxThreads = 16;

inline const char* const LzrwMismatch =
    "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";
inline const char* const LzrwDamaged = "Lzrw1 (decompression LZRW1/KH) : input stream is damaged !";

// Packed data read while unpacking can pass 2^31 bytes for data just below
// that size; the count then stays at its largest value instead of wrapping.
inline void AddCount(std::int32_t& counter, std::int64_t n)
{
    counter = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{counter} + n, INT32_MAX));
}

// One block in flight: what was read, what a worker made of it. The buffers
// are not cleared: pages are touched only by the blocks that use them, and a
// short block gets its bytes behind set when it is read.
struct TSlot {
    std::unique_ptr<std::uint8_t[]> in{new std::uint8_t[IoBufferSize]};
    std::unique_ptr<std::uint8_t[]> out{new std::uint8_t[IoBufferSize]};
    std::int32_t inCount = 0;
    std::uint32_t outCount = 0;
    bool damaged = false;
    // Unpacking: what the reads of the item's length field and of its body
    // returned, checked when the item's turn comes.
    std::int32_t fieldRead = 0;
    std::int32_t bodyRead = 0;
    std::atomic<bool> ready{false};
};

// Slots and the pool that fills them; Threads counts the caller's thread.
class TBlockPipeline {
public:
    explicit TBlockPipeline(int Threads)
        : FSlots(static_cast<std::size_t>(Threads + 2)), FPool(Threads - 1)
    {
    }

    std::size_t Count() const noexcept { return FSlots.size(); }
    TSlot& At(std::size_t i) { return FSlots[i % FSlots.size()]; }

    // Runs Job(slot, thread) for block i on some thread.
    template <class TJob>
    void Submit(std::size_t i, TJob Job)
    {
        TSlot& slot = At(i);
        slot.ready.store(false, std::memory_order_relaxed);
        FPool.Submit([&slot, Job](int thread) {
            Job(slot, thread);
            slot.ready.store(true, std::memory_order_release);
        });
    }

    // Block i has nothing to do: Wait returns it at once.
    void Skip(std::size_t i) { At(i).ready.store(true, std::memory_order_release); }

    // Waits for block i, running waiting jobs on this thread meanwhile.
    TSlot& Wait(std::size_t i)
    {
        TSlot& slot = At(i);
        FPool.HelpUntil([&slot] { return slot.ready.load(std::memory_order_acquire); });
        return slot;
    }

    int Workers() const noexcept { return FPool.Workers(); }

private:
    // The slots outlive the pool, which finishes the running jobs first.
    std::vector<TSlot> FSlots;
    TWorkerPool FPool;
};

} // namespace zarvo::fast
