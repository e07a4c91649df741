// The LZH encoder on several threads, giving the same bytes as one. The 256
// match trees never touch each other: a position goes into the tree of its
// first byte and only ever meets positions with that byte. So each finder
// thread owns a set of first bytes, chosen so that the sets hold about equal
// shares of the input, and keeps the trees of its bytes over its own copy of
// the window; it walks every position in order (the window must hold the
// same bytes at each step as the single encoder's), but searches only the
// positions it owns, and leaves each one's match in a table the finders
// share. The caller's thread reads, finds the matches of its own share, and
// then codes the matches in order, as the single encoder would: which match
// a pass uses depends on where the previous pass ended, so coding stays on
// one thread. The input moves through a fixed ring of chunks, so memory does
// not grow with the input.
#pragma once

#include "lzh/lzh_encode.h"
#include "platform/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo::lzh {

// Chunks in flight: the caller reads one while others are searched and one is
// coded. A finder needs the chunk behind its own for the look-ahead.
inline constexpr int ParallelChunks = 4;
inline constexpr int DefaultChunkSize = 32768;
// More finders than this only take memory on a machine of a few cores.
inline constexpr int MaxFinders = 16;

// The state all threads of one parallel encoding share.
struct ParallelShare {
    explicit ParallelShare(int ChunkSize)
        : chunkSize(ChunkSize), in(static_cast<std::size_t>(ChunkSize) * ParallelChunks),
          match(static_cast<std::size_t>(ChunkSize) * ParallelChunks)
    {
    }

    const std::int64_t chunkSize;
    std::vector<std::uint8_t> in;      // chunk k at (k % ParallelChunks) * chunkSize
    std::vector<std::uint32_t> match;  // each position's match as FindString packs it
    std::uint8_t owner[256] = {};      // the finder that owns each first byte

    std::mutex lock;
    std::condition_variable changed;
    std::int64_t avail = 0;   // bytes read so far
    bool ended = false;       // avail is the input's length
    bool stop = false;        // the caller gave up: finders leave at once
    std::vector<std::int64_t> finished; // chunks each finder has searched

