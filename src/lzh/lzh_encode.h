// The LZH encoder: greedy LZSS over the match tree, each literal or match
// length coded with the adaptive model, each distance with the fixed prefix
// code. Only the match found at the position where a symbol starts is used;
// the positions a match covers are only placed in their trees, mostly next
// to their neighbours in the order without a walk, which gives the same
// trees as the walk and so the same bytes.
#pragma once

#include "lzh/lzh_bits.h"
#include "lzh/lzh_model.h"
#include "lzh/lzh_tree.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace zarvo::lzh {

// Writes the code of Symbol, its path from the root, and counts it. A code
// is shorter than 24 bits (see CountAndCode), so it goes in one piece.
template <class Sink> ZARVO_LZH_INLINE void WriteSymbol(HuffModel& model, BitWriter<Sink>& bits, int Symbol)
{
    std::uint64_t code;
    const int n = model.CountAndCode(Symbol, code);
    bits.PutCode(n, code);
}

// The distance's prefix code and its low six bits, at most 14 bits in one.
template <class Sink> ZARVO_LZH_INLINE void WriteDistance(BitWriter<Sink>& bits, int Dist)
{
    const int u = Dist >> 6;
    const int n = DistHighLen[u];
    bits.PutCode(n + 6, std::uint64_t{DistHighCode[u]} << 56 | std::uint64_t(Dist & 63) << (58 - n));
}

// The encoder's tree over one block, its tables a whole number of cache lines
// apart (the right links hold the roots too); the window and its mirror, with
// room for the 8-byte reads past a string's last byte, take far less than a
// stride.
inline constexpr std::ptrdiff_t EncoderStride = (WindowSize + 1 + 256 + 31) / 32 * 32;
static_assert(WindowBytes + 8 <= 2 * EncoderStride);
using EncoderTree = BasicMatchTree<WindowSize, EncoderStride>;

// Encodes everything in reaches; Count receives the bytes taken in.
template <class Source, class Sink> void Encode(TLZH& codec, Source& in, Sink& out, std::int32_t& Count)
{
    {
        Run run(codec);
        std::int32_t& sourceCount = run.SourceCount();
        sourceCount = 0;
        HuffModel model(run);
        // The tree's links, window and order links: the encoder's own, in
        // one block laid out as TreeTables describes, so that the walks keep
        // one pointer for all of them and the rest in registers. Cleared like
        // the codec's tables, so bytes not yet set read as 0 alike.
        std::unique_ptr<std::int16_t[]> tables(new (std::nothrow) std::int16_t[EncoderTree::BlockEntries]());
        if (!tables) throw ElzhException("LZH : Cannot get memory for dictionary tables");
        EncoderTree tree(tables.get());
        BitWriter<Sink> bits(out, run);
        model.ResetModel();
        tree.ResetTree();
        std::uint8_t* const window = tree.Window();

        int s = 0;             // the window position whose byte is replaced next
        int r = FirstCodePos;  // the coding position; s stays 60 ahead of it
        std::memset(window, ' ', FirstCodePos);
        int len = 0;
        std::uint8_t c;
        while (len < MaxMatch && in.Get(c)) window[r + len++] = c;
        sourceCount = len;

        for (int i = 1; i <= MaxMatch; ++i) tree.InsertString(r - i);
        tree.InsertString(r);

        do {
            if (tree.MatchLen > len) tree.MatchLen = static_cast<std::int16_t>(len);
            if (tree.MatchLen <= 2) {
                tree.MatchLen = 1;
                WriteSymbol(model, bits, window[r]);
            } else {
                WriteSymbol(model, bits, tree.MatchLen + 253);
                WriteDistance(bits, tree.MatchDist);
            }
            const int last = tree.MatchLen;
            int i = 0;
            // The positions a match covers only go into the tree; the one
            // after it starts the next symbol and needs its match.
            while (i < last) {
                if (!in.Get(c)) break;
                tree.RemoveString(s);
                window[s] = c;
                if (s < MaxMatch - 1) window[s + WindowSize] = c;
                s = (s + 1) & WindowMask;
                r = (r + 1) & WindowMask;
                if (++i == last)
                    tree.InsertString(r);
                else
                    tree.PlaceNext(r);
            }
            sourceCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(sourceCount) + unsigned(i));
            while (i < last) {
                ++i;
                tree.RemoveString(s);
                s = (s + 1) & WindowMask;
                r = (r + 1) & WindowMask;
                if (--len != 0) tree.InsertString(r);
            }
        } while (len > 0);
        bits.FlushBits();
        run.MatchLen() = tree.MatchLen;
        run.MatchDist() = tree.MatchDist;
    }
    Count = codec.SourceCount();
}

} // namespace zarvo::lzh
