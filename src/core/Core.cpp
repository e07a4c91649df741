#include "core/Core.h"

#include "core/BlockPipeline.h"
#include "core/FastItem.h"
#include "core/LzhEnd.h"
#include "core/Output.h"
#include "core/Trailer.h"
#include "lzrw1kh/Lzrw1khLevels.h"
#include "platform/Workers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace zarvo::core {

namespace {

// Expanded bytes per packed byte, at most: a 4-byte LZRW1/KH run item gives
// 4095 bytes; an LZH match takes at least 10 bits for 60 bytes. A header
// that claims more than its payload could give is believed only as far as
// this, so memory follows the payload.
constexpr std::size_t LzrwMaxRatio = 1024;
constexpr std::size_t LzhMaxRatio = 64;

struct TBuffer {
    // Zeroed, so the bytes behind a short block are always the same.
    std::unique_ptr<std::uint8_t[]> bytes{new (std::nothrow) std::uint8_t[BlockSize + 16]()};
    std::uint8_t* get() const noexcept { return bytes.get(); }
};

// ---- Fast ----------------------------------------------------------------

// Packs block [at, at + len) of src into to + 2 and puts the length field in
// front; returns the item's length. `in` is scratch for a block too near the
// end of src for the codec's two bytes of look-ahead.
std::size_t PackItem(TLZR& lzr, int level, std::span<const std::uint8_t> src, std::size_t at, std::uint16_t len,
                     std::uint8_t* in, std::uint8_t* to)
{
    const std::uint8_t* block = src.data() + at;
    if (src.size() - at < std::size_t{len} + 2) {
        if (len)
            std::memcpy(in, block, len);
        std::memset(in + len, 0, 2);
        block = in;
    }
    return std::size_t{PackFastItem(lzr, level, block, len, to)} + 2;
}

TError PackFast(std::span<const std::uint8_t> src, TOutput& out, int level, int threads)
{
    TBuffer in, item;
    if (!in.get() || !item.get())
        return TError::Memory;
    const std::size_t blocks = src.size() / BlockSize + 1; // the last one short, maybe empty
    auto lengthOf = [&](std::size_t b) {
        return static_cast<std::uint16_t>(std::min<std::size_t>(BlockSize, src.size() - b * BlockSize));
    };

    if (threads <= 1) {
        TLZR lzr;
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::uint16_t len = lengthOf(b);
            // Straight into the output when it has room for the codec's
            // spare bytes; through the scratch item otherwise.
            std::uint8_t* to = out.Room(std::size_t{len} + 8);
            const std::size_t n = PackItem(lzr, level, src, b * BlockSize, len, in.get(), to ? to : item.get());
            if (to)
                out.Commit(n);
            else if (!out.Write(item.get(), n))
                return out.Failure() == TError::None ? TError::DstTooSmall : out.Failure();
        }
        return TError::None;
    }

    // Several threads: blocks packed side by side and written in order. The
    // codecs (one per thread) outlive the pipeline, whose running jobs use
    // them.
    std::vector<std::unique_ptr<TLZR>> codecs;
    for (int t = 0; t < threads; ++t)
        codecs.push_back(std::make_unique<TLZR>());
    TBlockPipeline pipeline(threads, 2 * threads + 2);
    TError error = TError::None;
    RunInOrder(
        pipeline,
        [&](std::size_t b, bool) {
            if (b >= blocks)
                return false;
            pipeline.Submit(b, [&, b](TSlot& s, int thread) {
                s.outCount = static_cast<std::uint32_t>(PackItem(*codecs[static_cast<std::size_t>(thread)], level, src,
                                                                 b * BlockSize, lengthOf(b), s.in.get(), s.out.get()));
            });
            return true;
        },
        [&](const TSlot& s) {
            if (out.Write(s.out.get(), s.outCount))
                return true;
            error = out.Failure() == TError::None ? TError::DstTooSmall : out.Failure();
            return false;
        });
    return error;
}

