// The LZH encoder on several threads, giving the same bytes as one. The 256
// match trees never touch each other: a position goes into the tree of its
// first byte and only ever meets positions with that byte. So each finder
// thread owns a set of first bytes, chosen so that the sets hold about equal
// shares of the input, and keeps the trees of those bytes over its own copy
// of the window. It replays the single encoder's steps where they touch its
// trees (the window must hold the same bytes at each insertion as the single
// encoder's), searches only the positions it owns, and leaves their matches
// in a table of its own (a shared one would have the finders fight over its
// cache lines). The caller's thread reads, searches its own share, and codes
// the matches in order as the single encoder would: which match a pass uses
// depends on where the previous pass ended, so coding stays on one thread.
// The input moves through a fixed ring of chunks, so memory does not grow
// with the input.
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
// busy machine); their memory, input plus a match table per finder, stays
// within ChunkMemory.
inline constexpr int MinChunks = 4;
inline constexpr int MaxChunks = 16;
inline constexpr std::int64_t ChunkMemory = 1536 * 1024;
inline constexpr int DefaultChunkSize = 16384;
// More finders than this only take memory on a machine of a few cores.
inline constexpr int MaxFinders = 16;

// The state all threads of one parallel encoding share.
struct ParallelShare {
    ParallelShare(int ChunkSize, int Finders)
        : chunkSize(ChunkSize),
          chunks(std::clamp<std::int64_t>(ChunkMemory / (ChunkSize * (1 + 4 * std::int64_t{Finders})), MinChunks,
                                          MaxChunks)),
          in(static_cast<std::size_t>(chunkSize * chunks))
    {
        for (int f = 0; f < Finders; ++f) match.emplace_back(new std::uint32_t[in.size()]);
        finished.assign(static_cast<std::size_t>(Finders), 0);
    }

    const std::int64_t chunkSize;
    const std::int64_t chunks;
    std::vector<std::uint8_t> in;      // chunk k at (k % chunks) * chunkSize
    // Per finder, the match of each position it owns, as FindString packs
    // it, at the position's place in the chunk ring.
    std::vector<std::unique_ptr<std::uint32_t[]>> match;
    std::uint8_t owner[256] = {};      // the finder that owns each first byte

    std::mutex lock;
    std::condition_variable changed;
    std::int64_t avail = 0;   // bytes read so far
    bool ended = false;       // avail is the input's length
    bool stop = false;        // the caller gave up: finders leave at once
    std::vector<std::int64_t> finished; // chunks each finder has searched

    std::size_t Offset(std::int64_t a) const noexcept
    {
        return static_cast<std::size_t>(a % (chunkSize * chunks));
    }
};

// One finder: the trees of the first bytes it owns, over its own window.
class ShareFinder {
public:
    ShareFinder(ParallelShare& Share, int Index)
        : share(Share), index(Index),
          // Cleared, as the single encoder's tables are: bytes of the window
          // that no input has set yet read as 0 in both.
          window(new std::uint8_t[WindowBytes]()), left(new std::int16_t[WindowSize + 1]()),
          parent(new std::int16_t[WindowSize + 1]()), right(new std::int16_t[FirstRoot + 256]()),
          tree(window.get(), left.get(), parent.get(), right.get())
    {
        tree.ResetTree();
        std::memset(window.get(), ' ', FirstCodePos);
    }

    // Searches chunk k, whose successor has been read unless the input
    // ended; avail is the number of bytes read by then.
    //
    // The finder replays the single encoder's steps, but only where they
    // touch its own trees: before it inserts a position, the positions that
    // have left the window by then leave its trees (those it inserted, in
    // order, 4037 steps after their insertion), and the window takes in the
    // bytes up to 59 ahead. Bytes and removals of other finders' positions
    // change nothing here, so they are skipped wholesale, with no branch per
    // position.
    void Search(std::int64_t k, std::int64_t avail) noexcept;

    // Takes the first bytes that the share gives this finder.
    void TakeBytes() noexcept
    {
        for (int b = 0; b < 256; ++b) owned[b] = share.owner[b] == index;
    }

