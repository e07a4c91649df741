// The LZH encoder on several threads, giving the same bytes as one. The 256
// match trees never touch each other: a position goes into the tree of its
// first byte and only ever meets positions with that byte. So each finder
// owns a set of first bytes, chosen so that the sets hold about equal shares
// of the input, and keeps the trees of those bytes over its own copy of the
// window. It replays the single encoder's steps where they touch its trees
// (the window must hold the same bytes at each insertion as the single
// encoder's), searches only the positions it owns, and leaves their matches
// in a list of its own, in order (a shared table would have the finders fight
// over its cache lines); the thread that completes a chunk joins the lists
// into one table by position, which the coder reads in order (read from the
// finders' lists, every symbol would fetch a cache line from another core).
// There are as many finders as threads, and a thread prefers a finder of its
// own but takes whichever finder's next chunk is ready. The caller's thread
// reads and codes the matches in order as the single encoder would (which
// match a pass uses depends on where the previous pass ended, so coding
// stays on one thread), and searches when
// there is nothing to code: the coding then takes no fixed share from any
// finder, and a core that runs slower, or that another program holds up,
// does less of the searching. The input moves through a fixed ring of
// chunks, so memory does not grow with the input.
#pragma once

#include "lzh/lzh_encode.h"
#include "platform/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace zarvo::lzh {

// Chunks in flight: the caller reads one while others are searched and one is
// coded, and a finder needs the chunk behind its own for the look-ahead. More
// of them let the finders run ahead when the caller's thread is held up (on a
// busy machine); their memory, input plus a match table per finder and the
// joined one, stays within ChunkMemory.
inline constexpr int MinChunks = 4;
inline constexpr int MaxChunks = 16;
inline constexpr std::int64_t ChunkMemory = 1536 * 1024;
inline constexpr int DefaultChunkSize = 16384;
// More finders than this only take memory on a machine of a few cores.
inline constexpr int MaxFinders = 16;

// The chunk for Threads threads: DefaultChunkSize up to four, then as much
// again for every four more. Every finder takes each chunk and sleeps once
// per chunk (most finders own little of a text, the one of the space a
// fifth), so with many of them small chunks cost more in wake-ups than the
// search; larger ones keep each finder's share of a chunk about the same.
constexpr int ChunkSizeFor(int Threads) noexcept
{
    return DefaultChunkSize * std::clamp((Threads + 3) / 4, 1, MaxFinders / 4);
}

// The state all threads of one parallel encoding share.
struct ParallelShare {
    ParallelShare(int ChunkSize, int Finders)
        : chunkSize(ChunkSize),
          chunks(std::clamp<std::int64_t>(ChunkMemory / (ChunkSize * (5 + 4 * std::int64_t{Finders})), MinChunks,
                                          MaxChunks)),
          in(static_cast<std::size_t>(chunkSize * chunks)), joined(new std::uint32_t[in.size()]),
          joinedChunk(static_cast<std::size_t>(chunks), -1)
    {
        for (int f = 0; f < Finders; ++f) match.emplace_back(new std::uint32_t[in.size()]);
        next.assign(static_cast<std::size_t>(Finders), 0);
        busy.assign(static_cast<std::size_t>(Finders), false);
    }

    const std::int64_t chunkSize;
    const std::int64_t chunks;
    std::vector<std::uint8_t> in;      // chunk k at (k % chunks) * chunkSize
    // Per finder, the match of each position it owns in a chunk, as
    // FindString packs it, in the order of the positions from the chunk's
    // place in the ring on.
    std::vector<std::unique_ptr<std::uint32_t[]>> match;
    std::uint8_t owner[256] = {};      // the finder that owns each first byte
    // Every position's match at its place in the ring, once its chunk is
    // joined; per ring place of a chunk, the chunk joined there (-1 for none).
    std::unique_ptr<std::uint32_t[]> joined;
    std::vector<std::int64_t> joinedChunk;

    // Each wake-up goes to a thread that has work for it: a broadcast on
    // every finished chunk would wake all threads to find one finder, which
    // with many threads costs more system time than the search saves.
    std::mutex lock;
    std::condition_variable workers; // waiting workers: a finder can be searched
    std::condition_variable caller;  // the caller's thread: coding or searching
    int idle = 0;             // workers waiting
    bool callerWaits = false; // the caller waits for chunk coding
    std::int64_t coding = 0;  // the chunk the caller codes next
    std::int64_t avail = 0;   // bytes read so far
    bool ended = false;       // avail is the input's length
    bool stop = false;        // the caller gave up: workers leave at once
    std::vector<std::int64_t> next; // per finder, the chunk it searches next
    std::vector<bool> busy;         // per finder, a thread is searching with it