// One stream's Fast payload from src[at..); `at` moves past what was read.
// The checks and their order are those of the component, so a damaged
// stream fails with the same message.
TError UnpackFastSerial(std::span<const std::uint8_t> src, std::size_t& at, std::int32_t size, TOutput& out,
                        std::uint8_t* scratch, TContentHash* hash)
{
    TFastPayload payload;
    payload.Start(size);
    do {
        if (src.size() - at < 2)
            return TError::Truncated;
        std::int32_t length = 0;
        if (const TError error = TFastPayload::Field(src.data() + at, length); error != TError::None)
            return error;
        if (src.size() - at - 2 < static_cast<std::size_t>(length))
            return TError::Truncated;
        const std::uint8_t* item = src.data() + at;
        at += 2 + static_cast<std::size_t>(length);
        std::uint8_t* to = out.Room(BlockSize);
        std::uint8_t* const block = to ? to : scratch;
        std::uint32_t count = 0;
        if (const TError error = payload.Expand(item + 2, length, block, count); error != TError::None)
            return error;
        // Hashed while the block is still in the cache: one pass over the
        // whole output afterwards would read it back from memory.
        if (hash)
            hash->Update(block, count);
        if (to)
            out.Commit(count);
        else if (!out.Write(scratch, count))
            return out.Failure() == TError::None ? TError::LzrwMismatch : out.Failure();
    } while (payload.More());
    return payload.End();
}

// Where the Fast payload at src[at..) of a stream of `size` ends: behind
// the size / 32768 + 1 items a sound stream holds, when their length fields
// chain that far; SIZE_MAX when they do not (the stream cannot decode then).
// `starts`, when given, gets where each item begins.
std::size_t FastPayloadEnd(std::span<const std::uint8_t> src, std::size_t at, std::int32_t size,
                           std::vector<std::size_t>* starts)
{
    if (size < 0)
        return SIZE_MAX;
    const std::size_t items = static_cast<std::size_t>(size / BlockSize) + 1;
    if (starts)
        starts->reserve(items);
    for (std::size_t i = 0; i < items; ++i) {
        if (src.size() - at < 2)
            return SIZE_MAX;
        const auto length = static_cast<std::size_t>(FastItemLength(src.data() + at));
        if (!FastItemLengthSound(static_cast<std::int32_t>(length)) || src.size() - at - 2 < length)
            return SIZE_MAX;
        if (starts)
            starts->push_back(at);
        at += 2 + length;
    }
    return at;
}

// `hash` is fed the stream's data as it is decoded when a trailer stands
// behind the payload to check it against; `hashed` tells whether it was.
TError UnpackFast(std::span<const std::uint8_t> src, std::size_t& at, std::int32_t size, TOutput& out, int threads,
                  TContentHash& streamHash, bool& hashed)
{
    TBuffer scratch;
    if (!scratch.get())
        return TError::Memory;
    out.ClearOver();
    out.Limit(static_cast<std::size_t>(std::max(size, 0)));
    struct TUnlimit {
        TOutput& out;
        ~TUnlimit() { out.Limit(SIZE_MAX); }
    } unlimit{out};
    // The payload's items located first. Anything odd, or no room for the
    // whole size at once, and the stream goes the serial way, which reports
    // it as the component would.
    std::vector<std::size_t> starts;
    const std::size_t end = FastPayloadEnd(src, at, size, threads > 1 ? &starts : nullptr);
    std::uint64_t expected = 0;
    hashed = end != SIZE_MAX && ParseAfterPayload(src.subspan(end, std::min(TrailerSize, src.size() - end)),
                                                  expected) == TAfterPayload::Trailer;
    TContentHash* const hash = hashed ? &streamHash : nullptr;
    if (hash)
        hash->Reset();
    std::uint8_t* whole = threads > 1 && end != SIZE_MAX ? out.Room(static_cast<std::size_t>(size)) : nullptr;
    if (!whole)
        return UnpackFastSerial(src, at, size, out, scratch.get(), hash);

    // Every item but the last fills its own 32 KB of the output; the last
    // may write past the size, so it goes to scratch. This thread takes the
    // blocks in order as they are done, and hashes each while the workers
    // expand the ones behind it.
    const std::size_t items = starts.size();
    struct TItem {
        std::uint16_t count = 0;
        bool damaged = false;
        std::atomic<bool> done{false};
    };
    std::unique_ptr<TItem[]> result(new TItem[items]);
    auto blockAt = [&](std::size_t i) { return i + 1 < items ? whole + i * BlockSize : scratch.get(); };
    bool sound = true;
    {
        TWorkerPool pool(threads - 1);
        for (std::size_t i = 0; i < items; ++i) {
            pool.Submit([&, i](int) {
                const std::size_t s = starts[i];
                const auto length = static_cast<std::uint16_t>(FastItemLength(src.data() + s));
                result[i].count = TLZR::DecompressBlock(src.data() + s + 2, blockAt(i), length, result[i].damaged);
                result[i].done.store(true, std::memory_order_release);
            });
        }
        // Stopping at the first unsound block drops the jobs behind it.
        for (std::size_t i = 0; i < items && sound; ++i) {
            pool.HelpUntil([&] { return result[i].done.load(std::memory_order_acquire); });
            sound = !result[i].damaged && result[i].count == (i + 1 < items ? BlockSize : size % BlockSize);
            if (sound && hash)
                hash->Update(blockAt(i), result[i].count);
        }
    }
    if (!sound) {
        if (hash)
            hash->Reset();
        return UnpackFastSerial(src, at, size, out, scratch.get(), hash);
    }
    std::memcpy(whole + (items - 1) * BlockSize, scratch.get(), static_cast<std::size_t>(size % BlockSize));
    out.Commit(static_cast<std::size_t>(size));
    at = end;
    return TError::None;
}

