/*
 * Packs and unpacks framed streams a piece at a time, keeping every position in state so that a
 * call can stop wherever the caller's input or output runs out. TWindow wraps the caller's two
 * buffers for one call and writes the advanced positions back when it goes out of scope, so every
 * return path leaves pos right. Packing Fast fills a block, packs it into an item and hands the
 * item out, and gives the trailer after the last item. Packing Good hands the buffers to
 * TEncoderThread, whose worker writes the header and the LZH payload, and the trailer follows once
 * it finishes. Unpacking is a phase machine that reads a magic, a header, Fast items or LZH data,
 * and then an optional trailer checked against the hash of what it gave out, over as many
 * back-to-back streams as the input holds. Init must come before Run on either side, and after an
 * error Run keeps returning that error until the next Init.
 */
#include "core/Stream.h"

#include "core/Trailer.h"
#include "core/FastItem.h"
#include "core/LzhEnd.h"
#include "core/LzhStreamDecoder.h"
#include "lzrw1kh/Lzrw1khLevels.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace zarvo::core {

namespace {

// Room for a full block plus slack past its end: RunFast zeroes two bytes right after each block,
// and for a full block these lie beyond BlockSize.
constexpr std::size_t BufferBytes = BlockSize + 16;

// Returns null rather than throwing when memory runs out; both Init and the unpacker's Header
// phase check for that and report Memory.
std::unique_ptr<std::uint8_t[]> TakeBuffer()
{
    // Zeroed, so the bytes behind a short block are always the same.
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[BufferBytes]());
}

// The caller's two buffers as pointers, written back when it goes.
struct TWindow {
    TOutBuffer& outBuf;
    TInBuffer& inBuf;
    // These pointers are set from the references declared above them, so outBuf and inBuf must
    // stay first; both Run methods check the buffers with Sound before they build a window.
    const std::uint8_t* in = static_cast<const std::uint8_t*>(inBuf.src) + inBuf.pos;
    const std::uint8_t* inEnd = static_cast<const std::uint8_t*>(inBuf.src) + inBuf.size;
    std::uint8_t* out = static_cast<std::uint8_t*>(outBuf.dst) + outBuf.pos;
    std::uint8_t* outEnd = static_cast<std::uint8_t*>(outBuf.dst) + outBuf.size;

    // Runs on every return from Run, so the caller's pos fields always show exactly what was taken
    // and given, on failure too.
    ~TWindow()
    {
        inBuf.pos = static_cast<std::size_t>(in - static_cast<const std::uint8_t*>(inBuf.src));
        outBuf.pos = static_cast<std::size_t>(out - static_cast<std::uint8_t*>(outBuf.dst));
    }

    // Copies what fits of [from, from + n) to the output; returns the count.
    std::size_t Give(const std::uint8_t* from, std::size_t n) noexcept
    {
        // Takes only what fits: with 5 bytes offered and 3 free, k is 3 and the caller must come
        // back for the other 2.
        const std::size_t k = std::min(n, static_cast<std::size_t>(outEnd - out));
        if (k) {
            std::memcpy(out, from, k);
            out += k;
        }
        return k;
    }
};

bool Sound(const TInBuffer& in, const TOutBuffer& out) noexcept
{
    // Refuses a position past the end, and a null pointer unless its buffer is empty, so the
    // pointer arithmetic in TWindow stays inside each buffer.
    return in.pos <= in.size && out.pos <= out.size && (in.src || in.size == 0) && (out.dst || out.size == 0);
}

// Raised inside the encoder's thread when its stream is dropped unfinished,
// so that the encoder unwinds and gives its tables back.
struct TCancelled {};

// The LZH encoder on a thread of its own, taking turns with the caller.
class TEncoderThread {
public:
    // The header is copied because the worker writes it out itself, ahead of the payload, on its
    // first turn.
    TEncoderThread(std::uint64_t size, int level, const std::uint8_t* header) : left(size), level(level)
    {
        std::memcpy(this->header, header, HeaderSize);
    }