    // Whether chunk k can be searched: it and the one behind it are read,
    // or the input ended.
    bool Searchable(std::int64_t k) const noexcept
    {
        return k * chunkSize < avail && (ended || avail >= (k + 2) * chunkSize);
    }
    // A finder whose next chunk can be searched, or -1: the thread's own
    // finder `from` when it can, so that threads keep to their finders and
    // so to their caches, else the one furthest behind. The lock must be
    // held.
    int Pick(int from) const noexcept
    {
        const int n = static_cast<int>(next.size());
        const auto own = static_cast<std::size_t>(from % n);
        if (!busy[own] && Searchable(next[own])) return from % n;
        int best = -1;
        for (int i = 0; i < n; ++i) {
            const int f = (from + i) % n;
            const auto u = static_cast<std::size_t>(f);
            if (!busy[u] && Searchable(next[u]) && (best < 0 || next[u] < next[static_cast<std::size_t>(best)]))
                best = f;
        }
        return best;
    }
    // Marks finder f busy and returns the chunk it searches next. The lock
    // must be held.
    std::int64_t Take(int f) noexcept
    {
        busy[static_cast<std::size_t>(f)] = true;
        return next[static_cast<std::size_t>(f)];
    }
    // Whether every finder has searched chunk k. The lock must be held.
    bool Searched(std::int64_t k) const noexcept
    {
        for (const std::int64_t n : next)
            if (n <= k) return false;
        return true;
    }
    // After a thread took a finder: when another can be searched too, one
    // more thread is woken for it, a worker if one waits. The lock must be
    // held.
    void PassOn(int from) noexcept
    {
        if (Pick(from) < 0) return;
        if (idle > 0)
            workers.notify_one();
        else if (callerWaits)
            caller.notify_one();
    }
    // Whether chunk k is joined and so can be coded. The lock must be held.
    bool Joined(std::int64_t k) const noexcept { return joinedChunk[static_cast<std::size_t>(k % chunks)] == k; }
    // Finder f has searched the chunk it took; when every finder now has, the
    // calling thread joins it. Called and left with the lock held.
    void Release(int f, std::unique_lock<std::mutex>& guard) noexcept
    {
        const std::int64_t k = next[static_cast<std::size_t>(f)]++;
        busy[static_cast<std::size_t>(f)] = false;
        if (!Searched(k)) return;
        const std::int64_t n = std::min(chunkSize, avail - k * chunkSize);
        guard.unlock();
        Join(k, n);
        guard.lock();
        joinedChunk[static_cast<std::size_t>(k % chunks)] = k;
        if (callerWaits && coding == k) caller.notify_one();
    }
    // Joins the finders' lists of chunk k, n bytes long.
    void Join(std::int64_t k, std::int64_t n) noexcept;
    // Wakes every thread, for new input or the end.
    void WakeAll() noexcept
    {
        workers.notify_all();
        caller.notify_all();
    }

    std::size_t Offset(std::int64_t a) const noexcept
    {
        return static_cast<std::size_t>(a % (chunkSize * chunks));
    }
};

// One finder: the trees of the first bytes it owns, over its own window.
//
// Its window is a ring twice the encoder's, with positions kept modulo its
// size in the trees: a block's bytes can then go in at once, before any of
// its positions, without overwriting bytes that a walk still reads. It
// replays the encoder's insertions and removals where they touch its own
// trees, in the encoder's order, and searches the positions it inserts.
class ShareFinder {
public:
    static constexpr int Ring = 2 * WindowSize;
    // Positions searched between fills of the ring.
    static constexpr int Block = 2048;
    // Shorter inputs are packed by the plain encoder: the encoder's window
    // holds bytes that no input set near the end of an input this short,
    // which the ring does not reproduce.
    static constexpr std::int64_t MinInput = 2 * WindowSize;

    ShareFinder(ParallelShare& Share, int Index)
        : share(Share), index(Index), tables(new std::int16_t[Tree::BlockEntries]()), tree(tables.get())
    {
        tree.ResetTree();
        // The window before the input holds spaces, as the encoder's does.
        std::uint8_t* const ring = tree.Window();
        std::memset(ring, ' ', FirstCodePos);
        std::memcpy(ring + Ring, ring, Mirror);
    }

    // Searches chunk k, whose successor has been read unless the input
    // ended; avail is the number of bytes read by then.
    void Search(std::int64_t k, std::int64_t avail) noexcept;

