// The encoder's match finder: 256 binary search trees over the positions of
// the 4096-byte window, one per first byte, linked through three flat 16-bit
// tables indexed by position. Inserting a position walks its tree once and
// finds the longest earlier match on the way, so finding and placing cost one
// descent. The walk's direction is close to a coin toss at every node, so it
// is taken with a conditional move rather than a branch, and two walks in
// different trees can be stepped side by side to overlap their chains of
// dependent loads. A position whose match nobody needs can skip the walk
// when the tree also keeps its nodes in order (see PlaceNext). The decoder
// never uses this.
#pragma once

#include "lzh/lzh_format.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zarvo::lzh {

inline std::uint64_t Load64(const std::uint8_t* p) noexcept
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Compares the strings at key and cand from offset 1 on. Returns the first
// differing offset (60 when offsets 1..59 agree) and sets greater when key's
// byte there is the larger. Reads stay within the 59 bytes behind each start.
inline int CompareStrings(const std::uint8_t* key, const std::uint8_t* cand, bool& greater) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        // Words at offsets 1, 9, ..., 49, then one ending at offset 59 (its
        // first bytes are already known to agree). Read as big-endian
        // numbers, two words order like their first differing bytes.
        for (int o = 1; o < 57; o += 8) {
            const std::uint64_t a = Load64(key + o);
            const std::uint64_t b = Load64(cand + o);
            if (a != b) {
                greater = __builtin_bswap64(a) > __builtin_bswap64(b);
                return o + std::countr_zero(a ^ b) / 8;
            }
        }
        const std::uint64_t a = Load64(key + 52);
        const std::uint64_t b = Load64(cand + 52);
        greater = __builtin_bswap64(a) > __builtin_bswap64(b);
        return a == b ? MaxMatch : 52 + std::countr_zero(a ^ b) / 8;
    } else {
        int i = 1;
        while (i < MaxMatch && key[i] == cand[i]) ++i;
        greater = i < MaxMatch && key[i] > cand[i];
        return i;
    }
}

// Bytes p[0..7] as one number, p[0] the most significant: two such words
// order like their first differing bytes.
ZARVO_LZH_INLINE std::uint64_t BigEndian64(const std::uint8_t* p) noexcept
{
    const std::uint64_t v = Load64(p);
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(v);
    else
        return v;
}

// The link table of one side: right when Right, else left. Both sides are
// about equally likely, so the compiler must not make this a branch.
ZARVO_LZH_INLINE std::int16_t* SideOf(bool Right, std::int16_t* left, std::int16_t* right) noexcept
{
    const auto l = reinterpret_cast<std::uintptr_t>(left);
    const auto r = reinterpret_cast<std::uintptr_t>(right);
    return reinterpret_cast<std::int16_t*>(l ^ ((l ^ r) & (std::uintptr_t{0} - std::uintptr_t{Right})));
}

// Returns r when key > node, else l, and sets greater accordingly. The
// direction of a tree walk is close to a coin toss, so this is a conditional
// move: a branch would be mispredicted every other node.
ZARVO_LZH_INLINE std::int64_t PickGreater(std::uint64_t key, std::uint64_t node, std::int64_t l, std::int64_t r,
                                          bool& greater) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    asm("cmpq %[node], %[key]\n\t"
        "cmova %[r], %[l]"
        : [l] "+r"(l), "=@cca"(greater)
        : [key] "r"(key), [node] "r"(node), [r] "r"(r));
    return l;
#else
    greater = key > node;
    return l ^ ((l ^ r) & -static_cast<std::int64_t>(greater));
#endif
}

// a when c, else b, as a conditional move.
ZARVO_LZH_INLINE std::int64_t Pick(bool c, std::int64_t a, std::int64_t b) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    asm("test %[c], %[c]\n\t"
        "cmovne %[a], %[b]"
        : [b] "+r"(b)
        : [c] "r"(c), [a] "r"(a)
        : "cc");
    return b;
#else
    return c ? a : b;
#endif
}

