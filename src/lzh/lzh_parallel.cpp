#include "lzh/lzh_parallel.h"

namespace zarvo::lzh {

void ShareFinder::Search(std::int64_t k, std::int64_t avail) noexcept
{
    MatchTree t = tree; // in registers for the loop
    const std::uint8_t* const in = share.in.data();
    std::uint32_t* const match = share.match[static_cast<std::size_t>(index)].get();
    const std::int64_t begin = k * share.chunkSize;
    const std::int64_t end = std::min(begin + share.chunkSize, avail);
    if (begin >= end) return;
    std::int64_t a = begin;
    if (a == 0) {
        // The look-ahead, then the spaces before the first position.
        for (int i = 0; i < MaxMatch && i < avail; ++i) window[FirstCodePos + i] = in[i];
        filled = std::min<std::int64_t>(MaxMatch, avail);
        fillFrom = in + filled;
        fillEnd = share.chunkSize;
        if (owned[' ']) {
            for (int i = 1; i <= MaxMatch; ++i) t.FindString(FirstCodePos - i);
            for (int i = MaxMatch; i >= 1; --i) Push(-i, ' ');
        }
    }
    // The chunk goes in blocks small enough that the list of our
    // positions stays in L1 beside the trees.
    const std::uint8_t* const chunk = in + share.Offset(begin);
    std::uint32_t* const found = match + share.Offset(begin);
    std::int32_t* const own = list;
    for (std::int32_t from = static_cast<std::int32_t>(a - begin); from < end - begin; from += ListSize) {
        const std::int32_t to = static_cast<std::int32_t>(std::min<std::int64_t>(from + ListSize, end - begin));
        // Our positions of the block, in order, without a branch each.
        std::int64_t n = 0;
        for (std::int32_t o = from; o < to; ++o) {
            own[n] = o;
            n += owned[chunk[o]];
        }
        for (std::int64_t i = 0; i < n;) {
            const std::int32_t o0 = own[i];
            const std::int64_t p0 = begin + o0;
            const std::uint8_t b0 = chunk[o0];
            StepTo(t, p0, avail);
            const int r0 = static_cast<int>((FirstCodePos + p0) & WindowMask);
            if (i + 1 < n) {
                // Two positions of different trees are searched side by
                // side unless one that leaves between them is in the
                // first's tree.
                const std::int32_t o1 = own[i + 1];
                const std::int64_t p1 = begin + o1;
                const std::uint8_t b1 = chunk[o1];
                if (b1 != b0 && !LeavesFrom(p1, b0)) {
                    StepTo(t, p1, avail);
                    const int r1 = static_cast<int>((FirstCodePos + p1) & WindowMask);
                    t.FindStringPair(r0, r1, found[o0], found[o1]);
                    Push(p0, b0);
                    Push(p1, b1);
                    i += 2;
                    continue;
                }
            }
            found[o0] = t.FindString(r0);
            Push(p0, b0);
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