    // Takes the first bytes that the share gives this finder.
    void TakeBytes() noexcept
    {
        for (int b = 0; b < 256; ++b) owned[b] = share.owner[b] == index;
    }


private:
    // The tree's tables and the ring in one block, a whole number of cache
    // lines apart (the right links hold the roots too); the ring is the
    // tree's window.
    static constexpr std::ptrdiff_t Stride = (Ring + 1 + 256 + 31) / 32 * 32;
    using Tree = BasicMatchTree<Ring, Stride>;
    static constexpr int RingMask = Ring - 1;
    // Bytes mirrored behind the ring, so that a string read from near its
    // end runs on without wrapping.
    static constexpr int Mirror = 64;
    static_assert(Ring + Mirror + 1 <= 2 * Stride);
    // A position leaves the window 4037 steps after it went in: the
    // encoder removes the oldest position just before it inserts the next.
    static constexpr int Lifetime = WindowSize - MaxMatch + 1;

    static int RingPos(std::int64_t p) noexcept { return static_cast<int>((p + FirstCodePos) & RingMask); }

    // Copies the input up to byte upTo (not included) into the ring.
    void Fill(std::int64_t upTo) noexcept;
    // The input has ended at byte avail: the encoder's window stops
    // changing, so a byte past the end reads as the one a window's length
    // before it.
    void End(std::int64_t avail) noexcept;

    ParallelShare& share;
    const int index;
    std::unique_ptr<std::int16_t[]> tables; // the tree's tables and the ring
    Tree tree;
    std::uint8_t owned[256] = {};
    // Our positions in the trees, oldest first (at most the window's 4096):
    // each leaves Lifetime steps after it went in. Removing only these
    // spares a finder the removals of the positions other finders own.
    static constexpr std::int64_t QueueMask = Ring - 1;
    std::unique_ptr<std::int32_t[]> queue{new std::int32_t[Ring]};
    std::int64_t head = 0, tail = 0;
    std::int32_t own[Block]; // our positions of the block being searched
    // Those of ours that leave between two searched side by side but must
    // wait for the first one's walk (at most the block's length).
    std::int16_t lateOnes[Block];

    void Push(std::int64_t p) noexcept { queue[(tail++) & QueueMask] = static_cast<std::int32_t>(p); }
    std::int64_t Oldest() const noexcept { return queue[head & QueueMask]; }
    std::int64_t filled = 0; // input bytes in the ring so far
    bool ended = false;
};

// Shares the 256 first bytes among Finders by how often they occur in
// sample, largest first to the finder with the fewest so far.
void ShareOutBytes(const std::uint8_t* sample, std::size_t n, int Finders, std::uint8_t* owner);

// A worker's whole part: searches with whichever finder is ready until the
// input is searched or the caller stops. Thread numbers the worker.
void SearchShared(ParallelShare& share, std::vector<std::unique_ptr<ShareFinder>>& finder, int Thread) noexcept;