    ~TEncoderThread()
    {
        // A thread that was never started needs nothing more.
        if (!thread.joinable())
            return;
        {
            std::lock_guard guard(lock);
            // An unfinished worker is woken with cancel set: its Yield throws TCancelled, the
            // encoder unwinds, Main hands back, and only then does join return.
            if (!finished) {
                cancel = true;
                workerTurn = true;
            }
        }
        turn.notify_all();
        thread.join();
    }

    // Lets the encoder run on the caller's buffers until it needs input
    // that is not there, or room, or ends.
    void Resume(TWindow& w)
    {
        // Once the worker has finished nothing more runs, and the caller's pointers stay where
        // they are.
        if (finished)
            return;
        std::unique_lock guard(lock);
        in = w.in;
        inEnd = w.inEnd;
        out = w.out;
        outEnd = w.outEnd;
        workerTurn = true;
        // The first Resume starts the thread with workerTurn already true, so Main's wait passes
        // at once; later calls wake the worker where its Yield waits.
        if (!thread.joinable())
            thread = std::thread([this] { Main(); });
        else
            turn.notify_all();
        // Blocks the caller until the worker yields for input or room, or finishes, then takes
        // back how far the worker moved in both buffers.
        turn.wait(guard, [this] { return !workerTurn; });
        w.in = in;
        w.out = out;
    }

    bool Finished() const noexcept { return finished; }
    TError Error() const noexcept { return error; }

    // The encoder's source and sink: straight on the caller's buffers.
    struct TSource {
        TEncoderThread& t;
        bool Get(std::uint8_t& b)
        {
            // The encoder sees the end of its input after exactly the size given to Init, not at
            // the end of one call's buffer.
            if (t.left == 0)
                return false;
            // Out of input but short of the size: the turn goes back to the caller until a Resume
            // brings more.
            while (t.in == t.inEnd) [[unlikely]]
                t.Yield();
            b = *t.in++;
            --t.left;
            return true;
        }
    };
    struct TSink {
        TEncoderThread& t;
        void Put(std::uint8_t b)
        {
            // Out of room: the caller must drain its output and Run again before this byte is
            // written.
            while (t.out == t.outEnd) [[unlikely]]
                t.Yield();
            *t.out++ = b;
        }
    };

private:
    void Main() noexcept
    {
        {
            std::unique_lock guard(lock);
            turn.wait(guard, [this] { return workerTurn; });
        }
        try {
            if (!cancel) {
                TSink sink{*this};
                // The header goes out through the same sink as the payload, so it too waits for
                // room.
                for (const std::uint8_t b : header)
                    sink.Put(b);
                TSource source{*this};
                TLZH lzh;
                // Every shortage of input or room inside the encoder turns into a Yield, so the
                // encoder itself never sees a partial buffer.
                EncodeLzhPayload(lzh, level, 1, source, sink);
            }
        } catch (const TCancelled&) {
        } catch (...) {
            // Any other exception from the encoder is reported as Memory.
            error = TError::Memory;
        }
        std::lock_guard guard(lock);
        // Finishing hands the turn back for good, which releases Resume's wait or the destructor's
        // join.
        finished = true;
        workerTurn = false;
        turn.notify_all();
    }

    // Gives the turn to the caller and sleeps until the next Resume or the destructor; a wake with
    // cancel set unwinds the encoder through TCancelled.
    void Yield()
    {
        std::unique_lock guard(lock);
        workerTurn = false;
        turn.notify_all();
        turn.wait(guard, [this] { return workerTurn; });
        if (cancel)
            throw TCancelled{};
    }

    // lock and turn guard the three flags below; workerTurn says which of the two threads may run.
    std::mutex lock;
    std::condition_variable turn;
    bool workerTurn = false;
    bool cancel = false;
    bool finished = false;
    TError error = TError::None;
    // Touched only by whichever thread has the turn.
    const std::uint8_t* in = nullptr;
    const std::uint8_t* inEnd = nullptr;
    std::uint8_t* out = nullptr;
    std::uint8_t* outEnd = nullptr;
    std::uint64_t left;
    int level;
    std::uint8_t header[HeaderSize];
    std::thread thread;
};

} // namespace

