#include "lzh/lzh_parallel.h"

#include <algorithm>
#include <cstring>

namespace zarvo::lzh {

void ShareFinder::Fill(std::int64_t upTo) noexcept
{
    std::uint8_t* const r = tree.Window();
    while (filled < upTo) {
        // A stretch within one chunk of the share and one lap of the ring.
        const std::uint8_t* from = share.in.data() + share.Offset(filled);
        const int at = RingPos(filled);
        const std::int64_t n = std::min({upTo - filled, share.chunkSize - filled % share.chunkSize,
                                         std::int64_t{Ring - at}});
        std::memcpy(r + at, from, static_cast<std::size_t>(n));
        if (at < Mirror) std::memcpy(r + Ring + at, from, static_cast<std::size_t>(std::min<std::int64_t>(n, Mirror - at)));
        filled += n;
    }
}

void ShareFinder::End(std::int64_t avail) noexcept
{
    std::uint8_t* const r = tree.Window();
    for (int i = 0; i < MaxMatch; ++i) {
        const int at = RingPos(avail + i);
        const std::uint8_t b = r[(at - WindowSize) & RingMask];
        r[at] = b;
        if (at < Mirror) r[Ring + at] = b;
    }
    ended = true;
}

void ShareFinder::Search(std::int64_t k, std::int64_t avail) noexcept
{
    Tree t = tree; // in registers for the loop
    const std::uint8_t* const r = t.Window(); // the ring, from the same base as the links
    const std::int64_t begin = k * share.chunkSize;
    const std::int64_t end = std::min(begin + share.chunkSize, avail);
    if (begin >= end) return;
    // Our matches, in the order of our positions.
    std::uint32_t* found = share.match[static_cast<std::size_t>(index)].get() + share.Offset(begin);
    if (begin == 0) {
        // The spaces before the input, nearest first, as the encoder puts
        // them in; their strings run into the input's first bytes.
        Fill(std::min<std::int64_t>(MaxMatch, avail));
        if (owned[static_cast<std::uint8_t>(' ')]) {
            for (int i = 1; i <= MaxMatch; ++i) t.PlaceString(FirstCodePos - i);
            // They leave in the order of their positions.
            for (int i = MaxMatch; i >= 1; --i) Push(-i);
        }
    }
    for (std::int64_t from = begin; from < end; from += Block) {
        const std::int64_t to = std::min(from + Block, end);
        // Bytes short of the look-ahead mean that the input has ended: the
        // caller waits for the next chunk otherwise.
        Fill(std::min(to + MaxMatch - 1, avail));
        if (!ended && to + MaxMatch - 1 > avail) End(avail);
        // Our positions of the block, in order, without a branch each.
        const int count = static_cast<int>(to - from);
        int n = 0;
        for (int o = 0; o < count; ++o) {
            own[n] = o;
            n += owned[r[RingPos(from + o)]];
        }
        for (int i = 0; i < n;) {
            const std::int64_t p0 = from + own[i];
            std::uint32_t* const at = found + i;
            const int pos0 = RingPos(p0);
            const std::uint8_t b0 = r[pos0];
            const bool single = i + 1 == n;
            const std::int64_t p1 = single ? p0 : from + own[i + 1];
            const int pos1 = RingPos(p1);
            // Ours that leave before the second go out in one pass, except
            // those of the first one's tree that leave after the first goes
            // in: they go after its walk.
            int late = 0;
            for (; head != tail && Oldest() + Lifetime <= p1; ++head) {
                const std::int64_t x = Oldest();
                const int at = RingPos(x);
                const bool after = (x + Lifetime > p0) & (r[at] == b0);
                lateOnes[late] = static_cast<std::int16_t>(at);
                late += after;
                if (!after) t.RemoveString(at);
            }
            if (single) {
                at[0] = t.FindString(pos0);
                Push(p0);
                break;
            }
            // The two are searched side by side, unless they share a tree
            // that loses a position between them.
            if (late == 0 || r[pos1] != b0) [[likely]] {
                t.FindStringPair(pos0, pos1, at[0], at[1]);
                for (int j = 0; j < late; ++j) t.RemoveString(lateOnes[j]);
            } else {
                at[0] = t.FindString(pos0);
                for (int j = 0; j < late; ++j) t.RemoveString(lateOnes[j]);
                at[1] = t.FindString(pos1);
            }
            Push(p0);
            Push(p1);
            i += 2;
        }
        found += n;
    }
}

void SearchShared(ParallelShare& share, std::vector<std::unique_ptr<ShareFinder>>& finder, int Thread) noexcept
{
    const int from = Thread % static_cast<int>(finder.size());
    std::unique_lock guard(share.lock);
    for (;;) {
        int f = -1;
        ++share.idle;
        share.workers.wait(guard, [&] {
            if (share.stop) return true;
            f = share.Pick(from);
            // Done once every finder has searched the last chunk.
            return f >= 0 || (share.ended && share.Searched((share.avail - 1) / share.chunkSize));
        });
        --share.idle;
        if (share.stop || f < 0) return;
        const std::int64_t k = share.Take(f);
        const std::int64_t avail = share.avail;
        share.PassOn(from);
        guard.unlock();
        finder[static_cast<std::size_t>(f)]->Search(k, avail);
        guard.lock();
        share.Release(f, guard);
    }
}

void ParallelShare::Join(std::int64_t k, std::int64_t n) noexcept
{
    const std::size_t at = Offset(k * chunkSize);
    const std::uint8_t* const bytes = in.data() + at;
    std::uint32_t* const to = joined.get() + at;
    const std::uint32_t* lists[MaxFinders];
    std::size_t taken[MaxFinders] = {};
    const std::size_t finders = match.size();
    for (std::size_t f = 0; f < finders; ++f) lists[f] = match[f].get() + at;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::size_t f = owner[bytes[i]];
        to[i] = lists[f][taken[f]++];
    }
}

void ShareOutBytes(const std::uint8_t* sample, std::size_t n, int Finders, std::uint8_t* owner)
{
    std::int64_t count[256] = {};
    for (std::size_t i = 0; i < n; ++i) ++count[sample[i]];
    int order[256];
    for (int b = 0; b < 256; ++b) order[b] = b;
    std::stable_sort(order, order + 256, [&](int x, int y) { return count[x] > count[y]; });
    std::vector<std::int64_t> load(static_cast<std::size_t>(Finders));
    for (int b : order) {
        const auto f = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        owner[b] = static_cast<std::uint8_t>(f);
        load[f] += count[b];
    }
}

} // namespace zarvo::lzh
