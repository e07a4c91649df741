// Internal: the codec's generic inner loops. Included by lzh.cpp and by
// clients that drive the codec through their own inline byte source and sink.
#pragma once

#include "lzh/lzh.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// The encoder's inner steps must be inlined for their state to stay in
// registers; the compiler's own judgement does not always get there.
#if defined(__GNUC__) || defined(__clang__)
#define ZARVO_LZH_INLINE inline __attribute__((always_inline))
#define ZARVO_LZH_LAMBDA_INLINE __attribute__((always_inline))
#else
#define ZARVO_LZH_LAMBDA_INLINE
#define ZARVO_LZH_INLINE inline
#endif

namespace zarvo {

namespace lzh {

inline constexpr int WindowSize = 4096;
inline constexpr int WindowMask = WindowSize - 1;
inline constexpr int MaxMatch = 60;
inline constexpr int MinMatch = 3;
inline constexpr int NoNode = WindowSize;
inline constexpr int FirstRoot = WindowSize + 1;   // root of the tree of byte b is FirstRoot + b
inline constexpr int FirstCodePos = WindowSize - MaxMatch;
inline constexpr int WindowBytes = WindowSize + MaxMatch - 1; // ring plus mirror

inline constexpr int SymbolCount = 314;
inline constexpr int SlotCount = 2 * SymbolCount - 1;
inline constexpr int RootSlot = SlotCount - 1;
inline constexpr int LeafBase = SlotCount;        // child entry of a leaf: LeafBase + symbol
inline constexpr std::uint16_t WeightLimit = 0x8000;

// Prefix code of a distance's high 6 bits: value 0 takes 3 bits, 1..3 four,
// 4..11 five, 12..23 six, 24..47 seven, 48..63 eight; codes are handed out in
// increasing order of value, so every 8-bit pattern starts exactly one code.
constexpr std::uint8_t DistLenOf(int u)
{
    return u < 1 ? 3 : u < 4 ? 4 : u < 12 ? 5 : u < 24 ? 6 : u < 48 ? 7 : 8;
}

constexpr std::array<std::uint8_t, 64> MakeDistHighLen()
{
    std::array<std::uint8_t, 64> t{};
    for (int u = 0; u < 64; ++u) t[u] = DistLenOf(u);
    return t;
}

constexpr std::array<std::uint8_t, 64> MakeDistHighCode()
{
    std::array<std::uint8_t, 64> t{};
    int code = 0;
    for (int u = 0; u < 64; ++u) {
        t[u] = static_cast<std::uint8_t>(code);
        code += 1 << (8 - DistLenOf(u));
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> MakeDistDecode(bool wantLen)
{
    std::array<std::uint8_t, 256> t{};
    const auto codes = MakeDistHighCode();
    for (int u = 0; u < 64; ++u)
        for (int b = codes[u]; b < codes[u] + (1 << (8 - DistLenOf(u))); ++b)
            t[b] = static_cast<std::uint8_t>(wantLen ? DistLenOf(u) : u);
    return t;
}

} // namespace lzh

inline constexpr std::array<std::uint8_t, 64> DistHighLen = lzh::MakeDistHighLen();
inline constexpr std::array<std::uint8_t, 64> DistHighCode = lzh::MakeDistHighCode();
inline constexpr std::array<std::uint8_t, 256> DistDecodeHigh = lzh::MakeDistDecode(false);
inline constexpr std::array<std::uint8_t, 256> DistDecodeLen = lzh::MakeDistDecode(true);

// Gives the tables back however a run ends. Freeing cannot fail, so this never
// throws and an exception from a callback passes through unchanged.
class LzhTablesGuard {
public:
    explicit LzhTablesGuard(TLZH& lzh) : FLzh(lzh) { FLzh.AllocTables(); }
    ~LzhTablesGuard() { FLzh.FreeTables(); }
    LzhTablesGuard(const LzhTablesGuard&) = delete;
    LzhTablesGuard& operator=(const LzhTablesGuard&) = delete;

private:
    TLZH& FLzh;
};

// ---------------------------------------------------------------- match tree

inline void TLZH::ResetTree() noexcept
{
    using namespace lzh;
    for (int i = FirstRoot; i < FirstRoot + 256; ++i) FRightChild[i] = NoNode;
    for (int i = 0; i <= NoNode; ++i) FTreeParent[i] = NoNode;
}

namespace lzh {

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

} // namespace lzh

// One insertion in progress: the walk down the tree of the key's first byte
// to the empty link where the key goes. Two of them on different trees can be
// stepped side by side, so that their chains of dependent loads overlap.
// With Match false the walk only places the key and keeps no match.
template <bool Match> struct TLZH::Descent {
    std::int16_t* left;
    std::int16_t* right;
    std::int16_t* parent;
    const std::uint8_t* window;
    std::int64_t pos;        // the key's position
    std::int64_t p;          // the node compared next
    std::uint64_t keyWord;   // key bytes 1..8, most significant first
    std::uint32_t best = 0;  // the best match so far (see Step)

    explicit Descent(TLZH& z) noexcept
        : left(z.FLeftChild), right(z.FRightChild), parent(z.FTreeParent), window(z.FWindow)
    {
    }

    // Clears the key's links and takes the root's link. False when the tree
    // was empty: the key is then already in place.
    ZARVO_LZH_INLINE bool Start(std::int64_t Pos) noexcept
    {
        using namespace lzh;
        pos = Pos;
        right[Pos] = NoNode;
        left[Pos] = NoNode;
        const std::int64_t root = FirstRoot + window[Pos];
        p = static_cast<std::uint16_t>(right[root]);
        if (p == NoNode) {
            right[root] = static_cast<std::int16_t>(Pos);
            parent[Pos] = static_cast<std::int16_t>(root);
            return false;
        }
        keyWord = BigEndian64(window + Pos + 1);
        return true;
    }

    // Compares the key with node p and moves on; true once the key is in
    // the tree.
    ZARVO_LZH_INLINE bool Step() noexcept
    {
        using namespace lzh;
        const std::int64_t node = p;
        const std::int64_t l = static_cast<std::uint16_t>(left[node]);
        const std::int64_t r = static_cast<std::uint16_t>(right[node]);
        const std::uint64_t nodeWord = BigEndian64(window + node + 1);
        bool greater;
        std::int64_t next = PickGreater(keyWord, nodeWord, l, r, greater);
        int i = 0;
        if (keyWord == nodeWord) [[unlikely]] {
            i = CompareStrings(window + pos, window + node, greater);
            next = l ^ ((l ^ r) & -std::int64_t{greater});
        } else if constexpr (Match) {
            i = 1 + std::countl_zero(keyWord ^ nodeWord) / 8;
        }
        if constexpr (Match) {
            // Longer wins, then the smaller distance code; 0 while no
            // candidate agrees in 3 bytes or more.
            const auto d = static_cast<std::uint32_t>(((pos - node) & WindowMask) - 1);
            const std::uint32_t candidate =
                ((std::uint32_t(i) << 12) | (WindowMask - d)) & (0u - std::uint32_t(i >= MinMatch));
            best = candidate > best ? candidate : best;
        }
        if (i == MaxMatch) [[unlikely]] {
            Replace(node);
            return true;
        }
        if (next == NoNode) {
            SideOf(greater, left, right)[node] = static_cast<std::int16_t>(pos);
            parent[pos] = static_cast<std::int16_t>(node);
            return true;
        }
        p = next;
        return false;
    }

    // A string equal in all 60 bytes: the key takes node q's place, q leaves
    // the tree.
    void Replace(std::int64_t q) noexcept
    {
        using namespace lzh;
        const std::int64_t ql = static_cast<std::uint16_t>(left[q]);
        const std::int64_t qr = static_cast<std::uint16_t>(right[q]);
        const std::int64_t qp = static_cast<std::uint16_t>(parent[q]);
        parent[pos] = static_cast<std::int16_t>(qp);
        left[pos] = static_cast<std::int16_t>(ql);
        right[pos] = static_cast<std::int16_t>(qr);
        parent[ql] = static_cast<std::int16_t>(pos);
        parent[qr] = static_cast<std::int16_t>(pos);
        SideOf(right[qp] == q, left, right)[qp] = static_cast<std::int16_t>(pos);
        parent[q] = NoNode;
    }

    ZARVO_LZH_INLINE void Run() noexcept
    {
        while (!Step()) {
        }
    }
};

ZARVO_LZH_INLINE void TLZH::InsertString(int Pos) noexcept
{
    Descent<true> d(*this);
    if (d.Start(Pos)) d.Run();
    TakeMatch(d.best);
}

inline void TLZH::TakeMatch(std::uint32_t best) noexcept
{
    using namespace lzh;
    FMatchLen = static_cast<std::int16_t>(best >> 12);
    if (best != 0) FMatchDist = static_cast<std::int16_t>(WindowMask - (best & WindowMask));
}

// Inserts a position whose match nobody asks for.
ZARVO_LZH_INLINE void TLZH::PlaceString(int Pos) noexcept
{
    Descent<false> d(*this);
    if (d.Start(Pos)) d.Run();
}

// Inserts two positions whose first bytes differ, so that they go into
// different trees and the two walks cannot see each other. With Match the
// second one's match is kept, as InsertString would keep it.
template <bool Match> ZARVO_LZH_INLINE void TLZH::PlaceStringPair(int Pos0, int Pos1) noexcept
{
    Descent<false> a(*this);
    Descent<Match> b(*this);
    bool runA = a.Start(Pos0);
    bool runB = b.Start(Pos1);
    if (runA && runB) {
        for (;;) {
            const bool doneA = a.Step();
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
    if constexpr (Match) TakeMatch(b.best);
}

inline void TLZH::RemoveString(int Pos) noexcept
{
    using namespace lzh;
    std::int16_t* const left = FLeftChild;
    std::int16_t* const right = FRightChild;
    std::int16_t* const parent = FTreeParent;
    const std::int64_t p = Pos;
    const std::int64_t pp = static_cast<std::uint16_t>(parent[p]);
    if (pp == NoNode) return;
    const std::int64_t l = static_cast<std::uint16_t>(left[p]);
    const std::int64_t r = static_cast<std::uint16_t>(right[p]);
    // With one child or none, that child (or NoNode) takes p's place.
    std::int64_t q = l ^ ((l ^ r) & -std::int64_t{l == NoNode});
    if (l != NoNode && r != NoNode) {
        // Two children: the largest node of the left subtree takes p's place.
        q = l;
        std::int64_t n = static_cast<std::uint16_t>(right[q]);
        if (n != NoNode) {
            do {
                q = n;
                n = static_cast<std::uint16_t>(right[q]);
            } while (n != NoNode);
            const std::int64_t qp = static_cast<std::uint16_t>(parent[q]);
            const std::int64_t ql = static_cast<std::uint16_t>(left[q]);
            right[qp] = static_cast<std::int16_t>(ql);
            parent[ql] = static_cast<std::int16_t>(qp);
            left[q] = static_cast<std::int16_t>(l);
            parent[l] = static_cast<std::int16_t>(q);
        }
        right[q] = static_cast<std::int16_t>(r);
        parent[r] = static_cast<std::int16_t>(q);
    }
    parent[q] = static_cast<std::int16_t>(pp);
    SideOf(right[pp] == p, left, right)[pp] = static_cast<std::int16_t>(q);
    parent[p] = NoNode;
}

// ------------------------------------------------------------- Huffman model

inline void TLZH::ResetModel() noexcept
{
    using namespace lzh;
    for (int s = 0; s < SymbolCount; ++s) {
        FHuffWeight[s] = 1;
        FHuffChild[s] = static_cast<std::int16_t>(LeafBase + s);
        FHuffParent[LeafBase + s] = static_cast<std::int16_t>(s);
    }
    for (int i = 0, j = SymbolCount; j < SlotCount; i += 2, ++j) {
        FHuffWeight[j] = static_cast<std::uint16_t>(FHuffWeight[i] + FHuffWeight[i + 1]);
        FHuffChild[j] = static_cast<std::int16_t>(i);
        FHuffParent[i] = static_cast<std::int16_t>(j);
        FHuffParent[i + 1] = static_cast<std::int16_t>(j);
    }
    FHuffWeight[SlotCount] = 0xFFFF;
    FHuffParent[RootSlot] = 0;
}

inline void TLZH::RebuildModel() noexcept
{
    using namespace lzh;
    // Leaves to the bottom slots, in their order, weights halved rounding up.
    int j = 0;
    for (int i = 0; i < SlotCount; ++i) {
        if (FHuffChild[i] >= LeafBase) {
            FHuffWeight[j] = static_cast<std::uint16_t>((FHuffWeight[i] + 1u) / 2u);
            FHuffChild[j] = FHuffChild[i];
            ++j;
        }
    }
    // Inner slots: each new pair sum goes behind all slots of equal weight.
    for (int i = 0, j2 = SymbolCount; j2 < SlotCount; i += 2, ++j2) {
        const std::uint16_t f = static_cast<std::uint16_t>(FHuffWeight[i] + FHuffWeight[i + 1]);
        int k = j2 - 1;
        while (FHuffWeight[k] > f) --k;
        ++k;
        std::memmove(&FHuffWeight[k + 1], &FHuffWeight[k], sizeof(FHuffWeight[0]) * (j2 - k));
        std::memmove(&FHuffChild[k + 1], &FHuffChild[k], sizeof(FHuffChild[0]) * (j2 - k));
        FHuffWeight[k] = f;
        FHuffChild[k] = static_cast<std::int16_t>(i);
    }
    for (int k = 0; k < SlotCount; ++k) {
        const int v = FHuffChild[k];
        FHuffParent[v] = static_cast<std::int16_t>(k);
        if (v < LeafBase) FHuffParent[v + 1] = static_cast<std::int16_t>(k);
    }
}

// Slot c, just counted up to k, has overtaken the slot above it: c trades
// places with the last slot below k, which is returned.
inline int TLZH::Reorder(int c, std::uint16_t k) noexcept
{
    using namespace lzh;
    int l = c + 1;
    while (FHuffWeight[l] < k) ++l;
    --l;
    FHuffWeight[c] = FHuffWeight[l];
    FHuffWeight[l] = k;
    const int i = FHuffChild[c];
    const int j = FHuffChild[l];
    FHuffParent[i] = static_cast<std::int16_t>(l);
    if (i < LeafBase) FHuffParent[i + 1] = static_cast<std::int16_t>(l);
    FHuffChild[l] = static_cast<std::int16_t>(i);
    FHuffParent[j] = static_cast<std::int16_t>(c);
    if (j < LeafBase) FHuffParent[j + 1] = static_cast<std::int16_t>(c);
    FHuffChild[c] = static_cast<std::int16_t>(j);
    return l;
}

// Counts slot c and everything above it up to the root.
inline void TLZH::CountUpFrom(int c) noexcept
{
    do {
        const std::uint16_t k = ++FHuffWeight[c];
        if (k > FHuffWeight[c + 1]) c = Reorder(c, k);
        c = FHuffParent[c];
    } while (c != 0);
}

inline void TLZH::UpdateModel(int Symbol) noexcept
{
    using namespace lzh;
    if (FHuffWeight[RootSlot] == WeightLimit) RebuildModel();
    CountUpFrom(FHuffParent[LeafBase + Symbol]);
}

// UpdateModel for a symbol whose slots the caller has just walked: Path[0]
// is its leaf's slot and Path[d * Step] the slot d levels above it, up to a
// child of the root (depth slots in all). Until a slot overtakes its
// neighbour the counting goes up exactly these slots, so it needs no chain
// of parent lookups.
inline void TLZH::UpdateModelAlong(int Symbol, const std::int16_t* Path, int Step, int depth) noexcept
{
    using namespace lzh;
    if (FHuffWeight[RootSlot] == WeightLimit) {
        UpdateModel(Symbol);
        return;
    }
    for (int d = 0; d < depth; ++d) {
        const int c = Path[d * Step];
        const std::uint16_t k = ++FHuffWeight[c];
        if (k > FHuffWeight[c + 1]) [[unlikely]] {
            CountUpFrom(FHuffParent[Reorder(c, k)]);
            return;
        }
    }
    ++FHuffWeight[RootSlot]; // the sentinel above the root is never overtaken
}

// ---------------------------------------------------------------- bit stream

template <class Sink> inline void TLZH::PutBits(int Count, std::uint16_t Bits, Sink& out)
{
    FWriteBits = static_cast<std::uint16_t>(FWriteBits | (Bits >> FWriteBitCount));
    FWriteBitCount = static_cast<std::uint8_t>(FWriteBitCount + Count);
    if (FWriteBitCount < 8) return;
    out.Put(static_cast<std::uint8_t>(FWriteBits >> 8));
    FWriteBitCount = static_cast<std::uint8_t>(FWriteBitCount - 8);
    if (FWriteBitCount >= 8) {
        out.Put(static_cast<std::uint8_t>(FWriteBits));
        FCodedCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FCodedCount) + 2u);
        FWriteBitCount = static_cast<std::uint8_t>(FWriteBitCount - 8);
        FWriteBits = static_cast<std::uint16_t>(std::uint32_t{Bits} << (Count - FWriteBitCount));
    } else {
        FWriteBits = static_cast<std::uint16_t>(FWriteBits << 8);
        FCodedCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FCodedCount) + 1u);
    }
}

template <class Sink> inline void TLZH::FlushBits(Sink& out)
{
    if (FWriteBitCount == 0) return;
    out.Put(static_cast<std::uint8_t>(FWriteBits >> 8));
    FCodedCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FCodedCount) + 1u);
}