// ---- Good ----------------------------------------------------------------

TError PackGood(std::span<const std::uint8_t> src, TOutput& out, int level, int threads)
{
    TLZH lzh;
    TMemorySource in{src.data(), src.data() + src.size()};
    EncodeLzhPayload(lzh, level, threads, in, out);
    if (out.Over())
        return out.Failure() == TError::None ? TError::DstTooSmall : out.Failure();
    return TError::None;
}

TError UnpackGood(std::span<const std::uint8_t> src, std::size_t& at, std::int32_t size, TOutput& out)
{
    TLZH lzh;
    if (size == 0) {
        // Nothing to decode, but the one symbol the encoder wrote all the
        // same is part of the stream: what follows starts behind it.
        const std::uint8_t* p = src.data() + at;
        const std::uint8_t* end = src.data() + src.size();
        at += LzhEmptyPayloadLength(lzh, [&](std::uint8_t& b) {
            if (p == end)
                return false;
            b = *p++;
            return true;
        });
        return TError::None;
    }
    TMemorySource in{src.data() + at, src.data() + src.size()};
    const std::size_t start = out.Used();
    out.ClearOver();
    out.Limit(static_cast<std::size_t>(std::max(size, 0)));
    const TError error = DecodeLzhPayload(lzh, in, out, size, [&](std::int64_t& produced) {
        if (out.Over())
            return out.Failure() != TError::None ? out.Failure() : TError::LzhMismatch;
        produced = static_cast<std::int64_t>(out.Used() - start);
        return TError::None;
    });
    out.Limit(SIZE_MAX);
    if (error != TError::None)
        return error;
    at = static_cast<std::size_t>(in.p - src.data()) - LzhBytesAhead(lzh, in.missed);
    return TError::None;
}

// One whole stream from src[at..); `hashed` tells whether `hash` holds its
// data's hash.
TError UnpackOne(std::span<const std::uint8_t> src, std::size_t& at, TOutput& out, const TUnpackParams& params,
                 TContentHash& hash, bool& hashed)
{
    hashed = false;
    if (src.size() - at < 4)
        return TError::Truncated;
    const std::uint32_t magic = GetLE32(src.data() + at);
    if (!IsMagic(magic))
        return TError::NoHeader;
    if (src.size() - at < HeaderSize)
        return TError::Truncated;
    const auto size = static_cast<std::int32_t>(GetLE32(src.data() + at + 4));
    at += HeaderSize;
    const std::size_t left = src.size() - at;
    const std::size_t ratio = magic == MagicLzrw ? LzrwMaxRatio : LzhMaxRatio;
    if (size > 0)
        out.Expect(std::min<std::size_t>(static_cast<std::size_t>(size), left > SIZE_MAX / ratio ? SIZE_MAX : left * ratio));
    const TCompressMode mode = magic == MagicLzrw ? TCompressMode::Fast : TCompressMode::Good;
    const int threads = params.Policy.ThreadsFor(TJob::Unpack, mode, 1, size, params.Threads);
    return magic == MagicLzrw ? UnpackFast(src, at, size, out, threads, hash, hashed) : UnpackGood(src, at, size, out);
}

