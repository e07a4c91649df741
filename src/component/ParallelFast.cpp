// Fast packing on any number of threads. Blocks are independent, so they
// are packed side by side and written in order: the bytes, the progress
// captions and the errors are those of one thread.
#include "component/ParallelFast.h"

#include "core/FastItem.h"
#include "platform/Application.h"

namespace zarvo {

using namespace fast;

void Tlzrw1::LzrwCompress()
{
    // Measured on 6.5 MB of text, on a machine busy with other work: two
    // threads took 1.06 times the CPU time of one, four 1.14 times, seven
    // 1.23 times.
    const int threads = FThreadPolicy.ThreadsFor(core::TJob::Pack, TCompressMode::Fast, FLevel, FInputSize, FThreads);
    // One codec per thread (its hash table is scratch space); the caller's
    // thread, the last, packs with the component's own. They outlive the
    // pipeline, whose running jobs use them.
    std::vector<std::unique_ptr<TLZR>> owned;
    std::vector<TLZR*> codecs;
    for (int i = 1; i < threads; ++i)
        codecs.push_back(owned.emplace_back(std::make_unique<TLZR>()).get());
    codecs.push_back(FLzr);
    // On one thread a single slot: each block is read, packed and written
    // before the next is read.
    TBlockPipeline pipeline(threads, threads > 1 ? 0 : 1);

    // FBytesIn counts the blocks written, so the captions read as they do on
    // one thread although reading runs a few blocks ahead.
    FBytesIn = 0;
    bool inputEnded = false;
    core::RunInOrder(
        pipeline,
        [&](std::size_t i, bool) {
            if (inputEnded)
                return false;
            TSlot& slot = pipeline.At(i);
            FInCount = ReadInput(slot.in.get(), BlockSize);
            if (FInCount < 0)
                ThrowLzrwReadError();
            Application.ProcessMessages();
            slot.inCount = FInCount;
            // The packer reads two bytes behind the block; they never change
            // what it writes, but are never left undefined either.
            slot.in[static_cast<std::size_t>(FInCount)] = 0;
            slot.in[static_cast<std::size_t>(FInCount) + 1] = 0;
            pipeline.Submit(i, [&codecs, level = FLevel](TSlot& s, int thread) {
                s.outCount = core::PackFastItem(*codecs[static_cast<std::size_t>(thread)], level, s.in.get(),
                                                static_cast<std::uint16_t>(s.inCount), s.out.get());
            });
            inputEnded = FInCount != BlockSize;
            return true;
        },
        [&](TSlot& slot) {
            AddCount(FBytesIn, slot.inCount);
            FOutCount = slot.outCount;
            WritePackedItem(slot.out.get());
            return true;
        });
}

} // namespace zarvo