// Tops the read buffer up to at least 9 bits; missing input reads as zeros.
template <class Source> inline void TLZH::FillReadBits(Source& in)
{
    while (FReadBitCount <= 8) {
        std::uint8_t b;
        if (!in.Get(b)) b = 0;
        FReadBits = static_cast<std::uint16_t>(FReadBits | (b << (8 - FReadBitCount)));
        FReadBitCount = static_cast<std::uint8_t>(FReadBitCount + 8);
    }
}

template <class Source> inline int TLZH::ReadBit(Source& in)
{
    FillReadBits(in);
    const int bit = FReadBits >> 15;
    FReadBits = static_cast<std::uint16_t>(FReadBits << 1);
    --FReadBitCount;
    return bit;
}

template <class Source> inline int TLZH::Read8Bits(Source& in)
{
    FillReadBits(in);
    const int b = FReadBits >> 8;
    FReadBits = static_cast<std::uint16_t>(FReadBits << 8);
    FReadBitCount = static_cast<std::uint8_t>(FReadBitCount - 8);
    return b;
}

// ------------------------------------------------------------ symbol coding

template <class Sink> inline void TLZH::WriteSymbol(int Symbol, Sink& out)
{
    using namespace lzh;
    // The path from the leaf up; the bit nearest the root ends up on top.
    std::int16_t path[16];
    std::uint32_t code = 0;
    int n = 0;
    int k = FHuffParent[LeafBase + Symbol];
    do {
        path[n] = static_cast<std::int16_t>(k);
        code = (code >> 1) | (std::uint32_t(k & 1) << 31);
        ++n;
        k = FHuffParent[k];
    } while (k != RootSlot && n < 16);
    if (k == RootSlot) {
        PutBits(n, static_cast<std::uint16_t>(code >> 16), out);
        UpdateModelAlong(Symbol, path, 1, n);
    } else {
        WriteLongCode(Symbol, out);
        UpdateModel(Symbol);
    }
}

