// The LZH decoder in its plainest form, kept to check the fast one against:
// every bit through the bit-at-a-time reader, the tree walked from the root
// one bit at a time, every byte through the ring window and Put. It shares
// only the model and the bit reader with the library; Decode must give the
// same bytes, the same calls on its source and sink, the same end and the
// same pending bits.
#pragma once

#include "lzh/lzh_bits.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_model.h"

#include <cstdint>
#include <cstring>

namespace zarvo::test {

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