    // A worker's whole part: every chunk in turn, as they are read.
    void Loop() noexcept;

private:
    ParallelShare& share;
    const int index;
    std::unique_ptr<std::uint8_t[]> window;
    std::unique_ptr<std::int16_t[]> left;
    std::unique_ptr<std::int16_t[]> parent;
    std::unique_ptr<std::int16_t[]> right;
    // A position leaves the window 4037 steps after it was inserted: the
    // single encoder removes the oldest position just before it inserts.
    static constexpr std::int64_t Lifetime = WindowSize - MaxMatch + 1;

    // Brings the trees and the window to the moment just before position p
    // is inserted.
    ZARVO_LZH_INLINE void StepTo(MatchTree& t, std::int64_t p, std::int64_t avail) noexcept
    {
        while (head != tail && Due(insertedPos[head & Ring], p)) {
            t.RemoveString(static_cast<int>((FirstCodePos + insertedPos[head & Ring]) & WindowMask));
            ++head;
        }
        const std::int64_t upTo = std::min(p + MaxMatch, avail);
        std::uint8_t* const w = window.get();
        while (filled < upTo) {
            if (filled == fillEnd) {
                // The next chunk: a division per chunk, not per byte.
                fillFrom = share.in.data() + share.Offset(filled);
                fillEnd = (filled / share.chunkSize + 1) * share.chunkSize;
            }
            const std::int64_t stop = std::min(upTo, fillEnd);
            const std::uint8_t* src = fillFrom;
            for (; filled < stop; ++filled) {
                const int s = static_cast<int>((FirstCodePos + filled) & WindowMask);
                const std::uint8_t b = *src++;
                w[s] = b;
                if (s < MaxMatch - 1) w[s + WindowSize] = b;
            }
            fillFrom = src;
        }
    }

    // True when a position of the tree of byte b leaves before p is inserted
    // (beyond those StepTo has already removed).
    bool LeavesFrom(std::int64_t p, std::uint8_t b) const noexcept
    {
        for (std::int64_t i = head; i != tail && Due(insertedPos[i & Ring], p); ++i)
            if (insertedFirst[i & Ring] == b) return true;
        return false;
    }

    // Whether the position stored as e has left the window when p is
    // inserted. Positions are kept in 32 bits: the live ones lie within a
    // window of each other, so their differences never wrap.
    static bool Due(std::uint32_t e, std::int64_t p) noexcept
    {
        return static_cast<std::uint32_t>(static_cast<std::uint32_t>(p) - e) >= Lifetime;
    }

    void Push(std::int64_t pos, std::uint8_t first) noexcept
    {
        insertedPos[tail & Ring] = static_cast<std::uint32_t>(pos);
        insertedFirst[tail & Ring] = first;
        ++tail;
    }

    MatchTree tree;
    std::uint8_t owned[256];
    std::int64_t filled = 0; // input bytes stored in the window so far
    std::int64_t fillEnd = 0; // where the chunk that fillFrom points into ends
    const std::uint8_t* fillFrom = nullptr;
    // The positions in our trees, oldest first (at most the window's 4096),
    // with their first bytes.
    static constexpr std::int64_t Ring = WindowSize - 1;
    std::uint32_t insertedPos[WindowSize];
    std::uint8_t insertedFirst[WindowSize];
    std::int64_t head = 0, tail = 0;
    static constexpr std::int32_t ListSize = 512;
    std::int32_t list[ListSize]; // our positions of the block being searched
};

// Shares the 256 first bytes among Finders by how often they occur in
// sample, largest first to the finder furthest below its target. Finder 0
// runs on the caller's thread, which also codes, so it takes less.
void ShareOutBytes(const std::uint8_t* sample, std::size_t n, int Finders, std::uint8_t* owner);