// A leaf deeper than 16 levels: its whole path goes out, 16 bits at a time.
template <class Sink> void TLZH::WriteLongCode(int Symbol, Sink& out)
{
    using namespace lzh;
    std::uint8_t bits[SlotCount];
    int n = 0;
    for (int k = FHuffParent[LeafBase + Symbol]; k != RootSlot; k = FHuffParent[k]) bits[n++] = k & 1;
    while (n > 0) {
        const int take = n < 16 ? n : 16;
        std::uint16_t word = 0;
        for (int t = 0; t < take; ++t) word = static_cast<std::uint16_t>(word | (bits[--n] << (15 - t)));
        PutBits(take, word, out);
    }
}

template <class Source> inline int TLZH::ReadSymbol(Source& in)
{
    using namespace lzh;
    // The slots from the root down, kept for the model's update.
    constexpr int Kept = 32;
    std::int16_t path[Kept];
    int n = 0;
    int c = FHuffChild[RootSlot];
    while (c < LeafBase) {
        const int slot = c + ReadBit(in);
        path[n & (Kept - 1)] = static_cast<std::int16_t>(slot);
        ++n;
        c = FHuffChild[slot];
    }
    const int Symbol = c - LeafBase;
    if (n <= Kept)
        UpdateModelAlong(Symbol, path + n - 1, -1, n);
    else
        UpdateModel(Symbol);
    return Symbol;
}

