// A Fast payload unpacked from a channel that gives bytes as a file does,
// on any number of threads: items are read into slots ahead of the writer
// and expanded side by side, then checked and written in stream order, so
// the bytes, the errors and the item they come from are those of one
// thread. One thread is the case of a single slot: each item is read,
// expanded and written before the next is read.
#pragma once

#include "core/BlockPipeline.h"
#include "core/FastItem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zarvo::core {

// What the channel supplies:
//   std::int32_t Read(std::uint8_t* to, std::int32_t n): up to n bytes,
//       fewer only where the input ends, < 0 when it fails; called ahead of
//       the writer, and never for bytes behind the last item of a sound
//       payload;
//   bool Received(std::int32_t returned, std::int32_t asked): one of an
//       item's reads, in stream order when the item's turn comes; false
//       stops (Truncated);
//   void Counted(std::int32_t bytes): the item's bytes, length field
//       included, once it was read whole;
//   bool Write(const std::uint8_t* block, std::uint32_t count): the item's
//       expanded block, once checked; false stops (Write).
// `size`: the header's; `threads`: the caller's thread counted.
template <class TChannel> TError UnpackFastPayload(TChannel& channel, std::int32_t size, int threads)
{
    TFastPayload payload;
    payload.Start(size);
    TBlockPipeline pipeline(threads, threads > 1 ? 0 : 1);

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
    const auto feed = [&](std::size_t i, bool idle) {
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
            slot.fieldRead = channel.Read(in, 2);
        }
        slot.inCount = slot.fieldRead == 2 ? FastItemLength(in) : 0;
        slot.bodyRead = 0;
        readEnded = slot.fieldRead != 2 || TFastPayload::Length(slot.inCount) != TError::None;
        if (!readEnded) {
            // Reading ahead, up to the last item a sound stream holds, the
            // next item's length field comes in the same read (the slot has
            // room); a single slot reads each field on its own.
            const bool withField = threads > 1 && i + 1 < items;
            const std::int32_t got = channel.Read(in, slot.inCount + (withField ? 2 : 0));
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
    };

    TError error = TError::None;
    const auto stop = [&error](TError e) {
        error = e;
        return false;
    };
    // The steps of one thread for each item, in stream order.
    const auto take = [&](TSlot& slot) {
        if (!channel.Received(slot.fieldRead, 2))
            return stop(TError::Truncated);
        if (const TError e = TFastPayload::Length(slot.inCount); e != TError::None)
            return stop(e);
        if (!channel.Received(slot.bodyRead, slot.inCount))
            return stop(TError::Truncated);
        channel.Counted(slot.bodyRead + 2);
        if (const TError e = payload.Accept(slot.damaged, slot.outCount); e != TError::None)
            return stop(e);
        if (!channel.Write(slot.out.get(), slot.outCount))
            return stop(TError::Write);
        return payload.More();
    };
    RunInOrder(pipeline, feed, take);
    return error != TError::None ? error : payload.End();
}

} // namespace zarvo::core
