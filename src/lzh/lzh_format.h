// The LZH stream's fixed numbers and the distance prefix code, shared by the
// match tree, the model, the bit streams, the encoder and the decoder. Kept
// apart so that each stage's header depends on this one and not on another
// stage. Internal: included by lzh.cpp, the component and the tests.
#pragma once

#include "lzh/lzh.h"

#include <array>
#include <cstdint>

// The inner steps must be inlined for their state to stay in registers; the
// compiler's own judgement does not always get there.
#if defined(__GNUC__) || defined(__clang__)
#define ZARVO_LZH_INLINE inline __attribute__((always_inline))
#define ZARVO_LZH_INLINE_LAMBDA __attribute__((always_inline))
#else
#define ZARVO_LZH_INLINE inline
#define ZARVO_LZH_INLINE_LAMBDA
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

// The codec's fields as the stages see them. The stages are built over raw
// tables, so that each can be driven alone (the tests do); only this reaches
// into TLZH.
struct Fields {
    TLZH& z;

    std::uint8_t* Window() const noexcept { return z.FWindow; }
    std::int16_t* LeftChild() const noexcept { return z.FLeftChild; }
    std::int16_t* TreeParent() const noexcept { return z.FTreeParent; }
    std::int16_t* RightChild() const noexcept { return z.FRightChild; }
    std::uint16_t* HuffWeight() const noexcept { return z.FHuffWeight; }
    std::int16_t* HuffParent() const noexcept { return z.FHuffParent; }
    std::int16_t* HuffChild() const noexcept { return z.FHuffChild; }
    std::int32_t& SourceCount() const noexcept { return z.FSourceCount; }
    std::int16_t& MatchLen() const noexcept { return z.FMatchLen; }
    std::int16_t& MatchDist() const noexcept { return z.FMatchDist; }
    std::uint16_t& WriteBits() const noexcept { return z.FWriteBits; }
    std::uint8_t& WriteBitCount() const noexcept { return z.FWriteBitCount; }
    std::int32_t& CodedCount() const noexcept { return z.FCodedCount; }
    std::uint16_t& ReadBits() const noexcept { return z.FReadBits; }
    std::uint8_t& ReadBitCount() const noexcept { return z.FReadBitCount; }
};

// One encoding or decoding run: takes the tables when it starts and gives
// them back however it ends. Freeing cannot fail, so the destructor never
// throws and an exception from a callback passes through unchanged.
struct Run : Fields {
    explicit Run(TLZH& codec) : Fields{codec} { z.AllocTables(); }
    ~Run() { z.FreeTables(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

} // namespace lzh

inline constexpr std::array<std::uint8_t, 64> DistHighLen = lzh::MakeDistHighLen();
inline constexpr std::array<std::uint8_t, 64> DistHighCode = lzh::MakeDistHighCode();
inline constexpr std::array<std::uint8_t, 256> DistDecodeHigh = lzh::MakeDistDecode(false);
inline constexpr std::array<std::uint8_t, 256> DistDecodeLen = lzh::MakeDistDecode(true);

} // namespace zarvo
