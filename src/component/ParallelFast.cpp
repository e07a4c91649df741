// Fast packing on any number of threads, and unpacking on several. Blocks
// are independent, so they are packed or expanded side by side and written
// in order: the bytes, the progress captions and the errors are those of one
// thread.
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

void Tlzrw1::LzrwDecompressParallel(std::int32_t size, core::TFastPayload& payload)
{
    // Measured on 6.5 MB of text: two threads took 1.12 times the CPU time
    // of one, for a tenth less wall time.
    const int threads = FThreadPolicy.ThreadsFor(core::TJob::Unpack, TCompressMode::Fast, 1, size, FThreads);
    TBlockPipeline pipeline(threads);

    // The items' length fields let the reader run ahead of the writer. Every
    // item of a sound stream but the last expands to a full block, so it
    // holds size / 32768 + 1 items; reading stops there, and bytes behind the
    // last item stay unread as they do on one thread. Any later item is read
    // only when the writer asks for it (the stream is then unsound anyway).
    const std::size_t items = size < 0 ? 1 : static_cast<std::size_t>(size / BlockSize) + 1;
    bool readEnded = false; // a short read or an impossible length: nothing behind it is read
    // The next item's length field, when it came in with the item before:
    // the bytes read of it (-1: not read yet) and the bytes.
    std::int32_t carriedRead = -1;
    std::uint8_t carried[2] = {0, 0};
    core::RunInOrder(
        pipeline,
        [&](std::size_t i, bool idle) {
            if (readEnded || (i >= items && !idle))
                return false;
            TSlot& slot = pipeline.At(i);
            std::uint8_t* in = slot.in.get();
            // A failure is only recorded here: it is raised when the item's
            // turn comes, and only if one thread would have read that far.
            if (carriedRead >= 0) {
                slot.fieldRead = carriedRead;
                in[0] = carried[0];
                in[1] = carried[1];
                carriedRead = -1;
            } else {
                slot.fieldRead = ReadInput(in, 2);
            }
            slot.inCount = slot.fieldRead == 2 ? core::FastItemLength(in) : 0;
            slot.bodyRead = 0;
            readEnded = slot.fieldRead != 2 || core::TFastPayload::Length(slot.inCount) != core::TError::None;
            if (!readEnded) {
                // Up to the last item a sound stream holds, the next item's
                // length field comes in the same read (the slot has room).
                const bool withField = i + 1 < items;
                const std::int32_t got = ReadInput(in, slot.inCount + (withField ? 2 : 0));
                slot.bodyRead = std::min(got, slot.inCount);
                readEnded = slot.bodyRead != slot.inCount;
                if (!readEnded && withField) {
                    carriedRead = got - slot.inCount;
                    carried[0] = in[slot.inCount];
                    carried[1] = in[slot.inCount + 1];
                }
            }
            if (readEnded) {
                pipeline.Skip(i);
                return true;
            }
            pipeline.Submit(i, [](TSlot& s, int) {
                s.outCount = TLZR::DecompressBlock(s.in.get(), s.out.get(), static_cast<std::uint16_t>(s.inCount),
                                                   s.damaged);
            });
            return true;
        },
        [&](TSlot& slot) {
            // The steps of one thread for this item, in stream order.
            FIoResult = slot.fieldRead;
            CheckRead(FIoResult, 2);
            FInCount = slot.inCount;
            Raise(core::TFastPayload::Length(FInCount));
            FIoResult = slot.bodyRead;
            CheckRead(FIoResult, FInCount);
            AddCount(FBytesIn, FIoResult + 2);
            FOutCount = slot.outCount;
            Raise(payload.Accept(slot.damaged, FOutCount));
            WriteExpandedBlock(slot.out.get());
            return payload.More();
        });
}

} // namespace zarvo
