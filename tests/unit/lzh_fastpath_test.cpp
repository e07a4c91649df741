// The encoder's shortcuts against the plain algorithm: positions inside a
// match placed two at a time without a match search, and the model counted
// along the path that coding a symbol has just walked. Both must leave the
// trees, the model and so every output byte exactly as the plain steps do.
#include "lzh_test_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zarvo {
namespace {

using namespace lzhtest;

// The encoder written out step by step with one InsertString and one
// RemoveString per position, as the format defines it.
Bytes PlainEncode(const Bytes& input, std::int32_t& count)
{
    using namespace lzh;
    TLZH z;
    LzhTestAccess a{z};
    z.AllocTables();
    a.ResetModel();
    a.ResetTree();
    std::uint8_t* w = a.Window();
    std::memset(w, ' ', FirstCodePos);
    std::size_t k = 0;
    int s = 0, r = FirstCodePos, len = 0;
    while (len < MaxMatch && k < input.size()) w[r + len++] = input[k++];
    for (int i = 1; i <= MaxMatch; ++i) a.InsertString(r - i);
    a.InsertString(r);
    int matchLen = a.MatchLen();
    VecSink out;
    do {
        if (matchLen > len) matchLen = len;
        if (matchLen <= 2) {
            matchLen = 1;
            a.WriteSymbol(w[r], out);
        } else {
            a.WriteSymbol(matchLen + 253, out);
            a.WriteDistance(a.MatchDist(), out);
        }
        int i = 0;
        while (i < matchLen && k < input.size()) {
            a.RemoveString(s);
            w[s] = input[k];
            if (s < MaxMatch - 1) w[s + WindowSize] = input[k];
            ++k;
            s = (s + 1) & WindowMask;
            r = (r + 1) & WindowMask;
            a.InsertString(r);
            ++i;
        }
        while (i < matchLen) {
            ++i;
            a.RemoveString(s);
            s = (s + 1) & WindowMask;
            r = (r + 1) & WindowMask;
            if (--len != 0) a.InsertString(r);
        }
        matchLen = a.MatchLen();
    } while (len > 0);
    a.FlushBits(out);
    z.FreeTables();
    count = static_cast<std::int32_t>(k);
    return out.data;
}

Bytes Pattern(const std::string& unit, std::size_t n)
{
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(unit[i % unit.size()]);
    return v;
}

struct FastPathCase {
    const char* name;
    std::function<Bytes()> make;
};

// Inputs chosen for what the pairing must get right: neighbours with the
// same first byte (one tree), a removal in the tree of the first of a pair,
// 60-byte repeats that replace nodes inside a pair, odd and even match
// lengths, the input ending inside a pair, and the ring wrapping around.
const FastPathCase kCases[] = {
    {"text", [] { return ReadTestFile("alice29.txt"); }},
    {"one_byte_run", [] { return Bytes(9000, 'a'); }},
    {"two_byte_period", [] { return Pattern("ab", 9001); }},
    {"period_61", [] { return Pattern(std::string(60, 'x') + "y", 9000); }},
    {"period_7_then_text", [] {
         Bytes v = Pattern("abcdefg", 5000);
         const Bytes t = ReadTestFile("xargs.1");
         v.insert(v.end(), t.begin(), t.end());
         return v;
     }},
    {"random_2_values", [] { return RandomBytes(30000, 5, 2); }},
    {"random_3_values", [] { return RandomBytes(30000, 6, 3); }},
    {"random_4_values", [] { return RandomBytes(30000, 7, 4); }},
    {"random_bytes", [] { return RandomBytes(20000, 8); }},
    {"repeated_random_block", [] {
         const Bytes unit = RandomBytes(300, 9, 16);
         Bytes v;
         for (int i = 0; i < 40; ++i) v.insert(v.end(), unit.begin(), unit.end() - (i % 7));
         return v;
     }},
};

void PrintTo(const FastPathCase& c, std::ostream* os) { *os << c.name; }

class LzhFastPath : public ::testing::TestWithParam<FastPathCase> {};

TEST_P(LzhFastPath, EncoderGivesThePlainAlgorithmsBytes)
{
    const Bytes input = GetParam().make();
    ASSERT_FALSE(input.empty());
    std::int32_t plainCount = -1, count = -1;
    const Bytes plain = PlainEncode(input, plainCount);
    EXPECT_EQ(Encode(input, &count), plain);
    EXPECT_EQ(count, plainCount);
}

INSTANTIATE_TEST_SUITE_P(Lzh, LzhFastPath, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LzhFastPathEnd, EveryEndingOfRepeatsMatchesThePlainAlgorithm)
{
    // Long matches cut by the end of the input at every offset, so that it
    // falls before, inside and after a pair of a pass of either parity.
    const Bytes unit = FromString("the cat sat on the mat; ");
    Bytes text;
    while (text.size() < 400) text.insert(text.end(), unit.begin(), unit.end());
    for (std::size_t n = 0; n <= 260; ++n) {
        const Bytes input(text.begin(), text.begin() + n);
        std::int32_t plainCount = -1;
        ASSERT_EQ(Encode(input), PlainEncode(input, plainCount)) << n;
    }
}

TEST(LzhFastPathModel, CountingAlongTheWalkedPathEqualsUpdateModel)
{
    // Model A counts with UpdateModel alone; B codes each symbol (counting
    // along the path that WriteSymbol walked), C decodes B's stream (counting
    // along the path that ReadSymbol walked). After every symbol the three
    // models hold the same tables, through reorders, rebuilds and leaves
    // deeper than the kept paths.
    TLZH za, zb, zc;
    LzhTestAccess a{za}, b{zb}, c{zc};
    for (TLZH* z : {&za, &zb, &zc}) z->AllocTables();
    a.ResetModel();
    b.ResetModel();
    c.ResetModel();

    std::vector<int> symbols;
    // A Fibonacci-like ladder drives a few leaves very deep first.
    long below = lzh::SymbolCount - 9, belowThat = 256;
    for (int i = 0; i < 9; ++i) {
        const long weight = belowThat + 30;
        for (long n = 1; n < weight; ++n) symbols.push_back(i);
        belowThat = below;
        below += weight;
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 150000; ++i) {
        const int base = i / 9000 * 31 % lzh::SymbolCount;
        symbols.push_back(rng() % 6 ? (base + static_cast<int>(rng() % 5)) % lzh::SymbolCount
                                    : static_cast<int>(rng() % lzh::SymbolCount));
    }

    auto same = [&](LzhTestAccess& x, LzhTestAccess& y) {
        return std::memcmp(x.HuffWeight(), y.HuffWeight(), (lzh::SlotCount + 1) * 2) == 0 &&
               std::memcmp(x.HuffParent(), y.HuffParent(), (lzh::SlotCount + lzh::SymbolCount) * 2) == 0 &&
               std::memcmp(x.HuffChild(), y.HuffChild(), lzh::SlotCount * 2) == 0;
    };
    VecSink out;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        a.UpdateModel(symbols[i]);
        b.WriteSymbol(symbols[i], out);
        ASSERT_TRUE(same(a, b)) << "after writing symbol " << i;
    }
    b.FlushBits(out);
    a.ResetModel();
    SpanSource in(out.data);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        a.UpdateModel(symbols[i]);
        ASSERT_EQ(c.ReadSymbol(in), symbols[i]) << i;
        ASSERT_TRUE(same(a, c)) << "after reading symbol " << i;
    }
    for (TLZH* z : {&za, &zb, &zc}) z->FreeTables();
}

} // namespace
} // namespace zarvo