// ---- Packing ---------------------------------------------------------------

struct TPackStream::TState {
    TCompressMode mode = TCompressMode::Good;
    int level = 1;
    std::uint64_t size = 0;
    // Content bytes taken so far, never more than size; Run's size checks rest on it.
    std::uint64_t fed = 0;
    // Init sets error to Stage before anything else, so Run refuses until an Init has fully
    // succeeded.
    bool started = false;
    TError error = TError::None;
    // Fast: the block being filled and the item being given out.
    std::unique_ptr<std::uint8_t[]> block, item;
    std::unique_ptr<TLZR> lzr;
    std::size_t blockFill = 0;
    std::size_t itemLength = 0;
    std::size_t itemGiven = 0;
    // Blocks still to pack, counting the final short, possibly empty, block.
    std::uint64_t blocksLeft = 0;
    // Good.
    std::unique_ptr<TEncoderThread> encoder;
    // The checksum trailer, given out after the payload.
    TContentHash hash;
    std::uint8_t trailer[TrailerSize];
    std::size_t trailerGiven = 0;
    bool trailerReady = false;

    // The payload is out: the trailer follows it.
    TStep GiveTrailer(TWindow& w) noexcept
    {
        // The trailer is built once, on the first call after the payload, from the hash of every
        // content byte taken.
        if (!trailerReady) {
            PutTrailer(trailer, hash.Digest());
            trailerReady = true;
        }
        trailerGiven += w.Give(trailer + trailerGiven, TrailerSize - trailerGiven);
        // Pending is the trailer bytes not yet out, so it reaches 0 only when the whole packed
        // stream is out.
        return {TrailerSize - trailerGiven};
    }

    TStep Fail(TError e) noexcept
    {
        error = e;
        // Dropping the encoder cancels and joins its thread, so a failed stream keeps no thread.
        encoder.reset();
        return {0, e};
    }

    // Alternates between giving out the current item and filling the next block while the output
    // has room and the input has bytes; the header is the first item.
    TStep RunFast(TWindow& w, bool end) noexcept
    {
        for (;;) {
            itemGiven += w.Give(item.get() + itemGiven, itemLength - itemGiven);
            if (itemGiven < itemLength)
                return {itemLength - itemGiven};
            if (blocksLeft == 0)
                return GiveTrailer(w);
            // Content already packed into earlier blocks. With a size of 2.5 blocks, blocksLeft
            // starts at 3, done runs 0, BlockSize, 2 * BlockSize, and the lengths are BlockSize,
            // BlockSize and half a block.
            const std::uint64_t done = (size / BlockSize + 1 - blocksLeft) * BlockSize;
            // When size is an exact multiple of BlockSize, 0 included, the last block has length 0
            // and is still packed as an item.
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, size - done));
            const std::size_t k = std::min(length - blockFill, static_cast<std::size_t>(w.inEnd - w.in));
            if (k) {
                std::memcpy(block.get() + blockFill, w.in, k);
                hash.Update(w.in, k);
                w.in += k;
            }
            blockFill += k;
            fed += k;
            // The block waits for more input, and Pending is what it still lacks.
            if (blockFill < length) {
                if (end)
                    return Fail(TError::SizeWrong);
                return {length - blockFill};
            }
            // The buffer is reused, so the two bytes past this block would otherwise still hold
            // the previous block's data.
            std::memset(block.get() + length, 0, 2);
            // The +2 counts the two bytes that the unpacker's FastLength step reads before each
            // item body.
            itemLength =
                std::size_t{PackFastItem(*lzr, level, block.get(), static_cast<std::uint16_t>(length), item.get())} + 2;
            itemGiven = 0;
            blockFill = 0;
            --blocksLeft;
        }
    }
};

