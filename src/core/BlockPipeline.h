// Blocks in flight on several threads: a fixed ring of slots, each block
// packed or expanded by some thread of a pool and taken back in stream
// order. The fixed number of slots bounds the memory whatever the size of
// the data. Only the caller's thread submits and takes blocks.
#pragma once

#include "core/Core.h"
#include "platform/Workers.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zarvo::core {

// One block in flight: what was read, what a worker made of it. The buffers
// are not cleared: pages are touched only by the blocks that use them, and a
// short block gets its bytes behind set when it is read.
struct TSlot {
    static constexpr std::size_t Bytes = BlockSize + 16;
    std::unique_ptr<std::uint8_t[]> in{new std::uint8_t[Bytes]};
    std::unique_ptr<std::uint8_t[]> out{new std::uint8_t[Bytes]};
    std::int32_t inCount = 0;
    std::uint32_t outCount = 0;
    bool damaged = false;
    // Unpacking from a channel: what the reads of the item's length field
    // and of its body returned, checked when the item's turn comes.
    std::int32_t fieldRead = 0;
    std::int32_t bodyRead = 0;
    std::atomic<bool> ready{false};
};

// Slots and the pool that fills them; Threads counts the caller's thread.
class TBlockPipeline {
public:
    explicit TBlockPipeline(int Threads, int Slots = 0)
        : FSlots(static_cast<std::size_t>(Slots > 0 ? Slots : Threads + 2)), FPool(Threads - 1)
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

// Blocks through a pipeline of slots (core/BlockPipeline.h) in stream
// order, all from the caller's thread: `feed(i, idle)` readies block i
// ahead of the taker and submits or skips it, or returns false when block i
// is not to be had now (`idle`: every block fed so far is taken);
// `take(slot)` gets the blocks back in order and returns false once no more
// are wanted. It ends there, or when every block fed is taken.
template <class TPipeline, class TFeed, class TTake> void RunInOrder(TPipeline& pipeline, TFeed feed, TTake take)
{
    std::size_t fed = 0;
    std::size_t taken = 0;
    for (;;) {
        while (fed - taken < pipeline.Count() && feed(fed, fed == taken))
            ++fed;
        if (taken == fed || !take(pipeline.Wait(taken++)))
            return;
    }
}

} // namespace zarvo::core