TResult PackTo(std::span<const std::uint8_t> src, TOutput& out, const TPackParams& params) noexcept
{
    if (src.size() > static_cast<std::size_t>(MaxContentSize))
        return {0, TError::SrcTooLarge};
    if (params.Mode != TCompressMode::Good && params.Mode != TCompressMode::Fast && params.Mode != TCompressMode::Auto)
        return {0, TError::Parameter};
    const TCompressMode mode = params.Mode == TCompressMode::Auto ? Advise(src, params.Threshold) : params.Mode;
    const int level = std::clamp(params.Level, LzrwMinLevel, LzrwMaxLevel);
    std::uint8_t header[HeaderSize];
    PutHeader(header, mode, static_cast<std::uint32_t>(src.size()));
    if (!out.Write(header, HeaderSize))
        return {0, out.Failure() == TError::None ? TError::DstTooSmall : out.Failure()};
    const int threads =
        params.Policy.ThreadsFor(TJob::Pack, mode, level, static_cast<std::int64_t>(src.size()), params.Threads);
    TError error;
    try {
        error = mode == TCompressMode::Fast ? PackFast(src, out, level, threads) : PackGood(src, out, level, threads);
    } catch (const std::bad_alloc&) {
        error = TError::Memory;
    } catch (...) {
        // The codecs raise only when their tables cannot be had.
        error = TError::Memory;
    }
    if (error != TError::None)
        return {0, error};
    if (params.Checksum) {
        std::uint8_t trailer[TrailerSize];
        PutTrailer(trailer, ContentHash(src));
        if (!out.Write(trailer, TrailerSize))
            return {0, out.Failure() == TError::None ? TError::DstTooSmall : out.Failure()};
    }
    return {out.Used(), TError::None};
}

// What follows a stream's payload at `at`, its trailer checked against the
// stream's data (or the hash of it `streamed` holds); `at` moves past the
// trailer.
TError AfterPayload(std::span<const std::uint8_t> src, std::size_t& at, std::size_t start, std::uint32_t magic,
                    std::span<const std::uint8_t> data, const TContentHash* streamed, bool join, bool& more,
                    bool& verified)
{
    struct TMemoryTail final : TPayloadTail {
        std::span<const std::uint8_t> src, data;
        const TContentHash* streamed;
        std::size_t at;
        TMemoryTail(std::span<const std::uint8_t> src, std::span<const std::uint8_t> data,
                    const TContentHash* streamed, std::size_t at)
            : src(src), data(data), streamed(streamed), at(at)
        {
        }
        std::size_t Read(std::uint8_t* to, std::size_t n) override
        {
            const std::size_t k = std::min(n, src.size() - at);
            if (k)
                std::memcpy(to, src.data() + at, k);
            at += k;
            return k;
        }
        const std::uint8_t* Last() override { return src.data() + at - TrailerSize; }
        bool Digest(std::uint64_t& hash) override
        {
            hash = streamed ? streamed->Digest() : ContentHash(data);
            return true;
        }
    } tail{src, data, streamed, at};
    TPayloadEnd end;
    const TError error = ReadPayloadEnd(tail, magic, at - start, join, end);
    if (end.Trailer)
        at += TrailerSize;
    more = end.More;
    verified = end.Verified;
    return error;
}

TResult UnpackTo(std::span<const std::uint8_t> src, TOutput& out, const TUnpackParams& params) noexcept
{
    std::size_t at = 0;
    std::int32_t streams = 0, verifiedStreams = 0;
    try {
        TContentHash hash;
        bool more = true;
        while (more) {
            const std::size_t start = at;
            const std::size_t first = out.Used();
            bool hashed = false;
            TError error = UnpackOne(src, at, out, params, hash, hashed);
            bool verified = false;
            if (error == TError::None) {
                const std::span<const std::uint8_t> data(out.Data() + first, out.Used() - first);
                error = AfterPayload(src, at, start, GetLE32(src.data() + start), data, hashed ? &hash : nullptr,
                                     params.Concatenated, more, verified);
            }
            if (error != TError::None)
                return {out.Used(), error, at, streams, verifiedStreams};
            ++streams;
            verifiedStreams += verified ? 1 : 0;
        }
    } catch (...) {
        return {out.Used(), TError::Memory, 0, streams, verifiedStreams};
    }
    return {out.Used(), TError::None, 0, streams, verifiedStreams};
}

} // namespace

