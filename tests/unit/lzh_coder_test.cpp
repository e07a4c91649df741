// The coding layer of the LZH codec: adaptive Huffman model, symbol and
// distance codes, bit writer and reader.
#include "lzh_test_access.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace zarvo {
namespace {

using namespace lzhtest;

// How often to count symbols 0..8 so that their weights climb like a
// Fibonacci ladder on top of the 305 untouched leaves: those end up 17 or 18
// levels deep. Each step clears the one below by 30, so a few dozen further
// symbols do not flatten the ladder.
std::vector<long> LadderCounts()
{
    std::vector<long> counts;
    long below = lzh::SymbolCount - 9, belowThat = 256;
    for (int i = 0; i < 9; ++i) {
        const long weight = belowThat + 30;
        counts.push_back(weight - 1); // every leaf starts at weight 1
        belowThat = below;
        below += weight;
    }
    return counts;
}

// A codec holding its tables with a fresh model, as at the start of a run.
class LzhCoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        z.AllocTables();
        a.ResetModel();
    }
    void TearDown() override { z.FreeTables(); }

    // Slots sorted by weight, every inner weight the sum of its children,
    // parent links matching the child links, every symbol on exactly one leaf.
    void ExpectModelSound()
    {
        const std::uint16_t* w = a.HuffWeight();
        const std::int16_t* parent = a.HuffParent();
        const std::int16_t* child = a.HuffChild();
        EXPECT_EQ(w[lzh::SlotCount], 0xFFFF);
        std::vector<int> leafOf(lzh::SymbolCount, -1);
        for (int k = 0; k < lzh::SlotCount; ++k) {
            if (k > 0) {
                ASSERT_LE(w[k - 1], w[k]) << "slot " << k;
            }
            const int v = child[k];
            if (v >= lzh::LeafBase) {
                ASSERT_LT(v - lzh::LeafBase, lzh::SymbolCount);
                ASSERT_EQ(leafOf[v - lzh::LeafBase], -1);
                leafOf[v - lzh::LeafBase] = k;
                ASSERT_EQ(parent[v], k);
            } else {
                ASSERT_EQ(v % 2, 0);
                ASSERT_EQ(w[k], w[v] + w[v + 1]) << "slot " << k;
                ASSERT_EQ(parent[v], k);
                ASSERT_EQ(parent[v + 1], k);
            }
        }
        EXPECT_EQ(parent[lzh::RootSlot], 0);
    }

    std::uint32_t LeafWeightSum()
    {
        std::uint32_t sum = 0;
        for (int s = 0; s < lzh::SymbolCount; ++s) sum += a.HuffWeight()[a.HuffParent()[lzh::LeafBase + s]];
        return sum;
    }

    void GrowDeepTree()
    {
        const auto counts = LadderCounts();
        for (int i = 0; i < 9; ++i)
            for (long n = 0; n < counts[i]; ++n) a.UpdateModel(i);
    }

    TLZH z;
    LzhTestAccess a{z};
};

TEST_F(LzhCoder, FreshModelCodes)
{
    const std::pair<int, const char*> codes[] = {
        {0, "110001100"}, {97, "111101101"}, {115, "111111111"}, {116, "00000000"},
        {255, "10001011"}, {256, "10001100"}, {313, "11000101"},
    };
    for (const auto& [symbol, code] : codes) EXPECT_EQ(a.CodeOf(symbol), code) << symbol;
    ExpectModelSound();
}

TEST_F(LzhCoder, WritingASymbolEmitsItsCodeThenAdaptsTheModel)
{
    VecSink out;
    a.WriteSymbol(97, out);
    a.FlushBits(out);
    EXPECT_EQ(out.data, (Bytes{0xF6, 0x80}));
    EXPECT_EQ(a.CodedCount(), 2);
    EXPECT_EQ(a.CodeOf(97), "11000101");
    EXPECT_EQ(a.CodeOf(98), "111101110");
    ExpectModelSound();
}

TEST_F(LzhCoder, SymbolsWrittenAreReadBackByASecondModel)
{
    TLZH z2;
    LzhTestAccess b{z2};
    z2.AllocTables();
    b.ResetModel();
    std::vector<int> symbols(20000);
    std::mt19937 rng(4);
    for (auto& s : symbols) s = rng() % 7 == 0 ? static_cast<int>(rng() % lzh::SymbolCount) : static_cast<int>(rng() % 20);
    VecSink out;
    for (int s : symbols) a.WriteSymbol(s, out);
    a.FlushBits(out);
    SpanSource in(out.data);
    for (int s : symbols) ASSERT_EQ(b.ReadSymbol(in), s);
    z2.FreeTables();
    ExpectModelSound();
}