// The parallel encoder proper, for inputs of at least MinInput bytes.
template <class Source, class Sink>
void EncodeShared(TLZH& codec, Source& in, Sink& out, std::int32_t& Count, int Threads, int ChunkSize)
{
    int threads = std::clamp(Threads, 1, MaxFinders);
    const int finders = threads;
    std::int64_t total = 0;
    {
        Run run(codec);
        HuffModel model(run);
        BitWriter<Sink> bits(out, run);
        model.ResetModel();

        std::unique_ptr<ParallelShare> shared;
        std::vector<std::unique_ptr<ShareFinder>> finder;
        try {
            shared = std::make_unique<ParallelShare>(ChunkSize, finders);
            for (int f = 0; f < finders; ++f) finder.push_back(std::make_unique<ShareFinder>(*shared, f));
        } catch (const std::bad_alloc&) {
            throw ElzhException("LZH : Cannot get memory for dictionary tables");
        }
        ParallelShare& share = *shared;
        // A machine that cannot start more threads packs on this one alone.
        std::unique_ptr<TWorkerPool> pool;
        try {
            pool = std::make_unique<TWorkerPool>(threads - 1);
        } catch (const std::system_error&) {
            threads = 1;
            pool = std::make_unique<TWorkerPool>(0);
        }
        // However the coding ends, the workers stop before the pool waits
        // for them.
        struct StopOnExit {
            ParallelShare& share;
            ~StopOnExit()
            {
                std::lock_guard guard(share.lock);
                share.stop = true;
                share.WakeAll();
            }
        } stopOnExit{share};

        const std::int64_t C = share.chunkSize;
        // Reads chunk k into its slot; the caller's thread alone reads.
        auto read = [&](std::int64_t k) {
            const auto n = static_cast<std::int64_t>(
                TakeBytes(in, share.in.data() + share.Offset(k * C), static_cast<std::size_t>(C)));
            std::lock_guard guard(share.lock);
            share.avail += n;
            share.ended = n < C;
            if (share.idle > 0 || share.ended) share.workers.notify_all();
        };
        std::int64_t readChunks = 0;
        while (readChunks < share.chunks && !share.ended) read(readChunks++);
        ShareOutBytes(share.in.data(), static_cast<std::size_t>(share.avail), finders, share.owner);
        for (int f = 0; f < finders; ++f) finder[static_cast<std::size_t>(f)]->TakeBytes();
        for (int t = 1; t < threads; ++t)
            pool->Submit([&share, &finder, t](int) { SearchShared(share, finder, t); });

        std::int64_t a = 0; // the coding position
        std::int16_t matchLen = 0, matchDist = 0;
        // Codes chunk k, whose matches are all found. What the loop reads is
        // taken into locals first: the sink's byte stores could alias it all,
        // and the chunk's positions lie at one distance from their slots in
        // the ring, so no position is reduced modulo the ring.
        auto code = [&](std::int64_t k) {
            const std::int64_t avail = share.avail;
            const bool ended = share.ended;
            const std::int64_t end = std::min((k + 1) * C, avail);
            const std::uint8_t* const ring = share.in.data();
            const std::uint32_t* const matches = share.joined.get();
            const std::int64_t shift = static_cast<std::int64_t>(share.Offset(k * C)) - k * C;
            std::int64_t at = a;
            std::int64_t len = matchLen;
            std::int16_t dist = matchDist;
            while (at < end) {
                const auto slot = static_cast<std::size_t>(at + shift);
                const std::uint8_t first = ring[slot];
                const std::uint32_t best = matches[slot];
                len = best >> 12;
                if (ended && len > avail - at) len = avail - at;
                if (len <= 2) {
                    len = 1;
                    WriteSymbol(model, bits, first);
                } else {
                    dist = static_cast<std::int16_t>(WindowMask - (best & WindowMask));
                    WriteSymbol(model, bits, static_cast<int>(len) + 253);
                    WriteDistance(bits, dist);
                }
                at += len;
            }
            a = at;
            matchLen = static_cast<std::int16_t>(len);
            matchDist = dist;
        };
        // Coding comes first: the chunks wait in the ring until they are
        // coded. With nothing to code, this thread searches like a worker.
        std::int64_t coded = 0;
        while (coded * C < share.avail) {
            int f = -1;
            std::int64_t k = 0;
            {
                std::unique_lock guard(share.lock);
                share.coding = coded;
                share.callerWaits = true;
                share.caller.wait(guard, [&] {
                    const bool codable = share.Joined(coded);
                    f = codable ? -1 : share.Pick(0);
                    return codable || f >= 0;
                });
                share.callerWaits = false;
                if (f >= 0) {
                    k = share.Take(f);
                    share.PassOn(0);
                }
            }
            if (f < 0) {
                code(coded++);
                // Its slot takes the next chunk.
                if (!share.ended) read(readChunks++);
                continue;
            }
            finder[static_cast<std::size_t>(f)]->Search(k, share.avail);
            std::unique_lock guard(share.lock);
            share.Release(f, guard);
        }
        bits.FlushBits();
        total = share.avail;
        run.SourceCount() = static_cast<std::int32_t>(total);
        run.MatchLen() = matchLen;
        run.MatchDist() = matchDist;
    }
    Count = static_cast<std::int32_t>(total);
}

// Bytes read ahead, then the rest of the source.
template <class Source> struct PrefixedSource {
    const std::uint8_t* p;
    const std::uint8_t* end;
    Source& rest;
    bool Get(std::uint8_t& b)
    {
        if (p == end) return rest.Get(b);
        b = *p++;
        return true;
    }
    std::size_t Take(std::uint8_t* to, std::size_t n)
    {
        const std::size_t k = std::min(n, static_cast<std::size_t>(end - p));
        std::memcpy(to, p, k);
        p += k;
        return k + (k < n ? TakeBytes(rest, to + k, n - k) : 0);
    }
};

// Encode on Threads threads (the caller's among them), with the same result.
// ChunkSize (at least 64; 0 for ChunkSizeFor(Threads)) sets the unit in which
// threads hand work on. Short inputs are encoded on the caller's thread alone.
template <class Source, class Sink>
void EncodeParallel(TLZH& codec, Source& in, Sink& out, std::int32_t& Count, int Threads,
                    int ChunkSize = 0)
{
    std::uint8_t head[ShareFinder::MinInput];
    const std::size_t n = TakeBytes(in, head, sizeof head);
    PrefixedSource<Source> source{head, head + n, in};
    if (n < sizeof head)
        Encode(codec, source, out, Count);
    else
        EncodeShared(codec, source, out, Count, Threads, ChunkSize > 0 ? ChunkSize : ChunkSizeFor(Threads));
}

} // namespace zarvo::lzh
