// The LZH decoder: one symbol decoder walking the adaptive tree a bit at a
// time, the distance read through an 8-bit table, the match copied a byte at
// a time from the window (it may overlap what it writes). The stream holds no
// length, and past its end the bit reader supplies zero bits; the decoder
// counts what it read there, so it can tell a sound stream from one cut
// short, and, when asked to, gives up as soon as it is plainly decoding
// nothing but zeros instead of producing the whole size from them.
#pragma once

#include "lzh/lzh_bits.h"
#include "lzh/lzh_model.h"

#include <cstdint>
#include <cstring>

namespace zarvo::lzh {

// Reads one symbol's code and counts the symbol.
template <class Source> ZARVO_LZH_INLINE int ReadSymbol(HuffModel& model, BitReader<Source>& bits)
{
    // The slots from the root down, kept for the model's update.
    constexpr int Kept = 32;
    std::int16_t path[Kept];
    int n = 0;
    int c = model.ChildOf(RootSlot);
    while (c < LeafBase) {
        const int slot = c + bits.ReadBit();
        path[n & (Kept - 1)] = static_cast<std::int16_t>(slot);
        ++n;
        c = model.ChildOf(slot);
    }
    const int Symbol = c - LeafBase;
    if (n <= Kept)
        model.UpdateModelAlong(Symbol, path + n - 1, -1, n);
    else
        model.UpdateModel(Symbol);
    return Symbol;
}

template <class Source> ZARVO_LZH_INLINE int ReadDistance(BitReader<Source>& bits)
{
    int b = bits.Read8Bits();
    const int u = DistDecodeHigh[b];
    for (int n = DistDecodeLen[b] - 2; n > 0; --n) b = ((b << 1) | bits.ReadBit()) & 0xFFFF;
    return (u << 6) | (b & 63);
}

// How a decoding run ended.
enum class DecodeEnd {
    Whole,    // every bit decoded came from the input
    CutShort, // the last symbols took zero bits from past the end of the input
    GaveUp,   // stopped early: it had read far past the end of the input
};

// A sound stream never needs bytes past its end; the reader fetches at most
// two bytes ahead of the bits it takes. Past this many, decoding stops.
inline constexpr std::int64_t MaxOverread = 16;

// Decodes until at least Size bytes have been written (a match is copied
// whole, so up to 59 more). With StopPastEnd, it stops once it has fetched
// more than MaxOverread bytes past the end of the input, before writing
// anything decoded from them.
template <class Source, class Sink>
DecodeEnd Decode(TLZH& codec, Source& in, Sink& out, std::int32_t Size, bool StopPastEnd = false)
{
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
        const int c = ReadSymbol(model, bits);
        if (c < 256) {
            if (bits.Overread() > limit) [[unlikely]]
                return DecodeEnd::GaveUp;
            out.Put(static_cast<std::uint8_t>(c));
            window[r] = static_cast<std::uint8_t>(c);
            r = (r + 1) & WindowMask;
            ++n;
        } else {
            const int p = (r - ReadDistance(bits) - 1) & WindowMask;
            if (bits.Overread() > limit) [[unlikely]]
                return DecodeEnd::GaveUp;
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

} // namespace zarvo::lzh