TPackStream::TPackStream() : FState(std::make_unique<TState>()) {}
TPackStream::~TPackStream() = default;

// Can be called again on the same stream: it drops any running encoder first and reuses the Fast
// buffers and packer.
TError TPackStream::Init(std::uint64_t contentSize, TCompressMode mode, int level) noexcept
{
    TState& s = *FState;
    s.encoder.reset();
    s.started = false;
    s.error = TError::Stage;
    // The check keeps the 32-bit size written in the header lossless.
    if (contentSize > static_cast<std::uint64_t>(MaxContentSize))
        return s.error = TError::SrcTooLarge;
    if (mode != TCompressMode::Good && mode != TCompressMode::Fast)
        return s.error = TError::Parameter;
    s.mode = mode;
    // Levels out of range are clamped, not refused.
    s.level = std::clamp(level, LzrwMinLevel, LzrwMaxLevel);
    s.size = contentSize;
    s.fed = 0;
    s.hash.Reset();
    s.trailerGiven = 0;
    s.trailerReady = false;
    std::uint8_t header[HeaderSize];
    PutHeader(header, mode, static_cast<std::uint32_t>(contentSize));
    try {
        if (mode == TCompressMode::Fast) {
            if (!s.block)
                s.block = TakeBuffer();
            if (!s.item)
                s.item = TakeBuffer();
            if (!s.lzr)
                s.lzr = std::make_unique<TLZR>();
            if (!s.block || !s.item)
                return s.error = TError::Memory;
            // The header is the first item RunFast gives out, ahead of any block.
            std::memcpy(s.item.get(), header, HeaderSize);
            s.itemLength = HeaderSize;
            s.itemGiven = 0;
            s.blockFill = 0;
            // One block for each whole BlockSize of content, plus the final short one.
            s.blocksLeft = contentSize / BlockSize + 1;
        } else {
            // The thread itself starts only at the first Run.
            s.encoder = std::make_unique<TEncoderThread>(contentSize, s.level, header);
        }
    } catch (...) {
        // make_unique can throw, for the packer or for the encoder.
        return s.error = TError::Memory;
    }
    s.started = true;
    s.error = TError::None;
    return TError::None;
}

TStep TPackStream::Run(TOutBuffer& out, TInBuffer& in, bool end) noexcept
{
    TState& s = *FState;
    // Before Init or after a failure, every call returns the same error without touching the
    // buffers.
    if (!s.started || s.error != TError::None)
        return {0, s.error == TError::None ? TError::Stage : s.error};
    if (!Sound(in, out))
        return s.Fail(TError::Parameter);
    const std::uint64_t offered = in.size - in.pos;
    // More than the size given, or the end before it: the header would lie.
    if (offered > s.size - s.fed || (end && s.fed + offered < s.size))
        return s.Fail(TError::SizeWrong);
    TWindow w{out, in};
    if (s.mode == TCompressMode::Fast)
        return s.RunFast(w, end);
    try {
        // Only what the encoder pulled is hashed and counted; bytes left in the input stay there
        // for the next call.
        const std::uint8_t* before = w.in;
        s.encoder->Resume(w);
        if (w.in != before)
            s.hash.Update(before, static_cast<std::size_t>(w.in - before));
        s.fed += static_cast<std::uint64_t>(w.in - before);
    } catch (...) {
        // Starting the thread can throw, and that is reported as Memory too.
        return s.Fail(TError::Memory);
    }
    if (s.encoder->Error() != TError::None)
        return s.Fail(s.encoder->Error());
    // The payload is out, so the trailer follows in this same call if there is room.
    if (s.encoder->Finished())
        return s.GiveTrailer(w);
    return {static_cast<std::size_t>(s.size - s.fed + 1)}; // at most 2^31, so 32-bit targets hold it too
}

// ---- Unpacking -------------------------------------------------------------

