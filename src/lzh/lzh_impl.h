// Internal: the codec's generic inner loops. Included by lzh.cpp and by
// clients that drive the codec through their own inline byte source and sink.
#pragma once

#include "lzh/lzh.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

} // namespace lzh

inline void TLZH::InsertString(int Pos) noexcept
{
    using namespace lzh;
    std::int16_t* const left = FLeftChild;
    std::int16_t* const right = FRightChild;
    std::int16_t* const parent = FTreeParent;
    const std::uint8_t* const window = FWindow;
    const std::uint8_t* const key = window + Pos;
    right[Pos] = NoNode;
    left[Pos] = NoNode;

    // The best match so far as one number: longer wins, then the smaller
    // distance code. 0 while no candidate agrees in 3 bytes or more.
    std::uint32_t best = 0;
    int node = FirstRoot + key[0];
    int p = right[node]; // a root has only its right link
    if (p == NoNode) {
        right[node] = static_cast<std::int16_t>(Pos);
        parent[Pos] = static_cast<std::int16_t>(node);
        FMatchLen = 0;
        return;
    }
    for (;;) {
        // Both links are fetched while the strings are compared, so the next
        // node is a selection rather than a load that waits for the result.
        const int l = left[p];
        const int r = right[p];
        bool greater;
        const int i = CompareStrings(key, window + p, greater);
        const std::uint32_t d = static_cast<std::uint32_t>(((Pos - p) & WindowMask) - 1);
        const std::uint32_t candidate = ((std::uint32_t(i) << 12) | (WindowMask - d)) & (0u - std::uint32_t(i >= MinMatch));
        best = candidate > best ? candidate : best;
        if (i == MaxMatch) break;
        node = p;
        // A mask rather than a branch: the direction is close to a coin toss.
        p = l ^ ((l ^ r) & -static_cast<int>(greater));
        if (p == NoNode) {
            (greater ? right : left)[node] = static_cast<std::int16_t>(Pos);
            parent[Pos] = static_cast<std::int16_t>(node);
            break;
        }
    }
    FMatchLen = static_cast<std::int16_t>(best >> 12);
    if (best != 0) FMatchDist = static_cast<std::int16_t>(WindowMask - (best & WindowMask));
    if (FMatchLen < MaxMatch) return;

    // A string equal in all 60 bytes: Pos takes p's place, p leaves the tree.
    parent[Pos] = parent[p];
    left[Pos] = left[p];
    right[Pos] = right[p];
    parent[left[p]] = static_cast<std::int16_t>(Pos);
    parent[right[p]] = static_cast<std::int16_t>(Pos);
    const int q = parent[p];
    if (right[q] == p)
        right[q] = static_cast<std::int16_t>(Pos);
    else
        left[q] = static_cast<std::int16_t>(Pos);
    parent[p] = NoNode;
}

inline void TLZH::RemoveString(int p) noexcept
{
    using namespace lzh;
    if (FTreeParent[p] == NoNode) return;
    int q;
    if (FRightChild[p] == NoNode) {
        q = FLeftChild[p];
    } else if (FLeftChild[p] == NoNode) {
        q = FRightChild[p];
    } else {
        // Two children: the largest node of the left subtree takes p's place.
        q = FLeftChild[p];
        if (FRightChild[q] != NoNode) {
            do q = FRightChild[q];
            while (FRightChild[q] != NoNode);
            FRightChild[FTreeParent[q]] = FLeftChild[q];
            FTreeParent[FLeftChild[q]] = FTreeParent[q];
            FLeftChild[q] = FLeftChild[p];
            FTreeParent[FLeftChild[p]] = static_cast<std::int16_t>(q);
        }
        FRightChild[q] = FRightChild[p];
        FTreeParent[FRightChild[p]] = static_cast<std::int16_t>(q);
    }
    FTreeParent[q] = FTreeParent[p];
    const int r = FTreeParent[p];
    if (FRightChild[r] == p)
        FRightChild[r] = static_cast<std::int16_t>(q);
    else
        FLeftChild[r] = static_cast<std::int16_t>(q);
    FTreeParent[p] = NoNode;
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

inline void TLZH::UpdateModel(int Symbol) noexcept
{
    using namespace lzh;
    if (FHuffWeight[RootSlot] == WeightLimit) RebuildModel();
    int c = FHuffParent[LeafBase + Symbol];
    do {
        const std::uint16_t k = ++FHuffWeight[c];
        if (k > FHuffWeight[c + 1]) {
            // Keep the slots sorted: c trades places with the last slot below k.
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
            c = l;
        }
        c = FHuffParent[c];
    } while (c != 0);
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
    std::uint32_t code = 0;
    int n = 0;
    int k = FHuffParent[LeafBase + Symbol];
    do {
        code = (code >> 1) | (std::uint32_t(k & 1) << 31);
        ++n;
        k = FHuffParent[k];
    } while (k != RootSlot && n < 16);
    if (k == RootSlot)
        PutBits(n, static_cast<std::uint16_t>(code >> 16), out);
    else
        WriteLongCode(Symbol, out);
    UpdateModel(Symbol);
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
    int c = FHuffChild[RootSlot];
    while (c < LeafBase) c = FHuffChild[c + ReadBit(in)];
    const int Symbol = c - LeafBase;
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
            while (i < last && in.Get(c)) {
                RemoveString(s);
                FWindow[s] = c;
                if (s < MaxMatch - 1) FWindow[s + WindowSize] = c;
                s = (s + 1) & WindowMask;
                r = (r + 1) & WindowMask;
                InsertString(r);
                ++i;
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
    int r = FirstCodePos;
    std::int64_t n = 0;
    while (n < Size) {
        const int c = ReadSymbol(in);
        if (c < 256) {
            out.Put(static_cast<std::uint8_t>(c));
            FWindow[r] = static_cast<std::uint8_t>(c);
            r = (r + 1) & WindowMask;
            ++n;
        } else {
            const int p = (r - ReadDistance(in) - 1) & WindowMask;
            // Copied one byte at a time: the match may overlap what it writes.
            for (int k = 0; k <= c - 254; ++k) {
                const std::uint8_t b = FWindow[(p + k) & WindowMask];
                out.Put(b);
                FWindow[r] = b;
                r = (r + 1) & WindowMask;
            }
            n += c - 253;
        }
    }
}

} // namespace zarvo
