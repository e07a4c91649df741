// The LZH encoder: greedy LZSS over the match tree, each literal or match
// length coded with the adaptive model, each distance with the fixed prefix
// code. Only the match found at the position where a symbol starts is used;
// the positions a match covers are only placed in their trees, two
// neighbours at a time, which gives the same trees as one after the other
// and so the same bytes.
#pragma once

#include "lzh/lzh_bits.h"
#include "lzh/lzh_model.h"
#include "lzh/lzh_tree.h"

#include <cstdint>
#include <cstring>

namespace zarvo::lzh {

// Writes the code of Symbol, its path from the root, and counts it.
template <class Sink> ZARVO_LZH_INLINE void WriteSymbol(HuffModel& model, BitWriter<Sink>& bits, int Symbol)
{
    std::uint64_t code;
    const int n = model.CountAndCode(Symbol, code);
    if (n <= 16) [[likely]] {
        bits.PutBits(n, static_cast<std::uint16_t>(code >> 48));
        return;
    }
    for (int done = 0; done < n; done += 16)
        bits.PutBits(n - done < 16 ? n - done : 16, static_cast<std::uint16_t>(code >> (48 - done)));
}

template <class Sink> ZARVO_LZH_INLINE void WriteDistance(BitWriter<Sink>& bits, int Dist)
{
    const int u = Dist >> 6;
    bits.PutBits(DistHighLen[u], static_cast<std::uint16_t>(DistHighCode[u] << 8));
    bits.PutBits(6, static_cast<std::uint16_t>((Dist & 63) << 10));
}

// Encodes everything in reaches; Count receives the bytes taken in.
template <class Source, class Sink> void Encode(TLZH& codec, Source& in, Sink& out, std::int32_t& Count)
{
    {
        Run run(codec);
        std::int32_t& sourceCount = run.SourceCount();
        sourceCount = 0;
        HuffModel model(run);
        MatchTree tree(run);
        BitWriter<Sink> bits(out, run);
        model.ResetModel();
        tree.ResetTree();
        std::uint8_t* const window = run.Window();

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
            auto advance = [&](std::uint8_t b, bool keep) ZARVO_LZH_LAMBDA_INLINE {
                if (!keep) tree.RemoveString(s);
                window[s] = b;
                if (s < MaxMatch - 1) window[s + WindowSize] = b;
                s = (s + 1) & WindowMask;
                r = (r + 1) & WindowMask;
            };
            // Each position waits for the next, so that the two can be
            // placed side by side. The position that leaves between them
            // must still be there for the first walk: when it is in the
            // first one's tree, it leaves after both walks if the second
            // goes into another tree, and otherwise the first goes in
            // alone, as it would in order. (Its byte is replaced before
            // the walks, but no walk reads a node's first byte.)
            int waiting = -1;
            auto place = [&](bool match) ZARVO_LZH_LAMBDA_INLINE {
                if (match)
                    tree.InsertString(waiting);
                else
                    tree.PlaceString(waiting);
                waiting = -1;
            };
            while (i < last) {
                if (!in.Get(c)) break;
                const int leaving = s;
                bool late = false;
                if (waiting >= 0 && tree.InTree(s) && window[s] == window[waiting]) {
                    if (window[(r + 1) & WindowMask] != window[waiting])
                        late = true;
                    else
                        place(false);
                }
                advance(c, late);
                ++i;
                const bool lastOne = i == last;
                if (waiting >= 0) {
                    if (lastOne)
                        tree.PlaceStringPair<true>(waiting, r);
                    else
                        tree.PlaceStringPair<false>(waiting, r);
                    if (late) tree.RemoveString(leaving);
                    waiting = -1;
                    continue;
                }
                waiting = r;
                if (lastOne) place(true);
            }
            // The input ended with one waiting.
            if (waiting >= 0) place(true);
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