struct TUnpackStream::TState {
    // After: between streams, reading 4 bytes that must be a trailer tag or a magic; Trailer: the
    // rest of a trailer; Failed: kept until Init.
    enum class TPhase { After, Header, FastLength, FastBody, FastDrain, Lzh, Trailer, Failed };
    TPhase phase = TPhase::After;
    TError error = TError::None;
    std::uint64_t streams = 0; // read whole so far
    std::uint64_t taken = 0;   // input bytes taken since Init, by the runs before this one
    std::uint8_t head[HeaderSize];
    std::size_t headFill = 0;
    // After a payload: its trailer, or the next magic.
    std::uint8_t tail[TrailerSize];
    std::size_t tailFill = 0;
    bool trailerRead = false; // the stream at hand's trailer is behind us
    TContentHash hash;        // of the stream at hand's data
    // The last bytes of an LZH stream, and its length: one that ends in
    // what reads as a trailer decoded on through its own trailer.
    TRecentBytes<2 * TrailerSize> recent;
    std::uint64_t lzhBytes = 0;
    // Set when an LZH stream's last bytes read as a trailer tag; an input that ends there is then
    // not taken as complete.
    bool suspect = false;
    // Bytes the LZH decoder fetched past its stream's end.
    std::uint8_t carry[8];
    // Fill serves carried bytes ahead of the input until carryPos reaches carryLength.
    int carryLength = 0;
    int carryPos = 0;
    std::int32_t size = 0;
    TFastPayload fast;
    std::unique_ptr<std::uint8_t[]> item, block;
    std::size_t itemLength = 0;
    std::size_t itemFill = 0;
    std::size_t count = 0;
    // count is the bytes the last Fast item expanded to, drained how many of them are out.
    std::size_t drained = 0;
    TLzhStreamDecoder lzh;

    // Fills to[fill..want) from the carried bytes, then the input.
    bool Fill(TWindow& w, std::uint8_t* to, std::size_t& fill, std::size_t want) noexcept
    {
        // Carried bytes come first because they stood in the input before anything still there;
        // Fill returns whether the piece is now whole.
        while (fill < want && carryPos < carryLength)
            to[fill++] = carry[carryPos++];
        const std::size_t k = std::min(want - fill, static_cast<std::size_t>(w.inEnd - w.in));
        if (k) {
            std::memcpy(to + fill, w.in, k);
            w.in += k;
        }
        fill += k;
        return fill == want;
    }

    // Keeps the last bytes an LZH payload read, and counts them.
    void Remember(const std::uint8_t* bytes, std::size_t n) noexcept
    {
        // lzhBytes starts at HeaderSize in the Header phase, so it counts the whole stream, header
        // included.
        lzhBytes += n;
        recent.Keep(bytes, n);
    }

    TStep Fail(TError e) noexcept
    {
        phase = TPhase::Failed;
        error = e;
        // The phase stays Failed until Init, and every later Run returns this error.
        lzh.Stop();
        return {0, e};
    }