    std::size_t Offset(std::int64_t a) const noexcept
    {
        return static_cast<std::size_t>(a % (chunkSize * ParallelChunks));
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
    void Search(std::int64_t k, std::int64_t avail) noexcept
    {
        std::uint8_t* const w = window.get();
        const std::uint8_t* const in = share.in.data();
        std::uint32_t* const match = share.match.data();
        const std::int64_t begin = k * share.chunkSize;
        const std::int64_t end = std::min(begin + share.chunkSize, avail);
        std::int64_t a = begin;
        if (a == 0 && a < end) {
            // The look-ahead, then the spaces before the first position.
            for (int i = 0; i < MaxMatch && i < avail; ++i) w[FirstCodePos + i] = in[i];
            if (share.owner[' '] == index)
                for (int i = 1; i <= MaxMatch; ++i) tree.FindString(FirstCodePos - i);
            if (share.owner[w[FirstCodePos]] == index) match[0] = tree.FindString(FirstCodePos);
            ++a;
        }
        for (; a < end; ++a) {
            // As the single encoder steps: the oldest position leaves, the
            // byte 59 ahead comes in, then the position is inserted.
            const int s = static_cast<int>((FirstCodePos + a + MaxMatch - 1) & WindowMask);
            tree.RemoveString(s);
            if (a + MaxMatch - 1 < avail) {
                const std::uint8_t b = in[share.Offset(a + MaxMatch - 1)];
                w[s] = b;
                if (s < MaxMatch - 1) w[s + WindowSize] = b;
            }
            const int r = static_cast<int>((FirstCodePos + a) & WindowMask);
            if (share.owner[w[r]] == index) match[share.Offset(a)] = tree.FindString(r);
        }
    }

    // A worker's whole part: every chunk in turn, as they are read.
    void Loop() noexcept
    {
        for (std::int64_t k = 0;; ++k) {
            std::int64_t avail;
            {
                std::unique_lock guard(share.lock);
                share.changed.wait(guard, [&] {
                    return share.stop || share.ended || share.avail >= (k + 2) * share.chunkSize;
                });
                if (share.stop || k * share.chunkSize >= share.avail) return;
                avail = share.avail;
            }
            Search(k, avail);
            {
                std::lock_guard guard(share.lock);
                share.finished[static_cast<std::size_t>(index)] = k + 1;
            }
            share.changed.notify_all();
        }
    }

private:
    ParallelShare& share;
    const int index;
    std::unique_ptr<std::uint8_t[]> window;
    std::unique_ptr<std::int16_t[]> left;
    std::unique_ptr<std::int16_t[]> parent;
    std::unique_ptr<std::int16_t[]> right;
    MatchTree tree;
};

// Shares the 256 first bytes among Finders by how often they occur in
// sample, largest first to the finder furthest below its target. Finder 0
// runs on the caller's thread, which also codes, so it takes less.
inline void ShareOutBytes(const std::uint8_t* sample, std::size_t n, int Finders, std::uint8_t* owner)
{
    std::int64_t count[256] = {};
    for (std::size_t i = 0; i < n; ++i) ++count[sample[i]];
    int order[256];
    for (int b = 0; b < 256; ++b) order[b] = b;
    std::stable_sort(order, order + 256, [&](int x, int y) { return count[x] > count[y]; });
    // Coding costs about a fifth of finding; the caller's thread does both.
    constexpr double CodingShare = 0.2;
    std::vector<double> room(static_cast<std::size_t>(Finders));
    const double each = (1.0 + CodingShare) / Finders;
    for (int f = 0; f < Finders; ++f) room[static_cast<std::size_t>(f)] = each * static_cast<double>(n + 1);
    room[0] -= CodingShare * static_cast<double>(n + 1);
    for (int b : order) {
        const auto f = static_cast<std::size_t>(std::max_element(room.begin(), room.end()) - room.begin());
        owner[b] = static_cast<std::uint8_t>(f);
        room[f] -= static_cast<double>(count[b]);
    }
}

// Encode on Threads threads (the caller's among them), with the same result.
// ChunkSize (at least 64) sets the unit in which threads hand work on.
template <class Source, class Sink>
void EncodeParallel(TLZH& codec, Source& in, Sink& out, std::int32_t& Count, int Threads,
                    int ChunkSize = DefaultChunkSize)
{
    const int finders = std::clamp(Threads, 1, MaxFinders);
    std::int64_t total = 0;
    {
        Run run(codec);
        HuffModel model(run);
        BitWriter<Sink> bits(out, run);
        model.ResetModel();

        ParallelShare share(ChunkSize);
        share.finished.assign(static_cast<std::size_t>(finders), 0);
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
        while (readChunks < ParallelChunks && !share.ended) read(readChunks++);
        ShareOutBytes(share.in.data(), static_cast<std::size_t>(share.avail), finders, share.owner);

        std::vector<std::unique_ptr<ShareFinder>> finder;
        for (int f = 0; f < finders; ++f) finder.push_back(std::make_unique<ShareFinder>(share, f));
        TWorkerPool pool(finders - 1);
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
        for (int f = 1; f < finders; ++f) pool.Submit([&finder, f](int) { finder[static_cast<std::size_t>(f)]->Loop(); });

        std::int64_t a = 0; // the coding position
        std::int16_t matchLen = 0, matchDist = 0;
        for (std::int64_t k = 0; k * C < share.avail || (k == 0 && share.avail == 0); ++k) {
            if (share.avail == 0) {
                // An empty input: one literal, the byte the cleared window
                // holds at the first coding position.
                WriteSymbol(model, bits, 0);
                break;
            }
            finder[0]->Search(k, share.avail);
            {
                std::unique_lock guard(share.lock);
                share.changed.wait(guard, [&] {
                    for (int f = 1; f < finders; ++f)
                        if (share.finished[static_cast<std::size_t>(f)] <= k) return false;
                    return true;
                });
            }
            const std::int64_t end = std::min((k + 1) * C, share.avail);
            while (a < end) {
                const std::uint32_t best = share.match[share.Offset(a)];
                std::int64_t len = best >> 12;
                if (share.ended && len > share.avail - a) len = share.avail - a;
                if (len <= 2) {
                    len = 1;
                    WriteSymbol(model, bits, share.in[share.Offset(a)]);
                } else {
                    matchDist = static_cast<std::int16_t>(WindowMask - (best & WindowMask));
                    WriteSymbol(model, bits, static_cast<int>(len) + 253);
                    WriteDistance(bits, matchDist);
                }
                matchLen = static_cast<std::int16_t>(len);
                a += len;
            }
            // Chunk k is coded: its slot takes the next chunk.
            if (!share.ended) read(readChunks++);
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
