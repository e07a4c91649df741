// The two ends of the LZH bit stream, most significant bit first. Each keeps
// its few bits of state in locals while a run goes on (loaded from the
// codec's fields when it is made and stored back when it goes), so that the
// hot loops hold them in registers. A source or sink is any type with
//   bool Get(std::uint8_t& b)   -- false at the end, and again on every later call
//   void Put(std::uint8_t b)
// called inline: no indirect call per byte. A source may also have
//   std::size_t Take(std::uint8_t* to, std::size_t n)   -- n bytes, fewer only at the end
// for readers that want many bytes at once.
#pragma once

#include "lzh/lzh_format.h"

#include <cstddef>
#include <cstdint>

namespace zarvo::lzh {

// Up to n bytes from in, fewer only at its end: through Take when the source
// has it, else a byte at a time.
template <class Source> std::size_t TakeBytes(Source& in, std::uint8_t* to, std::size_t n)
{
    if constexpr (requires { in.Take(to, n); }) {
        return in.Take(to, n);
    } else {
        std::size_t k = 0;
        while (k < n && in.Get(to[k])) ++k;
        return k;
    }
}

template <class Sink> class BitWriter {
public:
    BitWriter(Sink& Out, const Fields& f) noexcept
        : out(Out), homeBits(f.WriteBits()), homeCount(f.WriteBitCount()), homeCoded(f.CodedCount()),
          bits(homeBits), count(homeCount), coded(static_cast<std::uint32_t>(homeCoded))
    {
    }
    ~BitWriter()
    {
        homeBits = bits;
        homeCount = count;
        homeCoded = static_cast<std::int32_t>(coded);
    }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // Appends the top Count (1..16) bits of Bits; the rest of Bits is 0.
    ZARVO_LZH_INLINE void PutBits(int Count, std::uint16_t Bits)
    {
        bits = static_cast<std::uint16_t>(bits | (Bits >> count));
        count = static_cast<std::uint8_t>(count + Count);
        if (count < 8) return;
        out.Put(static_cast<std::uint8_t>(bits >> 8));
        count = static_cast<std::uint8_t>(count - 8);
        if (count >= 8) {
            out.Put(static_cast<std::uint8_t>(bits));
            coded += 2;
            count = static_cast<std::uint8_t>(count - 8);
            bits = static_cast<std::uint16_t>(std::uint32_t{Bits} << (Count - count));
        } else {
            bits = static_cast<std::uint16_t>(bits << 8);
            coded += 1;
        }
    }

    // Pads the waiting bits with zeros to a whole byte and emits it.
    void FlushBits()
    {
        if (count == 0) return;
        out.Put(static_cast<std::uint8_t>(bits >> 8));
        coded += 1;
    }

private:
    Sink& out;
    std::uint16_t& homeBits;
    std::uint8_t& homeCount;
    std::int32_t& homeCoded;
    std::uint16_t bits;   // waiting bits, left-aligned
    std::uint8_t count;   // 0..7 between calls
    std::uint32_t coded;  // bytes emitted in this run
};

// The only bit reader. Past the end of the input it supplies zero bits, and
// counts every byte it fetched there: a sound stream needs none of those
// bits, so the count tells whether the stream was cut short.
template <class Source> class BitReader {
public:
    BitReader(Source& In, const Fields& f) noexcept
        : in(In), homeBits(f.ReadBits()), homeCount(f.ReadBitCount()), bits(homeBits), count(homeCount)
    {
    }
    ~BitReader()
    {
        homeBits = static_cast<std::uint16_t>(bits);
        homeCount = static_cast<std::uint8_t>(count);
    }
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    // Tops the buffer up to at least 9 bits, one byte at a time.
    ZARVO_LZH_INLINE void Fill()
    {
        while (count <= 8) {
            std::uint8_t b;
            if (!in.Get(b)) [[unlikely]] {
                b = 0;
                ++overread;
            }
            bits |= unsigned{b} << (8 - count);
            count += 8;
        }
    }

    ZARVO_LZH_INLINE int ReadBit()
    {
        Fill();
        const int v = static_cast<int>(bits >> 15);
        bits = (bits << 1) & 0xFFFF;
        --count;
        return v;
    }

    ZARVO_LZH_INLINE int Read8Bits()
    {
        Fill();
        const int v = static_cast<int>(bits >> 8);
        bits = (bits << 8) & 0xFFFF;
        count -= 8;
        return v;
    }

    // Bytes fetched after the input had ended.
    std::int64_t Overread() const noexcept { return overread; }
    // True when some bit taken so far lay past the end of the input: more
    // bytes were fetched there than the bits still waiting account for.
    bool TookBitsPastEnd() const noexcept { return overread * 8 > static_cast<std::int64_t>(count); }

private:
    Source& in;
    std::uint16_t& homeBits;
    std::uint8_t& homeCount;
    std::uint32_t bits;     // fetched but not taken, left-aligned in 16 bits
    unsigned count;         // 0..16
    std::int64_t overread = 0;
};

} // namespace zarvo::lzh