struct DistanceCase {
    int dist;
    const char* bits;
};

TEST_F(LzhCoder, DistanceCodesBothWays)
{
    const DistanceCase cases[] = {
        {0, "000000000"}, {64, "0010000000"}, {4035, "11111111000011"}, {4095, "11111111111111"},
        {1, "000000001"}, {63 * 64 - 1, "11111110111111"}, {12 * 64 + 5, "100100000101"},
    };
    for (const auto& c : cases) {
        VecSink out;
        a.WriteDistance(c.dist, out);
        EXPECT_EQ(a.WriteBitCount(), static_cast<int>(std::string(c.bits).size() % 8)) << c.dist;
        a.FlushBits(out);
        EXPECT_EQ(out.data, BitsToBytes(c.bits)) << c.dist;
        SpanSource in(out.data);
        EXPECT_EQ(a.ReadDistance(in), c.dist) << c.dist;
        z.AllocTables();
        a.ResetModel();
    }
}

TEST_F(LzhCoder, EveryDistanceRoundTripsBehindOddBitOffsets)
{
    VecSink out;
    // Bits 10110 in front of each, cut to 1..5 of them.
    auto prefix = [](int n) { return static_cast<std::uint16_t>(0xB000 & (0xFFFF << (16 - n))); };
    for (int d = 0; d < 4096; ++d) {
        a.PutBits(1 + d % 5, prefix(1 + d % 5), out);
        a.WriteDistance(d, out);
    }
    a.FlushBits(out);
    SpanSource in(out.data);
    for (int d = 0; d < 4096; ++d) {
        for (int k = 0; k < 1 + d % 5; ++k) ASSERT_EQ(a.ReadBit(in), (0xB000 >> (15 - k)) & 1);
        ASSERT_EQ(a.ReadDistance(in), d);
    }
}

TEST_F(LzhCoder, BitWriterEdges)
{
    VecSink out;
    a.FlushBits(out);
    EXPECT_TRUE(out.data.empty());
    EXPECT_EQ(a.CodedCount(), 0);

    a.PutBits(3, 0xA000, out); // 101
    EXPECT_TRUE(out.data.empty());
    a.FlushBits(out);
    EXPECT_EQ(out.data, Bytes{0xA0});
    EXPECT_EQ(a.CodedCount(), 1);

    // Sixteen bits behind seven waiting ones: two bytes out, seven still waiting.
    z.AllocTables();
    out.data.clear();
    a.PutBits(7, 0xFE00, out);
    a.PutBits(16, 0x8001, out);
    EXPECT_EQ(out.data, (Bytes{0xFF, 0x00}));
    EXPECT_EQ(a.WriteBitCount(), 7);
    EXPECT_EQ(a.CodedCount(), 2);
    a.FlushBits(out);
    EXPECT_EQ(out.data, (Bytes{0xFF, 0x00, 0x02}));

    // Sixteen bits on an empty writer keep nothing back.
    z.AllocTables();
    out.data.clear();
    a.PutBits(16, 0x1234, out);
    EXPECT_EQ(a.WriteBitCount(), 0);
    a.FlushBits(out);
    EXPECT_EQ(out.data, (Bytes{0x12, 0x34}));
}

TEST_F(LzhCoder, BitReaderSuppliesZerosPastTheEnd)
{
    const Bytes one = {0xC1};
    SpanSource in(one);
    std::string got;
    for (int i = 0; i < 30; ++i) got += char('0' + a.ReadBit(in));
    EXPECT_EQ(got, "110000010000000000000000000000");
    EXPECT_EQ(a.Read8Bits(in), 0);
    // A source that yields nothing at all.
    z.AllocTables();
    SpanSource empty(Bytes{});
    EXPECT_EQ(a.Read8Bits(empty), 0);
    EXPECT_EQ(a.ReadBit(empty), 0);
    EXPECT_EQ(a.ReadBitCount(), 15);
}