template <class Sink> inline void TLZH::WriteDistance(int Dist, Sink& out)
{
    const int u = Dist >> 6;
    PutBits(DistHighLen[u], static_cast<std::uint16_t>(DistHighCode[u] << 8), out);
    PutBits(6, static_cast<std::uint16_t>((Dist & 63) << 10), out);
}

template <class Source> inline int TLZH::ReadDistance(Source& in)
{
    int b = Read8Bits(in);
    const int u = DistDecodeHigh[b];
    for (int n = DistDecodeLen[b] - 2; n > 0; --n) b = ((b << 1) | ReadBit(in)) & 0xFFFF;
    return (u << 6) | (b & 63);
}

// ------------------------------------------------------------ whole streams

template <class Source, class Sink> void TLZH::Encode(Source& in, Sink& out, std::int32_t& Count)
{
    using namespace lzh;
    {
        LzhTablesGuard tables(*this);
        FSourceCount = 0;
        ResetModel();
        ResetTree();

        int s = 0;             // the window position whose byte is replaced next
        int r = FirstCodePos;  // the coding position; s stays 60 ahead of it
        std::memset(FWindow, ' ', FirstCodePos);
        int len = 0;
        std::uint8_t c;
        while (len < MaxMatch && in.Get(c)) FWindow[r + len++] = c;
        FSourceCount = len;

        for (int i = 1; i <= MaxMatch; ++i) InsertString(r - i);
        InsertString(r);

        do {
            if (FMatchLen > len) FMatchLen = static_cast<std::int16_t>(len);
            if (FMatchLen <= 2) {
                FMatchLen = 1;
                WriteSymbol(FWindow[r], out);
            } else {
                WriteSymbol(FMatchLen + 253, out);
                WriteDistance(FMatchDist, out);
            }
            const int last = FMatchLen;
            int i = 0;
            // Only the match found for the pass's last position is used; the
            // others are only placed in their trees, two at a time where
            // that gives the same trees as one after the other.
            auto advance = [&](std::uint8_t b) ZARVO_LZH_LAMBDA_INLINE {
                RemoveString(s);
                FWindow[s] = b;
                if (s < MaxMatch - 1) FWindow[s + WindowSize] = b;
                s = (s + 1) & WindowMask;
                r = (r + 1) & WindowMask;
            };
            bool reading = true;
            if ((last & 1) != 0) { // an odd one first, so that the pass ends on a pair
                reading = in.Get(c);
                if (reading) {
                    advance(c);
                    if (last == 1)
                        InsertString(r);
                    else
                        PlaceString(r);
                    i = 1;
                }
            }
            while (reading && i < last) {
                std::uint8_t c1;
                if (!in.Get(c)) break;
                if (!in.Get(c1)) {
                    advance(c);
                    InsertString(r);
                    ++i;
                    break;
                }
                const bool lastPair = i + 2 == last;
                const int s1 = (s + 1) & WindowMask;
                const int r0 = (r + 1) & WindowMask;
                const int r1 = (r + 2) & WindowMask;
                // The pair may be placed side by side when the two go into
                // different trees and the removal before the second leaves
                // the first one's tree alone.
                if (FWindow[r0] != FWindow[r1] && (FTreeParent[s1] == NoNode || FWindow[s1] != FWindow[r0])) {
                    advance(c);
                    advance(c1);
                    if (lastPair)
                        PlaceStringPair<true>(r0, r1);
                    else
                        PlaceStringPair<false>(r0, r1);
                } else {
                    advance(c);
                    PlaceString(r0);
                    advance(c1);
                    if (lastPair)
                        InsertString(r1);
                    else
                        PlaceString(r1);
                }
                i += 2;
            }
            FSourceCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FSourceCount) + unsigned(i));
            while (i < last) {
                ++i;
                RemoveString(s);
                s = (s + 1) & WindowMask;
                r = (r + 1) & WindowMask;
                if (--len != 0) InsertString(r);
            }
        } while (len > 0);
        FlushBits(out);
    }
    Count = FSourceCount;
}