    TStep Run(TWindow& w) noexcept
    {
        for (;;) {
            switch (phase) {
            case TPhase::Failed:
                return {0, error};
            case TPhase::After: {
                // Nothing held and nothing offered: the input ends cleanly between streams, unless
                // the last stream is suspect and showed no trailer, when 1 more byte is asked for.
                if (tailFill == 0 && carryPos == carryLength && w.in == w.inEnd)
                    return {suspect && !trailerRead ? std::size_t{1} : 0};
                if (!Fill(w, tail, tailFill, 4))
                    return {4 - tailFill};
                const std::uint32_t word = GetLE32(tail);
                // A tag is taken only after a stream and only once for it; a second tag, or a tag
                // before any stream, falls through to the magic test and fails.
                if (streams && !trailerRead && word == TrailerTag) {
                    phase = TPhase::Trailer;
                } else if (IsMagic(word)) {
                    // The 4 bytes already read are the start of the next header.
                    std::memcpy(head, tail, 4);
                    headFill = 4;
                    tailFill = 0;
                    phase = TPhase::Header;
                } else {
                    // Damage after a stream, so DamageOffset can point at these 4 bytes; NoHeader
                    // when the input starts wrong.
                    return Fail(streams ? TError::Damage : TError::NoHeader);
                }
                break;
            }
            case TPhase::Trailer: {
                if (!Fill(w, tail, tailFill, TrailerSize))
                    return {TrailerSize - tailFill};
                std::uint64_t expected = 0;
                // The tag was already checked in After, so only the hash is taken.
                ParseAfterPayload({tail, TrailerSize}, expected);
                if (expected != hash.Digest())
                    return Fail(TError::ChecksumWrong);
                trailerRead = true;
                tailFill = 0;
                phase = TPhase::After;
                break;
            }
            case TPhase::Header:
                // Asks for 4 bytes first, so a bad magic fails before the rest of the header
                // arrives.
                Fill(w, head, headFill, std::min<std::size_t>(HeaderSize, headFill < 4 ? 4 : HeaderSize));
                if (headFill >= 4 && !IsMagic(GetLE32(head)))
                    return Fail(streams ? TError::Damage : TError::NoHeader);
                if (!Fill(w, head, headFill, HeaderSize))
                    return {HeaderSize - headFill};
                size = static_cast<std::int32_t>(GetLE32(head + 4));
                // Each stream's trailer covers only that stream's content.
                hash.Reset();
                trailerRead = false;
                suspect = false;
                lzhBytes = HeaderSize;
                if (GetLE32(head) == MagicLzrw) {
                    if (!item)
                        item = TakeBuffer();
                    if (!block)
                        block = TakeBuffer();
                    if (!item || !block)
                        return Fail(TError::Memory);
                    itemFill = 0;
                    fast.Start(size);
                    phase = TPhase::FastLength;
                } else {
                    try {
                        lzh.Start(size);
                    } catch (...) {
                        return Fail(TError::Memory);
                    }
                    phase = TPhase::Lzh;
                }
                break;
            case TPhase::FastLength: {
                if (!Fill(w, item.get(), itemFill, 2))
                    return {2 - itemFill};
                std::int32_t length = 0;
                // The length field is checked before any body byte is read, so itemLength is
                // always a value Field accepted.
                if (const TError error = TFastPayload::Field(item.get(), length); error != TError::None)
                    return Fail(error);
                itemLength = static_cast<std::size_t>(length);
                itemFill = 0;
                phase = TPhase::FastBody;
                break;
            }
            case TPhase::FastBody: {
                if (!Fill(w, item.get(), itemFill, itemLength))
                    return {itemLength - itemFill};
                std::uint32_t expanded = 0;
                if (const TError error =
                        fast.Expand(item.get(), static_cast<std::int32_t>(itemLength), block.get(), expanded);
                    error != TError::None)
                    return Fail(error);
                count = expanded;
                drained = 0;
                phase = TPhase::FastDrain;
                break;
            }
            case TPhase::FastDrain: {
                // Content is hashed as it is given out, so the digest matches exactly what the
                // caller received.
                const std::size_t given = w.Give(block.get() + drained, count - drained);
                if (given)
                    hash.Update(block.get() + drained, given);
                drained += given;
                if (drained < count)
                    return {count - drained};
                itemFill = 0;
                // Another item follows, or fast.End may still refuse the payload, which fails the
                // stream.
                if (fast.More())
                    phase = TPhase::FastLength;
                else if (const TError error = fast.End(); error != TError::None)
                    return Fail(error);
                else {
                    phase = TPhase::After;
                    ++streams;
                }
                break;
            }
            case TPhase::Lzh: {
                // Carried bytes never reach here: a header takes more.
                const std::uint8_t* inBefore = w.in;
                std::uint8_t* outBefore = w.out;
                // Step moves both window pointers as far as it can and returns true once its
                // stream is decoded.
                const bool done = lzh.Step(w.in, w.inEnd, w.out, w.outEnd);
                if (w.out != outBefore)
                    hash.Update(outBefore, static_cast<std::size_t>(w.out - outBefore));
                Remember(inBefore, static_cast<std::size_t>(w.in - inBefore));
                if (lzh.Mismatch())
                    return Fail(TError::LzhMismatch);
                // How much is left cannot be known in the middle of a stream, so 1 is reported.
                if (!done)
                    return {1};
                // Bytes the decoder read beyond its stream belong to whatever follows, so they are
                // kept in carry for Fill.
                carryLength = lzh.Leftover(carry);
                carryPos = 0;
                lzh.Stop();
                // The stream's own last bytes, without what was read past it.
                const std::uint64_t length = lzhBytes - static_cast<std::uint64_t>(carryLength);
                // recent holds the last 24 input bytes, so even with 8 carried bytes past the end,
                // the stream's own last 12 are still there.
                suspect = EndsInTrailer(length, recent.bytes + sizeof recent.bytes - TrailerSize -
                                                         static_cast<std::size_t>(carryLength));
                phase = TPhase::After;
                ++streams;
                break;
            }
            }
        }
    }
};

