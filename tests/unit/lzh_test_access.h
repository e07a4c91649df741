// Test access to the LZH codec's layers, plus in-memory sources and sinks.
#pragma once

#include "lzh/lzh.h"
#include "lzh/lzh_impl.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace zarvo {

struct LzhTestAccess {
    TLZH& z;

    std::uint8_t* Window() { return z.FWindow; }
    std::int16_t* Left() { return z.FLeftChild; }
    std::int16_t* Right() { return z.FRightChild; }
    std::int16_t* Parent() { return z.FTreeParent; }
    std::uint16_t* HuffWeight() { return z.FHuffWeight; }
    std::int16_t* HuffParent() { return z.FHuffParent; }
    std::int16_t* HuffChild() { return z.FHuffChild; }
    int MatchLen() const { return z.FMatchLen; }
    int MatchDist() const { return z.FMatchDist; }
    int WriteBitCount() const { return z.FWriteBitCount; }
    int ReadBitCount() const { return z.FReadBitCount; }
    std::int32_t CodedCount() const { return z.FCodedCount; }
    bool HoldsTables() const
    {
        return z.FWindow || z.FLeftChild || z.FTreeParent || z.FRightChild || z.FHuffWeight || z.FHuffParent ||
               z.FHuffChild;
    }

    void ResetTree() { z.ResetTree(); }
    void InsertString(int pos) { z.InsertString(pos); }
    void RemoveString(int pos) { z.RemoveString(pos); }
    void ResetModel() { z.ResetModel(); }
    void UpdateModel(int symbol) { z.UpdateModel(symbol); }

    template <class Sink> void PutBits(int count, std::uint16_t bits, Sink& out) { z.PutBits(count, bits, out); }
    template <class Sink> void FlushBits(Sink& out) { z.FlushBits(out); }
    template <class Sink> void WriteSymbol(int symbol, Sink& out) { z.WriteSymbol(symbol, out); }
    template <class Sink> void WriteDistance(int dist, Sink& out) { z.WriteDistance(dist, out); }
    template <class Source> int ReadBit(Source& in) { return z.ReadBit(in); }
    template <class Source> int Read8Bits(Source& in) { return z.Read8Bits(in); }
    template <class Source> int ReadSymbol(Source& in) { return z.ReadSymbol(in); }
    template <class Source> int ReadDistance(Source& in) { return z.ReadDistance(in); }

    // The current code of a symbol as a string of 0 and 1, root first, read
    // off the parent links.
    std::string CodeOf(int symbol)
    {
        std::string code;
        for (int k = z.FHuffParent[lzh::LeafBase + symbol]; k != lzh::RootSlot; k = z.FHuffParent[k])
            code.insert(code.begin(), char('0' + (k & 1)));
        return code;
    }
};

namespace lzhtest {

using Bytes = std::vector<std::uint8_t>;

struct VecSink {
    Bytes data;
    void Put(std::uint8_t b) { data.push_back(b); }
};

// Hands out a byte range; false at the end and on every later call.
struct SpanSource {
    const std::uint8_t* p;
    const std::uint8_t* end;
    std::size_t calls = 0;
    explicit SpanSource(const Bytes& v) : p(v.data()), end(v.data() + v.size()) {}
    bool Get(std::uint8_t& b)
    {
        ++calls;
        if (p == end) return false;
        b = *p++;
        return true;
    }
};

// Collects bits given as a string of 0 and 1 into bytes, padded with zeros.
inline Bytes BitsToBytes(const std::string& bits)
{
    Bytes out((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

inline Bytes Encode(const Bytes& input, std::int32_t* count = nullptr, TLZH* codec = nullptr)
{
    TLZH local;
    TLZH& z = codec ? *codec : local;
    SpanSource in(input);
    VecSink out;
    std::int32_t n = -1;
    z.Encode(in, out, n);
    if (count) *count = n;
    return out.data;
}

inline Bytes Decode(const Bytes& stream, std::int32_t size, TLZH* codec = nullptr)
{
    TLZH local;
    TLZH& z = codec ? *codec : local;
    SpanSource in(stream);
    VecSink out;
    z.Decode(in, out, size);
    return out.data;
}

inline Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes ReadTestFile(const std::string& name)
{
    std::ifstream f(std::string(ZP_TEST_DATA) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed, int alphabet = 256)
{
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng() % alphabet);
    return v;
}

inline std::uint64_t Fnv1a(const Bytes& v)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (auto b : v) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

} // namespace lzhtest
} // namespace zarvo