// Encode on Threads threads (the caller's among them), with the same result.
// ChunkSize (at least 64) sets the unit in which threads hand work on.
template <class Source, class Sink>
void EncodeParallel(TLZH& codec, Source& in, Sink& out, std::int32_t& Count, int Threads,
                    int ChunkSize = DefaultChunkSize)
{
    int finders = std::clamp(Threads, 1, MaxFinders);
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
            pool = std::make_unique<TWorkerPool>(finders - 1);
        } catch (const std::system_error&) {
            finders = 1;
            pool = std::make_unique<TWorkerPool>(0);
        }
        // However the coding ends, the workers stop before the pool waits
        // for them.
        struct StopOnExit {
            ParallelShare& share;
            ~StopOnExit()
            {
                {
                    std::lock_guard guard(share.lock);
                    share.stop = true;
                }
                share.changed.notify_all();
            }
        } stopOnExit{share};

        const std::int64_t C = share.chunkSize;
        // Reads chunk k into its slot; the caller's thread alone reads.
        auto read = [&](std::int64_t k) {
            std::uint8_t* p = share.in.data() + share.Offset(k * C);
            std::int64_t n = 0;
            while (n < C && in.Get(p[n])) ++n;
            {
                std::lock_guard guard(share.lock);
                share.avail += n;
                share.ended = n < C;
            }
            share.changed.notify_all();
        };
        std::int64_t readChunks = 0;
        while (readChunks < share.chunks && !share.ended) read(readChunks++);
        ShareOutBytes(share.in.data(), static_cast<std::size_t>(share.avail), finders, share.owner);
        for (int f = 0; f < finders; ++f) finder[static_cast<std::size_t>(f)]->TakeBytes();
        for (int f = 1; f < finders; ++f)
            pool->Submit([&finder, f](int) { finder[static_cast<std::size_t>(f)]->Loop(); });

        std::int64_t a = 0; // the coding position
        std::int16_t matchLen = 0, matchDist = 0;
        // Codes chunk k, whose matches are all found.
        auto code = [&](std::int64_t k) {
            const std::int64_t end = std::min((k + 1) * C, share.avail);
            while (a < end) {
                const std::size_t at = share.Offset(a);
                const std::uint8_t first = share.in[at];
                const std::uint32_t best = share.match[share.owner[first]][at];
                std::int64_t len = best >> 12;
                if (share.ended && len > share.avail - a) len = share.avail - a;
                if (len <= 2) {
                    len = 1;
                    WriteSymbol(model, bits, first);
                } else {
                    matchDist = static_cast<std::int16_t>(WindowMask - (best & WindowMask));
                    WriteSymbol(model, bits, static_cast<int>(len) + 253);
                    WriteDistance(bits, matchDist);
                }
                matchLen = static_cast<std::int16_t>(len);
                a += len;
            }
        };
        auto othersDone = [&](std::int64_t k) {
            for (int f = 1; f < finders; ++f)
                if (share.finished[static_cast<std::size_t>(f)] <= k) return false;
            return true;
        };
        if (share.avail == 0) {
            // An empty input: one literal, the byte the cleared window holds
            // at the first coding position.
            WriteSymbol(model, bits, 0);
        }
        // Coding comes first; while the other finders have not finished the
        // next chunk to code, this thread searches its own share ahead, so
        // that neither side waits for the other on every chunk.
        std::int64_t coded = 0, searched = 0;
        while (coded * C < share.avail) {
            bool ready = searched > coded;
            if (ready) {
                std::lock_guard guard(share.lock);
                ready = othersDone(coded);
            }
            if (ready) {
                code(coded++);
                // Its slot takes the next chunk.
                if (!share.ended) read(readChunks++);
            } else if (searched * C < share.avail && (share.ended || share.avail >= (searched + 2) * C)) {
                finder[0]->Search(searched++, share.avail);
            } else {
                std::unique_lock guard(share.lock);
                share.changed.wait(guard, [&] { return othersDone(coded); });
            }
        }
        bits.FlushBits();
        total = share.avail;
        run.SourceCount() = static_cast<std::int32_t>(total);
        run.MatchLen() = matchLen;
        run.MatchDist() = matchDist;
    }
    Count = static_cast<std::int32_t>(total);
}

} // namespace zarvo::lzh
