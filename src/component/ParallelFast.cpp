// Fast packing on several threads. Blocks are independent, so they are packed
// side by side and written in order: the bytes and the order of the progress
// captions are those of one thread.
#include "component/ParallelFast.h"

#include "lzrw1kh/Lzrw1khLevels.h"
#include "platform/Application.h"

namespace zarvo {

using namespace fast;

void Tlzrw1::LzrwCompressParallel()
{
    const int threads = std::min<int>(FThreads, MaxThreads);
    // One codec per thread (its hash table is scratch space); the caller's
    // thread, the last, packs with the component's own. They outlive the
    // pipeline, whose running jobs use them.
    std::vector<std::unique_ptr<TLZR>> owned;
    std::vector<TLZR*> codecs;
    for (int i = 1; i < threads; ++i)
        codecs.push_back(owned.emplace_back(std::make_unique<TLZR>()).get());
    codecs.push_back(FLzr);
    TBlockPipeline pipeline(threads);

    // FBytesIn counts the blocks written, so the captions read as they do on
    // one thread although reading runs a few blocks ahead.
    FBytesIn = 0;
    std::size_t nextRead = 0;
    std::size_t nextWrite = 0;
    bool inputEnded = false;
    for (;;) {
        while (!inputEnded && nextRead - nextWrite < pipeline.Count()) {
            TSlot& slot = pipeline.At(nextRead);
            FInCount = ReadInput(slot.in.get(), BlockSize);
            if (FInCount < 0)
                ThrowLzrwReadError();
            Application.ProcessMessages();
            slot.inCount = FInCount;
            pipeline.Submit(nextRead++, [&codecs, level = FLevel](TSlot& s, int thread) {
                s.outCount = CompressBlockAtLevel(*codecs[static_cast<std::size_t>(thread)], level, s.in.get(),
                                                  s.out.get() + 2, static_cast<std::uint16_t>(s.inCount));
            });
            inputEnded = FInCount != BlockSize;
        }
        if (nextWrite == nextRead)
            break;
        TSlot& slot = pipeline.Wait(nextWrite++);
        AddCount(FBytesIn, slot.inCount);
        FOutCount = slot.outCount;
        WritePackedItem(slot.out.get());
    }
}

} // namespace zarvo