TEST_F(LzhCoder, RebuildsWhenTheRootHasReached0x8000)
{
    std::mt19937 rng(1);
    auto pick = [&] { return static_cast<int>(rng() % 3 ? rng() % 40 : rng() % lzh::SymbolCount); };
    while (a.HuffWeight()[lzh::RootSlot] < 0x7FFF) a.UpdateModel(pick());
    ExpectModelSound();

    // At 0x7FFF: counted up to 0x8000, nothing halved.
    a.UpdateModel(pick());
    EXPECT_EQ(a.HuffWeight()[lzh::RootSlot], 0x8000);
    EXPECT_EQ(LeafWeightSum(), 0x8000u);
    ExpectModelSound();

    // At 0x8000: every leaf halved, rounding up, before the symbol counts.
    std::vector<std::uint32_t> before(lzh::SymbolCount);
    for (int s = 0; s < lzh::SymbolCount; ++s) before[s] = a.HuffWeight()[a.HuffParent()[lzh::LeafBase + s]];
    const int symbol = 7;
    a.UpdateModel(symbol);
    std::uint32_t expectedRoot = 1;
    for (int s = 0; s < lzh::SymbolCount; ++s) {
        const std::uint32_t w = a.HuffWeight()[a.HuffParent()[lzh::LeafBase + s]];
        EXPECT_EQ(w, (before[s] + 1) / 2 + (s == symbol ? 1 : 0)) << s;
        expectedRoot += (before[s] + 1) / 2;
    }
    EXPECT_EQ(a.HuffWeight()[lzh::RootSlot], expectedRoot);
    ExpectModelSound();
}

TEST_F(LzhCoder, ManyRebuildsKeepEncoderAndDecoderInStep)
{
    // About 320000 symbols with a skewed, drifting distribution: ten rebuilds.
    TLZH z2;
    LzhTestAccess b{z2};
    z2.AllocTables();
    b.ResetModel();
    std::mt19937 rng(2);
    std::vector<int> symbols(320000);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const int base = static_cast<int>(i / 20000) * 17 % lzh::SymbolCount;
        symbols[i] = rng() % 5 ? (base + static_cast<int>(rng() % 4)) % lzh::SymbolCount
                               : static_cast<int>(rng() % lzh::SymbolCount);
    }
    VecSink out;
    int rebuilds = 0;
    for (int s : symbols) {
        if (a.HuffWeight()[lzh::RootSlot] == 0x8000) ++rebuilds;
        a.WriteSymbol(s, out);
    }
    a.FlushBits(out);
    EXPECT_GE(rebuilds, 8);
    ExpectModelSound();
    SpanSource in(out.data);
    for (int s : symbols) ASSERT_EQ(b.ReadSymbol(in), s);
    z2.FreeTables();
}

TEST_F(LzhCoder, CodesDeeperThan16LevelsCarryTheirWholePath)
{
    GrowDeepTree();
    ExpectModelSound();
    const int deep = 'A';
    const std::string code = a.CodeOf(deep);
    ASSERT_GT(code.size(), 16u);

    VecSink out;
    a.PutBits(5, 0x5000, out); // 01010, so the code straddles bytes unevenly
    a.WriteSymbol(deep, out);
    a.FlushBits(out);
    EXPECT_EQ(out.data, BitsToBytes("01010" + code));
}

TEST(LzhDeepCode, AStreamWithDeepLiteralsDecodes)
{
    // Literals only, counted so that most byte values sit 18 levels deep; the
    // real decoder must read back every one of them.
    TLZH enc;
    LzhTestAccess a{enc};
    enc.AllocTables();
    a.ResetModel();
    Bytes literals;
    const auto counts = LadderCounts();
    for (int i = 0; i < 9; ++i)
        literals.insert(literals.end(), static_cast<std::size_t>(counts[i]), static_cast<std::uint8_t>(i));
    const std::size_t ladder = literals.size();
    for (int v = 'A'; v <= 'Z'; ++v) literals.push_back(static_cast<std::uint8_t>(v));
    VecSink out;
    int deepCodes = 0;
    for (std::size_t i = 0; i < literals.size(); ++i) {
        if (i >= ladder && a.CodeOf(literals[i]).size() > 16) ++deepCodes;
        a.WriteSymbol(literals[i], out);
    }
    a.FlushBits(out);
    enc.FreeTables();
    EXPECT_EQ(deepCodes, 26);
    EXPECT_EQ(Decode(out.data, static_cast<std::int32_t>(literals.size())), literals);
}

} // namespace
} // namespace zarvo