// Where a match tree's six tables lie. With Stride 0 each has a pointer of
// its own. Otherwise they lie in one block, Stride entries apart: the left
// links, the parents, the right links, the window's bytes, the lower and the
// higher neighbours. Code that reaches them all then needs one register for
// them, which leaves the walks more room; so the others are worked out from
// the left links at each use rather than kept.
template <std::ptrdiff_t Stride> struct TreeTables {
    std::uint8_t* window;
    std::int16_t* left;
    std::int16_t* parent;
    std::int16_t* right;
    // Each node's neighbours in the order of the strings, a root standing
    // before the least node of its tree.
    std::int16_t* lower;
    std::int16_t* higher;

    ZARVO_LZH_INLINE std::int16_t* Lefts() const noexcept { return left; }
    ZARVO_LZH_INLINE std::int16_t* Parents() const noexcept
    {
        if constexpr (Stride == 0)
            return parent;
        else
            return left + Stride;
    }
    ZARVO_LZH_INLINE std::int16_t* Rights() const noexcept
    {
        if constexpr (Stride == 0)
            return right;
        else
            return left + 2 * Stride;
    }
    // The link table of one side, as SideOf picks it; in one block the
    // right links lie a fixed distance above the left ones, so the pick is
    // a multiple of the side added to an index.
    ZARVO_LZH_INLINE std::int16_t* Side(bool Right) const noexcept
    {
        if constexpr (Stride == 0)
            return SideOf(Right, left, right);
        else
            return left + 2 * Stride * std::ptrdiff_t{Right};
    }
    ZARVO_LZH_INLINE std::uint8_t* Bytes() const noexcept
    {
        if constexpr (Stride == 0)
            return window;
        else
            return reinterpret_cast<std::uint8_t*>(left + 3 * Stride);
    }
    ZARVO_LZH_INLINE std::int16_t* Lowers() const noexcept
    {
        if constexpr (Stride == 0)
            return lower;
        else
            return left + 4 * Stride;
    }
    ZARVO_LZH_INLINE std::int16_t* Highers() const noexcept
    {
        if constexpr (Stride == 0)
            return higher;
        else
            return left + 5 * Stride;
    }
};

