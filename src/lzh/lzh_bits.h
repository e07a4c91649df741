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
#include <exception>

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

// The writer gathers bits in a 64-bit word and hands them on four bytes at a
// time, so that a code costs an or, an add and a compare. Between runs its
// state in the codec is what a byte-at-a-time writer leaves: the 0..7 bits of
// an unfinished byte, every whole byte already out.
template <class Sink> class BitWriter {
public:
    BitWriter(Sink& Out, const Fields& f) noexcept
        : out(Out), homeBits(f.WriteBits()), homeCount(f.WriteBitCount()), homeCoded(f.CodedCount()),
          bits(std::uint64_t{homeBits} << 48), count(homeCount), coded(static_cast<std::uint32_t>(homeCoded)),
          unwinding(std::uncaught_exceptions())
    {
    }
    // A writer dropped without FlushBits hands on its whole bytes here,
    // except while an exception unwinds (the stream is lost then anyway, and
    // a sink must not throw out of a destructor).
    ~BitWriter()
    {
        if (std::uncaught_exceptions() == unwinding) {
            Drain();
        } else {
            bits <<= count & ~7u;
            count &= 7;
        }
        homeBits = static_cast<std::uint16_t>(bits >> 48);
        homeCount = static_cast<std::uint8_t>(count);
        homeCoded = static_cast<std::int32_t>(coded);
    }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // Appends the top Count (0..32) bits of Code; the rest of Code is 0.
    ZARVO_LZH_INLINE void PutCode(int Count, std::uint64_t Code)
    {
        bits |= Code >> count;
        count += static_cast<unsigned>(Count);
        if (count < 32) return;
        out.Put(static_cast<std::uint8_t>(bits >> 56));
        out.Put(static_cast<std::uint8_t>(bits >> 48));
        out.Put(static_cast<std::uint8_t>(bits >> 40));
        out.Put(static_cast<std::uint8_t>(bits >> 32));
        bits <<= 32;
        count -= 32;
        coded += 4;
    }

    // Appends the top Count (1..16) bits of Bits; the rest of Bits is 0.
    // Every whole byte goes out at once.
    void PutBits(int Count, std::uint16_t Bits)
    {
        PutCode(Count, std::uint64_t{Bits} << 48);
        Drain();
    }

    // Pads the waiting bits with zeros to a whole byte and emits it.
    void FlushBits()
    {
        Drain();
        if (count == 0) return;
        out.Put(static_cast<std::uint8_t>(bits >> 56));
        coded += 1;
    }

private:
    // Emits every whole byte waiting.
    void Drain()
    {
        for (; count >= 8; count -= 8, bits <<= 8, ++coded) out.Put(static_cast<std::uint8_t>(bits >> 56));
    }

    Sink& out;
    std::uint16_t& homeBits;
    std::uint8_t& homeCount;
    std::int32_t& homeCoded;
    std::uint64_t bits;   // waiting bits, left-aligned
    unsigned count;       // 0..31 between calls
    std::uint32_t coded;  // bytes emitted in this run
    int unwinding;        // exceptions in flight when the writer was made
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
