// The LZH decoder in its plainest form, kept to check the fast one against:
// every bit through the bit-at-a-time reader, the tree walked from the root
// one bit at a time, every byte through the ring window and Put. It shares
// only the model's counting and the bit reader with the library (the
// model's rebuild is its own, the plain shifting insert); Decode must give
// the same bytes, the same calls on its source and sink, the same end and
// the same pending bits.
#pragma once

#include "lzh/lzh_bits.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_model.h"

#include <cstdint>
#include <cstring>

namespace zarvo::test {

// The model's rebuild as first written: leaves to the bottom, weights halved
// rounding up, then every pair sum inserted behind the slots of equal weight.
inline void ReferenceRebuild(std::uint16_t* weight, std::int16_t* parent, std::int16_t* child)
{
    using namespace lzh;
    int j = 0;
    for (int i = 0; i < SlotCount; ++i) {
        if (child[i] >= LeafBase) {
            weight[j] = static_cast<std::uint16_t>((weight[i] + 1u) / 2u);
            child[j] = child[i];
            ++j;
        }
    }
    for (int i = 0, j2 = SymbolCount; j2 < SlotCount; i += 2, ++j2) {
        const std::uint16_t f = static_cast<std::uint16_t>(weight[i] + weight[i + 1]);
        int k = j2 - 1;
        while (weight[k] > f) --k;
        ++k;
        std::memmove(&weight[k + 1], &weight[k], sizeof(weight[0]) * (j2 - k));
        std::memmove(&child[k + 1], &child[k], sizeof(child[0]) * (j2 - k));
        weight[k] = f;
        child[k] = static_cast<std::int16_t>(i);
    }
    for (int k = 0; k < SlotCount; ++k) {
        const int v = child[k];
        parent[v] = static_cast<std::int16_t>(k);
        if (v < LeafBase) parent[v + 1] = static_cast<std::int16_t>(k);
    }
}

template <class Source, class Sink>
lzh::DecodeEnd ReferenceDecode(TLZH& codec, Source& in, Sink& out, std::int32_t Size, bool StopPastEnd = false)
{
    using namespace lzh;
    Run run(codec);
    HuffModel model(run);
    model.ResetModel();
    std::uint8_t* const window = run.Window();
    std::memset(window, ' ', FirstCodePos);
    BitReader<Source> bits(in, run);
    const std::int64_t limit = StopPastEnd ? MaxOverread : INT64_MAX;

    int r = FirstCodePos;
    std::int64_t n = 0;
    while (n < Size) {
        int c = model.ChildOf(RootSlot);
        while (c < LeafBase) c = model.ChildOf(c + bits.ReadBit());
        c -= LeafBase;
        if (run.HuffWeight()[RootSlot] == WeightLimit) ReferenceRebuild(run.HuffWeight(), run.HuffParent(), run.HuffChild());
        model.UpdateModel(c);
        if (c < 256) {
            if (bits.Overread() > limit) return DecodeEnd::GaveUp;
            out.Put(static_cast<std::uint8_t>(c));
            window[r] = static_cast<std::uint8_t>(c);
            r = (r + 1) & WindowMask;
            ++n;
        } else {
            const int p = (r - ReadDistance(bits) - 1) & WindowMask;
            if (bits.Overread() > limit) return DecodeEnd::GaveUp;
            for (int k = 0; k <= c - 254; ++k) {
                const std::uint8_t v = window[(p + k) & WindowMask];
                out.Put(v);
                window[r] = v;
                r = (r + 1) & WindowMask;
            }
            n += c - 253;
        }
    }
    return bits.TookBitsPastEnd() ? DecodeEnd::CutShort : DecodeEnd::Whole;
}

} // namespace zarvo::test