// Slots is the number of positions the link tables index: the window's
// size for the encoder, more for a finder that reads ahead of it (positions
// are then kept modulo Slots and bytes stay in place for longer). The empty
// link is Slots and the root of byte b is Slots + 1 + b. Stride says where
// the tables lie, as for TreeTables.
//
// Each tree also keeps its nodes in a list in the order of their strings (two
// more tables of TableSize entries, lower and higher). That lets PlaceNext put
// a position in without a walk, and a removal find a node's replacement at
// once.
template <int Slots, std::ptrdiff_t Stride = 0> class BasicMatchTree {
public:
    static constexpr int None = Slots;
    static constexpr int Roots = Slots + 1;
    static constexpr int TableSize = Roots + 256;

    // Lower and Higher hold TableSize entries each.
    BasicMatchTree(std::uint8_t* Window, std::int16_t* LeftChild, std::int16_t* TreeParent,
                   std::int16_t* RightChild, std::int16_t* Lower, std::int16_t* Higher) noexcept
        requires(Stride == 0)
        : at{Window, LeftChild, TreeParent, RightChild, Lower, Higher}
    {
    }
    // The tables of one block of BlockEntries laid out as TreeTables
    // describes; the window's bytes must fit in Stride entries.
    static constexpr std::ptrdiff_t BlockEntries = 6 * Stride;
    explicit BasicMatchTree(std::int16_t* Block) noexcept
        requires(Stride != 0)
        : at{reinterpret_cast<std::uint8_t*>(Block + 3 * Stride), Block,           Block + Stride,
             Block + 2 * Stride,                                  Block + 4 * Stride, Block + 5 * Stride}
    {
        static_assert(Stride >= TableSize, "each table takes one stride");
    }
    BasicMatchTree(const Fields& f, std::int16_t* Lower, std::int16_t* Higher) noexcept
        requires(Stride == 0)
        : BasicMatchTree(f.Window(), f.LeftChild(), f.TreeParent(), f.RightChild(), Lower, Higher)
    {
    }

    // The best match of the last InsertString: length 0 or 3..60, and its
    // distance code, meaningful only when the length is not 0.
    std::int16_t MatchLen = 0;
    std::int16_t MatchDist = 0;

    std::uint8_t* Window() const noexcept { return at.Bytes(); }

    // Sets MatchLen and MatchDist from a match packed as FindString packs it.
    void TakeMatch(std::uint32_t best) noexcept
    {
        MatchLen = static_cast<std::int16_t>(best >> 12);
        if (best != 0) MatchDist = static_cast<std::int16_t>(WindowMask - (best & WindowMask));
    }

    void ResetTree() noexcept
    {
        std::int16_t* const right = at.Rights();
        std::int16_t* const parent = at.Parents();
        for (int i = Roots; i < Roots + 256; ++i) right[i] = at.Highers()[i] = None;
        right[None] = None;
        for (int i = 0; i <= None; ++i) parent[i] = None;
    }

    // Inserts Pos, in no tree yet, and finds its best match.
    ZARVO_LZH_INLINE void InsertString(int Pos) noexcept { TakeMatch(FindString(Pos)); }

    // InsertString that returns the match packed as length << 12 | (4095 -
    // distance code), 0 for none, and leaves MatchLen and MatchDist alone.
    ZARVO_LZH_INLINE std::uint32_t FindString(int Pos) noexcept
    {
        Descent<true> d(*this);
        if (d.Start(Pos)) d.Run();
        return d.Found();
    }

    // Inserts a position whose match nobody asks for.
    ZARVO_LZH_INLINE void PlaceString(int Pos) noexcept
    {
        Descent<false> d(*this);
        if (d.Start(Pos)) d.Run();
    }

    // Inserts Pos right after Pos - 1, mostly without a walk. Shifted by one,
    // Pos - 1's neighbours in the order bound Pos from both sides when they
    // share its second byte: a string less than Pos - 1's that first differs
    // from it at offset d >= 2 is, one byte on, less than Pos's and differs
    // at d - 1. Between the two bounds there are mostly no nodes at all, or
    // the place is found one node in from either bound. Inserting into a
    // binary search tree between two neighbours has one place only: the
    // lower one's right link when empty, else the higher one's left link. So
    // the tree comes out as the walk would leave it.
    ZARVO_LZH_INLINE void PlaceNext(int Pos) noexcept
    {
        std::int16_t* const parent = at.Parents();
        const std::uint8_t* const w = at.Bytes();
        const std::int64_t last = (Pos - 1) & (Slots - 1);
        const std::int64_t below = static_cast<std::uint16_t>(at.Lowers()[last]);
        const std::int64_t above = static_cast<std::uint16_t>(at.Highers()[last]);
        const std::uint8_t first = w[Pos];
        const std::int64_t lo = (below + 1) & (Slots - 1);
        const std::int64_t hi = (above + 1) & (Slots - 1);
        // A bound that does not hold is replaced by the end of the order on
        // its side, and the walk along the order then starts from the other.
        const bool loHolds = (below < Slots) && w[below + 1] == first && parent[lo] != None;
        const bool hiHolds = (above < Slots) && w[above + 1] == first && parent[hi] != None;
        if (loHolds & hiHolds) [[likely]] {
            if (Between<true, true>(Pos, lo, hi)) return;
        } else if (loHolds) {
            if (Between<true, false>(Pos, lo, None)) return;
        } else if (hiHolds) {
            if (Between<false, true>(Pos, Roots + first, hi)) return;
        }
        PlaceString(Pos);
    }

    // FindString of two positions, the first before the second, side by side.
    ZARVO_LZH_INLINE void FindStringPair(int Pos0, int Pos1, std::uint32_t& Best0, std::uint32_t& Best1) noexcept
    {
        WalkPair<true, true>(Pos0, Pos1, &Best0, &Best1);
    }

    // Takes Pos out of its tree; nothing when it is in none. A node with two
    // children is replaced by the largest node of its left subtree. Which
    // case applies and how far down that node lies are close to random, so
    // the shapes are handled without a branch: a link that the case does
    // not change is written to the spare entry at None instead, with
    // right[None] kept at None so that it also ends a walk down the right.
    ZARVO_LZH_INLINE void RemoveString(int Pos) noexcept
    {
        std::int16_t* const left = at.Lefts();
        std::int16_t* const right = at.Rights();
        std::int16_t* const parent = at.Parents();
        const std::int64_t p = Pos;
        const std::int64_t pp = static_cast<std::uint16_t>(parent[p]);
        if (pp == None) return;
        const std::int64_t l = static_cast<std::uint16_t>(left[p]);
        const std::int64_t r = static_cast<std::uint16_t>(right[p]);
        const bool both = (l != None) & (r != None);
        // p leaves the order; the largest node under l is its neighbour
        // below.
        const std::int64_t lower = static_cast<std::uint16_t>(at.Lowers()[p]);
        const std::int64_t higher = static_cast<std::uint16_t>(at.Highers()[p]);
        at.Highers()[lower] = static_cast<std::int16_t>(higher);
        at.Lowers()[higher] = static_cast<std::int16_t>(lower);
        std::int64_t q = Pick(both, lower, None);
        // When it lies below l, it leaves its place to its left subtree and
        // takes l as its left child.
        const bool below = both & (q != l);
        const std::int64_t qp = static_cast<std::uint16_t>(parent[q]);
        const std::int64_t ql = static_cast<std::uint16_t>(left[q]);
        right[Pick(below, qp, None)] = static_cast<std::int16_t>(Pick(below, ql, None));
        parent[Pick(below, ql, None)] = static_cast<std::int16_t>(qp);
        left[Pick(below, q, None)] = static_cast<std::int16_t>(l);
        parent[Pick(below, l, None)] = static_cast<std::int16_t>(q);
        // With two children it takes r as its right child; with one child
        // or none, that child (or None) takes p's place (q is None then, so
        // the first store goes to the spare entry).
        right[q] = static_cast<std::int16_t>(Pick(both, r, None));
        parent[Pick(both, r, None)] = static_cast<std::int16_t>(q);
        q = Pick(both, q, l ^ ((l ^ r) & -std::int64_t{l == None}));
        parent[q] = static_cast<std::int16_t>(pp);
        at.Side(right[pp] == p)[pp] = static_cast<std::int16_t>(q);
        parent[p] = None;
    }

private:
    // Puts Pos into the order between lo and hi, which are known to bound
    // it, when at most Tries nodes lie on the shorter way from a bound that
    // is walked (Up from lo, Down from hi) to Pos's place. False, with
    // nothing changed, when the place lies farther in.
    template <bool Up, bool Down> ZARVO_LZH_INLINE bool Between(int Pos, std::int64_t lo, std::int64_t hi) noexcept
    {
        // Fewer rounds send too many places to the walk from the root; more
        // cost more than the walks they spare.
        constexpr int Tries = 6;
        const std::uint8_t* const w = at.Bytes();
        for (int tries = 0;; ++tries) {
            bool greater;
            if constexpr (Up) {
                const std::int64_t x = static_cast<std::uint16_t>(at.Highers()[lo]);
                if (x == hi) break;
                if (CompareStrings(w + Pos, w + x, greater) == MaxMatch) [[unlikely]]
                    return ReplaceNode(at, Pos, x), true;
                if (!greater) {
                    hi = x;
                    break;
                }
                lo = x;
            }
            if constexpr (Down) {
                const std::int64_t x = static_cast<std::uint16_t>(at.Lowers()[hi]);
                if (x == lo) break;
                if (CompareStrings(w + Pos, w + x, greater) == MaxMatch) [[unlikely]]
                    return ReplaceNode(at, Pos, x), true;
                if (greater) {
                    lo = x;
                    break;
                }
                hi = x;
            }
            if (tries == Tries - 1) [[unlikely]]
                return false;
        }
        std::int16_t* const left = at.Lefts();
        std::int16_t* const right = at.Rights();
        left[Pos] = None;
        right[Pos] = None;
        const bool toRight = right[lo] == None;
        const std::int64_t under = Pick(toRight, lo, hi);
        at.Side(toRight)[under] = static_cast<std::int16_t>(Pos);
        at.Parents()[Pos] = static_cast<std::int16_t>(under);
        LinkBetween(at, Pos, lo, hi);
        return true;
    }

    // Two descents stepped side by side so that their chains of dependent
    // loads overlap. In one tree they give what one after the other gives:
    // both stand at the same depth after each step, and the first steps
    // first, so the second sees the first's link as soon as it is made (the
    // first never sees the second's, which is made below a link the first
    // has passed or found empty). The one exception is the first taking the
    // place of the node where the second stands: the second then starts
    // over, having changed nothing.
    template <bool MatchA, bool MatchB>
    ZARVO_LZH_INLINE void WalkPair(int Pos0, int Pos1, std::uint32_t* Best0, std::uint32_t* Best1) noexcept
    {
        Descent<MatchA> a(*this);
        Descent<MatchB> b(*this);
        bool runA = a.Start(Pos0);
        bool runB = b.Start(Pos1);
        if (runA && runB) {
            for (;;) {
                const bool doneA = a.Step();
                if (doneA && b.p == a.p && at.Parents()[a.p] == None) [[unlikely]] {
                    b.best = Descent<MatchB>::NoMatch;
                    b.Start(Pos1);
                    runA = false;
                    break;
                }
                const bool doneB = b.Step();
                if (doneA | doneB) {
                    runA = !doneA;
                    runB = !doneB;
                    break;
                }
            }
        }
        if (runA) a.Run();
        if (runB) b.Run();
        if constexpr (MatchA) *Best0 = a.Found();
        if constexpr (MatchB) *Best1 = b.Found();
    }

    // One insertion in progress: the walk down the tree of the key's first
    // byte to the empty link where the key goes. With Match false the walk
    // only places the key and keeps no match.
    template <bool Match> struct Descent {
        TreeTables<Stride> at;
        std::int64_t pos;        // the key's position
        std::int64_t p;          // the node compared next
        std::uint64_t keyWord = 0; // key bytes 1..8, most significant first
        // The best match so far as FindString packs it but with the length
        // less one, starting at a value that only matches of MinMatch bytes
        // or more exceed.
        static constexpr std::uint32_t NoMatch = std::uint32_t(MinMatch - 2) << 12 | WindowMask;
        std::uint32_t best = NoMatch;

        std::uint32_t Found() const noexcept
        {
            // A finder stores every position's match, found or not, so the
            // choice is made without a branch (about 2% of a two-thread
            // pack); the encoder takes its match apart at once and branches
            // on it there anyway.
            if constexpr (Stride != 0)
                return (best + (1u << 12)) & (std::uint32_t{0} - static_cast<std::uint32_t>(best != NoMatch));
            else
                return best == NoMatch ? 0 : best + (1u << 12);
        }

        explicit Descent(BasicMatchTree& t) noexcept : at(t.at) {}

        // Clears the key's links and takes the root's link. False when the
        // tree was empty: the key is then already in place.
        ZARVO_LZH_INLINE bool Start(std::int64_t Pos) noexcept
        {
            pos = Pos;
            at.Rights()[Pos] = None;
            at.Lefts()[Pos] = None;
            const std::int64_t root = Roots + at.Bytes()[Pos];
            p = static_cast<std::uint16_t>(at.Rights()[root]);
            if (p == None) {
                at.Rights()[root] = static_cast<std::int16_t>(Pos);
                at.Parents()[Pos] = static_cast<std::int16_t>(root);
                LinkBetween(at, Pos, root, None);
                return false;
            }
            keyWord = BigEndian64(at.Bytes() + Pos + 1);
            return true;
        }

        // Compares the key with node p and moves on; true once the key is in
        // the tree.
        ZARVO_LZH_INLINE bool Step() noexcept
        {
            const std::int64_t node = p;
            const std::int64_t l = static_cast<std::uint16_t>(at.Lefts()[node]);
            const std::int64_t r = static_cast<std::uint16_t>(at.Rights()[node]);
            const std::uint64_t nodeWord = BigEndian64(at.Bytes() + node + 1);
            bool greater;
            std::int64_t next = PickGreater(keyWord, nodeWord, l, r, greater);
            int i = 0;
            std::uint32_t shorter = 0; // the match's length less one, << 12
            if (keyWord == nodeWord) [[unlikely]] {
                // The link is read again from its side, so that l and r
                // need not outlive the pick above.
                i = CompareStrings(at.Bytes() + pos, at.Bytes() + node, greater);
                next = static_cast<std::uint16_t>(at.Side(greater)[node]);
                shorter = std::uint32_t(i - 1) << 12;
            } else if constexpr (Match) {
                shorter = std::uint32_t(std::countl_zero(keyWord ^ nodeWord) & ~7) << 9;
            }
            if constexpr (Match) {
                // Longer wins, then the nearer node: the low bits, 4095
                // less the distance code, are the node's position less the
                // key's modulo the window, larger for a nearer node.
                const std::uint32_t candidate = shorter | static_cast<std::uint32_t>((node - pos) & WindowMask);
                best = candidate > best ? candidate : best;
            }
            if (i == MaxMatch) [[unlikely]] {
                ReplaceNode(at, pos, node);
                return true;
            }
            if (next == None) {
                at.Side(greater)[node] = static_cast<std::int16_t>(pos);
                at.Parents()[pos] = static_cast<std::int16_t>(node);
                const std::int64_t below = static_cast<std::uint16_t>(at.Lowers()[node]);
                const std::int64_t above = static_cast<std::uint16_t>(at.Highers()[node]);
                LinkBetween(at, pos, Pick(greater, node, below), Pick(greater, above, node));
                return true;
            }
            p = next;
            return false;
        }

        ZARVO_LZH_INLINE void Run() noexcept
        {
            while (!Step()) {
            }
        }
    };

    // Puts Pos into the order between its neighbours lo and hi.
    static ZARVO_LZH_INLINE void LinkBetween(const TreeTables<Stride>& at, std::int64_t Pos, std::int64_t lo,
                                             std::int64_t hi) noexcept
    {
        at.Highers()[lo] = static_cast<std::int16_t>(Pos);
        at.Lowers()[hi] = static_cast<std::int16_t>(Pos);
        at.Lowers()[Pos] = static_cast<std::int16_t>(lo);
        at.Highers()[Pos] = static_cast<std::int16_t>(hi);
    }

    // A string equal in all 60 bytes: the key takes node q's place, q
    // leaves the tree.
    static void ReplaceNode(const TreeTables<Stride>& at, std::int64_t pos, std::int64_t q) noexcept
    {
        std::int16_t* const left = at.Lefts();
        std::int16_t* const right = at.Rights();
        std::int16_t* const parent = at.Parents();
        const std::int64_t ql = static_cast<std::uint16_t>(left[q]);
        const std::int64_t qr = static_cast<std::uint16_t>(right[q]);
        const std::int64_t qp = static_cast<std::uint16_t>(parent[q]);
        parent[pos] = static_cast<std::int16_t>(qp);
        left[pos] = static_cast<std::int16_t>(ql);
        right[pos] = static_cast<std::int16_t>(qr);
        parent[ql] = static_cast<std::int16_t>(pos);
        parent[qr] = static_cast<std::int16_t>(pos);
        at.Side(right[qp] == q)[qp] = static_cast<std::int16_t>(pos);
        parent[q] = None;
        LinkBetween(at, pos, static_cast<std::uint16_t>(at.Lowers()[q]), static_cast<std::uint16_t>(at.Highers()[q]));
    }

    TreeTables<Stride> at;
};

using MatchTree = BasicMatchTree<WindowSize>;

} // namespace zarvo::lzh
