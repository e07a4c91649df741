#include "lzh/lzh_parallel.h"

#include <algorithm>
#include <cstring>

namespace zarvo::lzh {

void ShareFinder::Fill(std::int64_t upTo) noexcept
{
    std::uint8_t* const r = ring.get();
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
    std::uint8_t* const r = ring.get();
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
    const std::uint8_t* const r = ring.get();
    const std::int64_t begin = k * share.chunkSize;
    const std::int64_t end = std::min(begin + share.chunkSize, avail);
    if (begin >= end) return;
    std::uint32_t* const found = share.match[static_cast<std::size_t>(index)].get() + share.Offset(begin);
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
            RemoveDue(t, p0);
            const int pos0 = RingPos(p0);
            if (i + 1 < n) {
                // Two of our positions in different trees are searched side
                // by side, unless a position of the first one's tree leaves
                // between them.
                const std::int64_t p1 = from + own[i + 1];
                const int pos1 = RingPos(p1);
                const std::uint8_t b0 = r[pos0];
                bool pair = b0 != r[pos1];
                if (head != tail && Oldest(0) + Lifetime <= p1)
                    pair &= r[RingPos(Oldest(0))] != b0 && (head + 1 == tail || Oldest(1) + Lifetime > p1);
                if (pair) {
                    RemoveDue(t, p1);
                    t.FindStringPair(pos0, pos1, found[p0 - begin], found[p1 - begin]);
                    Push(p0);
                    Push(p1);
                    i += 2;
                    continue;
                }
            }
            found[p0 - begin] = t.FindString(pos0);
            Push(p0);
            ++i;
        }
    }
}

void ShareFinder::Loop() noexcept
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

void ShareOutBytes(const std::uint8_t* sample, std::size_t n, int Finders, std::uint8_t* owner)
{
    std::int64_t count[256] = {};
    for (std::size_t i = 0; i < n; ++i) ++count[sample[i]];
    int order[256];
    for (int b = 0; b < 256; ++b) order[b] = b;
    std::stable_sort(order, order + 256, [&](int x, int y) { return count[x] > count[y]; });
    // Coding and reading cost about an eighth of finding (measured on text);
    // the caller's thread does both.
    constexpr double CodingShare = 0.125;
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

} // namespace zarvo::lzh