TUnpackStream::TUnpackStream() : FState(std::make_unique<TState>()) {}
TUnpackStream::~TUnpackStream() = default;

// Makes the stream reusable: any LZH decoding in progress is stopped, and the next bytes must
// start a stream, as at first.
void TUnpackStream::Init() noexcept
{
    TState& s = *FState;
    s.lzh.Stop();
    s.phase = TState::TPhase::After;
    s.error = TError::None;
    s.streams = 0;
    s.taken = 0;
    s.tailFill = 0;
    s.suspect = false;
    s.carryLength = s.carryPos = 0;
}

TStep TUnpackStream::Run(TOutBuffer& out, TInBuffer& in) noexcept
{
    if (!Sound(in, out))
        return FState->Fail(TError::Parameter);
    TWindow w{out, in};
    const std::uint8_t* before = w.in;
    const TStep step = FState->Run(w);
    // taken counts every input byte moved past, including bytes the LZH decoder read beyond its
    // stream.
    FState->taken += static_cast<std::uint64_t>(w.in - before);
    return step;
}

TError TUnpackStream::Truncation() const noexcept
{
    const TState& s = *FState;
    switch (s.phase) {
    case TState::TPhase::Lzh:
        // An empty LZH stream whose dropped symbol never came: a reader of
        // the plain format ends there too.
        return s.lzh.Untouched() ? TError::None : TError::LzhTruncated;
    case TState::TPhase::Header:
    case TState::TPhase::FastLength:
    case TState::TPhase::FastBody:
        // Inside a header or a Fast item, the stream is cut short.
        return TError::Truncated;
    case TState::TPhase::Trailer:
        // The trailer's tag arrived but its hash did not.
        return TError::ChecksumCut;
    case TState::TPhase::After:
        if (s.tailFill > 0)
            return s.streams ? TError::Damage : TError::Truncated;
        // A clean end, unless the last LZH stream ended in what reads as a trailer and no real
        // trailer followed it.
        return s.suspect && !s.trailerRead ? TError::LzhTruncated : TError::None;
    default:
        return TError::None;
    }
}

std::uint64_t TUnpackStream::DamageOffset() const noexcept
{
    const TState& s = *FState;
    // Damage is found only after a stream, on the bytes read for a magic:
    // they are the last taken, after any the LZH decoder fetched ahead.
    const bool damaged = s.phase == TState::TPhase::Failed ? s.error == TError::Damage
                                                          : s.phase == TState::TPhase::After && s.tailFill > 0 && s.streams;
    if (!damaged)
        return 0;
    // The 4 bytes read for a magic start here: with 100 taken and 8 carried, 4 read into tail and
    // 4 still waiting, the offset is 100 - 4 - 4 = 92, so tail holds bytes 92 to 95 and the
    // waiting carry holds 96 to 99.
    return s.taken - static_cast<std::uint64_t>(s.carryLength - s.carryPos) - s.tailFill;
}

} // namespace zarvo::core
