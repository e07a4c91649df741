// Test access to the LZH codec's layers, plus in-memory sources and sinks.
#pragma once

#include "lzh/lzh.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_encode.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace zarvo {

// Drives one stage at a time through the same code the encoder and decoder
// run; state that a stage keeps in locals during a run (bit buffers, the last
// match) goes back into the codec's fields after every call.
struct LzhTestAccess {
    TLZH& z;
    // The tree's order links, which the encoder keeps beside the codec's
    // tables.
    std::vector<std::int16_t> order = std::vector<std::int16_t>(2 * lzh::MatchTree::TableSize);

    lzh::Fields F() const { return lzh::Fields{z}; }
    lzh::MatchTree Tree() { return lzh::MatchTree(F(), order.data(), order.data() + lzh::MatchTree::TableSize); }
    lzh::HuffModel Model() const { return lzh::HuffModel(F()); }

    std::uint8_t* Window() { return F().Window(); }
    std::int16_t* Left() { return F().LeftChild(); }
    std::int16_t* Right() { return F().RightChild(); }
    std::int16_t* Parent() { return F().TreeParent(); }
    std::uint16_t* HuffWeight() { return F().HuffWeight(); }
    std::int16_t* HuffParent() { return F().HuffParent(); }
    std::int16_t* HuffChild() { return F().HuffChild(); }
    int MatchLen() const { return F().MatchLen(); }
    int MatchDist() const { return F().MatchDist(); }
    int WriteBitCount() const { return F().WriteBitCount(); }
    int ReadBitCount() const { return F().ReadBitCount(); }
    std::int32_t CodedCount() const { return F().CodedCount(); }
    bool HoldsTables() const
    {
        const lzh::Fields f = F();
        return f.Window() || f.LeftChild() || f.TreeParent() || f.RightChild() || f.HuffWeight() ||
               f.HuffParent() || f.HuffChild();
    }

    void ResetTree() { Tree().ResetTree(); }
    void InsertString(int pos)
    {
        lzh::MatchTree t = Tree();
        t.MatchDist = F().MatchDist(); // a search without a match leaves the distance as it was
        t.InsertString(pos);
        F().MatchLen() = t.MatchLen;
        F().MatchDist() = t.MatchDist;
    }
    void RemoveString(int pos) { Tree().RemoveString(pos); }
    // Searches as FindString packs a match: length << 12 | (4095 - distance).
    std::uint32_t FindString(int pos) { return Tree().FindString(pos); }
    void FindStringPair(int pos0, int pos1, std::uint32_t& best0, std::uint32_t& best1)
    {
        Tree().FindStringPair(pos0, pos1, best0, best1);
    }
    void ResetModel() { Model().ResetModel(); }
    void UpdateModel(int symbol) { Model().UpdateModel(symbol); }

    template <class Sink> void PutBits(int count, std::uint16_t bits, Sink& out)
    {
        lzh::BitWriter<Sink>(out, F()).PutBits(count, bits);
    }
    template <class Sink> void FlushBits(Sink& out) { lzh::BitWriter<Sink>(out, F()).FlushBits(); }
    template <class Sink> void WriteSymbol(int symbol, Sink& out)
    {
        lzh::HuffModel m = Model();
        lzh::BitWriter<Sink> w(out, F());
        lzh::WriteSymbol(m, w, symbol);
    }
    template <class Sink> void WriteDistance(int dist, Sink& out)
    {
        lzh::BitWriter<Sink> w(out, F());
        lzh::WriteDistance(w, dist);
    }
    template <class Source> int ReadBit(Source& in) { return lzh::BitReader<Source>(in, F()).ReadBit(); }
    template <class Source> int Read8Bits(Source& in) { return lzh::BitReader<Source>(in, F()).Read8Bits(); }
    template <class Source> int ReadSymbol(Source& in)
    {
        lzh::HuffModel m = Model();
        lzh::BitReader<Source> r(in, F());
        return lzh::ReadSymbol(m, r);
    }
    template <class Source> int ReadDistance(Source& in)
    {
        lzh::BitReader<Source> r(in, F());
        return lzh::ReadDistance(r);
    }

    // The current code of a symbol as a string of 0 and 1, root first, read
    // off the parent links.
    std::string CodeOf(int symbol)
    {
        std::string code;
        const std::int16_t* parent = HuffParent();
        for (int k = parent[lzh::LeafBase + symbol]; k != lzh::RootSlot; k = parent[k])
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

// The same bytes, lent to the decoder: it takes them from the buffer and
// calls Get only past the end.
struct LendingSpanSource {
    const std::uint8_t* p;
    const std::uint8_t* end;
    std::size_t taken = 0; // bytes given, through Get or Skip
    explicit LendingSpanSource(const Bytes& v) : p(v.data()), end(v.data() + v.size()) {}
    bool Get(std::uint8_t& b)
    {
        if (p == end) return false;
        b = *p++;
        ++taken;
        return true;
    }
    std::span<const std::uint8_t> Buffered() const { return {p, static_cast<std::size_t>(end - p)}; }
    void Skip(std::size_t n)
    {
        p += n;
        taken += n;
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
    lzh::Encode(z, in, out, n);
    if (count) *count = n;
    return out.data;
}

inline Bytes Decode(const Bytes& stream, std::int32_t size, TLZH* codec = nullptr)
{
    TLZH local;
    TLZH& z = codec ? *codec : local;
    SpanSource in(stream);
    VecSink out;
    lzh::Decode(z, in, out, size);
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