const char* ErrorText(TError error) noexcept
{
    switch (error) {
    case TError::None: return "No error";
    case TError::Generic: return "Lzrw1 : unexpected error !";
    case TError::DstTooSmall: return "Lzrw1 : the destination buffer is too small !";
    case TError::SrcTooLarge: return "Lzrw1 compression : the input stream is too large (2 GB or more) !";
    case TError::NoHeader: return "Lzrw1 decompression : input stream contains no valid header !";
    case TError::Truncated: return "Lzrw1 : Error reading from input stream !";
    case TError::LzrwMismatch: return "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";
    case TError::LzrwDamaged: return "Lzrw1 (decompression LZRW1/KH) : input stream is damaged !";
    case TError::LzhMismatch: return "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";
    case TError::LzhTruncated: return "Lzrw1 (LZH decompression) : input stream is truncated or damaged !";
    case TError::Memory: return "Lzrw1 (de)compression : Failed to get memory for I/O buffers !";
    case TError::Write: return "Lzrw1 : Error writing to output stream !";
    case TError::Parameter: return "Lzrw1 : unknown compression mode !";
    case TError::SizeWrong: return "Lzrw1 compression : the input differs from the size given in advance !";
    case TError::Stage: return "Lzrw1 : the stream was not started, or has failed !";
    case TError::Damage: return "Lzrw1 decompression : the bytes after a stream start no packed stream !";
    case TError::ChecksumWrong: return "Lzrw1 decompression : the checksum does not match, the data is damaged !";
    case TError::ChecksumCut: return "Lzrw1 decompression : the checksum is cut short !";
    case TError::Count: break;
    }
    return "Lzrw1 : unknown error !";
}

int TThreadPolicy::ThreadsFor(TJob job, TCompressMode mode, int level, std::int64_t size, int requested) const noexcept
{
    if (requested <= 1 || size <= BlockSize)
        return 1;
    const std::int64_t from = job == TJob::Pack ? PackFrom : UnpackFrom;
    if (size < from || (job == TJob::Unpack && mode != TCompressMode::Fast))
        return 1;
    if (mode == TCompressMode::Fast) {
        // One thread more for each share of the work. Each thread costs a
        // fixed share of system time (its start and end, the first touch of
        // its buffers, caches filled anew on its core), and each block handed
        // between threads a wake-up and a trip through the caches; with a
        // share this large, what the threads cost beyond one stays within a
        // tenth of the work.
        const std::int64_t share = job == TJob::Pack ? 4 * from : 2 * from;
        const std::int64_t gain = share > 0 ? size / share + 1 : requested;
        return static_cast<int>(std::clamp<std::int64_t>(gain, 1, std::min(requested, MaxThreads)));
    }
    // Good levels above 1 parse on one thread; finders beyond the machine's
    // cores would only take memory. Level 1's finders share the trees by
    // first byte, and in text the space alone starts a fifth of the
    // positions: past about five finders, the one that owns it and the
    // coding set the pace, and each further finder only adds its own pass
    // over the input in CPU time and memory.
    if (level != 1)
        return 1;
    constexpr int GoodFinders = 6;
    const int cores = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    return std::min({requested, cores, GoodFinders});
}

std::size_t PackBound(std::size_t n) noexcept
{
    // Fast: each block of 32768 grows by at most 3 bytes (length field, flag).
    // Good: a code is at most 23 bits, but the adaptive model makes a byte
    // cost more than 9 bits only after others have cost less; half a byte
    // more per byte covers every input packed here, random ones included.
    const std::size_t fast = n + 3 * (n / BlockSize + 1);
    const std::size_t good = n + n / 2 + 16;
    return HeaderSize + std::max(fast, good) + TrailerSize;
}