template <class Source, class Sink> void TLZH::Decode(Source& in, Sink& out, std::int32_t Size)
{
    using namespace lzh;
    LzhTablesGuard tables(*this);
    ResetModel();
    std::memset(FWindow, ' ', FirstCodePos);

    // ReadSymbol and ReadDistance with the bit reader's state in locals,
    // which stay in registers; it goes back into the fields however the
    // decoding ends. Bytes are fetched exactly as ReadBit fetches them.
    struct Bits {
        TLZH& z;
        std::uint32_t bits;
        unsigned count;
        ~Bits()
        {
            z.FReadBits = static_cast<std::uint16_t>(bits);
            z.FReadBitCount = static_cast<std::uint8_t>(count);
        }
    } reader{*this, FReadBits, FReadBitCount};
    auto fill = [&]() ZARVO_LZH_LAMBDA_INLINE {
        while (reader.count <= 8) {
            std::uint8_t b;
            if (!in.Get(b)) b = 0;
            reader.bits |= unsigned{b} << (8 - reader.count);
            reader.count += 8;
        }
    };
    auto bit = [&]() ZARVO_LZH_LAMBDA_INLINE {
        fill();
        const int v = static_cast<int>(reader.bits >> 15);
        reader.bits = (reader.bits << 1) & 0xFFFF;
        --reader.count;
        return v;
    };

    int r = FirstCodePos;
    std::int64_t n = 0;
    while (n < Size) {
        constexpr int Kept = 32;
        std::int16_t path[Kept];
        int depth = 0;
        int c = FHuffChild[RootSlot];
        while (c < LeafBase) {
            const int slot = c + bit();
            path[depth & (Kept - 1)] = static_cast<std::int16_t>(slot);
            ++depth;
            c = FHuffChild[slot];
        }
        c -= LeafBase;
        if (depth <= Kept)
            UpdateModelAlong(c, path + depth - 1, -1, depth);
        else
            UpdateModel(c);

        if (c < 256) {
            out.Put(static_cast<std::uint8_t>(c));
            FWindow[r] = static_cast<std::uint8_t>(c);
            r = (r + 1) & WindowMask;
            ++n;
        } else {
            fill();
            int b = static_cast<int>(reader.bits >> 8);
            reader.bits = (reader.bits << 8) & 0xFFFF;
            reader.count -= 8;
            const int u = DistDecodeHigh[b];
            for (int k = DistDecodeLen[b] - 2; k > 0; --k) b = ((b << 1) | bit()) & 0xFFFF;
            const int p = (r - ((u << 6) | (b & 63)) - 1) & WindowMask;
            // Copied one byte at a time: the match may overlap what it writes.
            for (int k = 0; k <= c - 254; ++k) {
                const std::uint8_t v = FWindow[(p + k) & WindowMask];
                out.Put(v);
                FWindow[r] = v;
                r = (r + 1) & WindowMask;
            }
            n += c - 253;
        }
    }
}

} // namespace zarvo

#undef ZARVO_LZH_INLINE
#undef ZARVO_LZH_LAMBDA_INLINE