TCompressMode Advise(std::span<const std::uint8_t> data, std::int32_t threshold) noexcept
{
    if (data.size() < static_cast<std::size_t>(AdviseMinSize))
        return TCompressMode::Good;
    try {
        TLZR lzr;
        TBuffer in, out;
        if (!in.get() || !out.get())
            return TCompressMode::Good;
        const std::int64_t whole = static_cast<std::int64_t>(std::min<std::size_t>(data.size(), MaxContentSize));
        auto sample = [&](int k) {
            const auto at = static_cast<std::size_t>(AdviseSampleAt(whole, k));
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(BlockSize, data.size() - at));
            std::memcpy(in.get(), data.data() + at, n);
            return std::pair<std::int64_t, std::int64_t>(n, lzr.CompressBlock(in.get(), out.get(), n));
        };
        const auto [read1, packed1] = sample(1);
        const auto [read2, packed2] = sample(2);
        const std::int64_t sampled = read1 + read2;
        return FastWins(packed1 + packed2, sampled, threshold) ? TCompressMode::Fast : TCompressMode::Good;
    } catch (...) {
        return TCompressMode::Good;
    }
}

TResult Pack(std::span<const std::uint8_t> src, std::uint8_t* dst, std::size_t cap, const TPackParams& params) noexcept
{
    TOutput out(dst, cap);
    return PackTo(src, out, params);
}

TResult Pack(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& packed, const TPackParams& params) noexcept
{
    TOutput out(packed);
    // Packed text rarely takes more than a quarter of its size.
    out.Expect(HeaderSize + src.size() / 4 + 64);
    const TResult r = PackTo(src, out, params);
    out.Finish();
    return r;
}

TResult Unpack(std::span<const std::uint8_t> src, std::uint8_t* dst, std::size_t cap,
               const TUnpackParams& params) noexcept
{
    TOutput out(dst, cap);
    const std::int64_t size = ContentSize(src);
    if (size >= 0 && static_cast<std::uint64_t>(size) > cap)
        return {0, TError::DstTooSmall};
    TResult r = UnpackTo(src, out, params);
    if (r.Error == TError::LzhMismatch || r.Error == TError::LzrwMismatch) {
        // A later stream that does not fit is the caller's buffer's fault.
        if (out.Failure() == TError::DstTooSmall)
            r.Error = TError::DstTooSmall;
    }
    return r;
}

TResult Unpack(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& data, const TUnpackParams& params) noexcept
{
    TOutput out(data);
    const TResult r = UnpackTo(src, out, params);
    out.Finish();
    return r;
}

std::int64_t ContentSize(std::span<const std::uint8_t> src) noexcept
{
    if (src.size() < HeaderSize || !IsMagic(GetLE32(src.data())))
        return -1;
    const std::uint32_t size = GetLE32(src.data() + 4);
    return size > MaxContentSize ? -1 : static_cast<std::int64_t>(size);
}

TError ReadPayloadEnd(TPayloadTail& tail, std::uint32_t magic, std::uint64_t length, bool join, TPayloadEnd& end)
{
    end = {};
    std::uint8_t bytes[TrailerSize];
    std::uint64_t hash = 0;
    std::size_t got = tail.Read(bytes, 4);
    if (got == 0 && magic == MagicLzh && EndsInTrailer(length, tail.Last()))
        return TError::LzhTruncated;
    if (got == 4 && GetLE32(bytes) == TrailerTag) {
        got += tail.Read(bytes + 4, TrailerSize - 4);
        if (ParseAfterPayload({bytes, got}, hash) != TAfterPayload::Trailer)
            return TError::ChecksumCut;
        std::uint64_t digest = 0;
        if (tail.Digest(digest)) {
            if (digest != hash)
                return TError::ChecksumWrong;
            end.Verified = true;
        }
        end.Trailer = true;
        if (!join)
            return TError::None;
        got = tail.Read(bytes, 4);
    } else if (!join) {
        return TError::None;
    }
    switch (ParseAfterPayload({bytes, got}, hash)) {
    case TAfterPayload::End:
        return TError::None;
    case TAfterPayload::Stream:
        end.More = true;
        end.NextMagic = GetLE32(bytes);
        return TError::None;
    default:
        return TError::Damage;
    }
}

} // namespace zarvo::core
