// The LZH codec's constant distance-code tables and its working tables.
#include "lzh_test_access.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using namespace lzhtest;

TEST(LzhDistanceTables, LengthsFollowTheValueRanges)
{
    const struct {
        int from, to, len;
    } ranges[] = {{0, 0, 3}, {1, 3, 4}, {4, 11, 5}, {12, 23, 6}, {24, 47, 7}, {48, 63, 8}};
    for (const auto& r : ranges)
        for (int u = r.from; u <= r.to; ++u) EXPECT_EQ(DistHighLen[u], r.len) << u;
}

TEST(LzhDistanceTables, CodesAreConsecutiveAndComplete)
{
    // First code of each length, and the last code of all.
    EXPECT_EQ(DistHighCode[0], 0x00);
    EXPECT_EQ(DistHighCode[1], 0x20);
    EXPECT_EQ(DistHighCode[4], 0x50);
    EXPECT_EQ(DistHighCode[12], 0x90);
    EXPECT_EQ(DistHighCode[24], 0xC0);
    EXPECT_EQ(DistHighCode[48], 0xF0);
    EXPECT_EQ(DistHighCode[63], 0xFF);
    // Each code right behind the previous; together they cover all 256 bytes.
    int next = 0;
    for (int u = 0; u < 64; ++u) {
        EXPECT_EQ(DistHighCode[u], next) << u;
        EXPECT_EQ(DistHighCode[u] & ((1 << (8 - DistHighLen[u])) - 1), 0) << u;
        next += 1 << (8 - DistHighLen[u]);
    }
    EXPECT_EQ(next, 256);
}

TEST(LzhDistanceTables, DecodeTablesInvertTheCodes)
{
    for (int b = 0; b < 256; ++b) {
        const int u = DistDecodeHigh[b];
        ASSERT_LT(u, 64);
        EXPECT_EQ(DistDecodeLen[b], DistHighLen[u]) << b;
        EXPECT_EQ(b >> (8 - DistHighLen[u]), DistHighCode[u] >> (8 - DistHighLen[u])) << b;
    }
    const struct {
        int b, u, len;
    } spots[] = {{0x00, 0, 3}, {0x1F, 0, 3}, {0x20, 1, 4}, {0x2F, 1, 4}, {0x30, 2, 4},
                 {0x57, 4, 5}, {0xEF, 47, 7}, {0xF0, 48, 8}, {0xFF, 63, 8}};
    for (const auto& s : spots) {
        EXPECT_EQ(DistDecodeHigh[s.b], s.u) << s.b;
        EXPECT_EQ(DistDecodeLen[s.b], s.len) << s.b;
    }
}

TEST(LzhTables, TakenOnlyForARunAndClearedWhenTaken)
{
    TLZH z;
    LzhTestAccess a{z};
    EXPECT_FALSE(a.HoldsTables());
    EXPECT_EQ(z.SourceCount(), 0);
    EXPECT_EQ(z.CodedCount(), 0);

    // A run leaves its counts behind but no tables.
    std::int32_t count = 0;
    Encode(ReadTestFile("xargs.1"), &count, &z);
    EXPECT_FALSE(a.HoldsTables());
    EXPECT_EQ(z.SourceCount(), 4227);
    EXPECT_GT(z.CodedCount(), 0);

    // Taking the tables clears the coder state and every table entry, even
    // where a previous run left memory behind.
    z.AllocTables();
    EXPECT_TRUE(a.HoldsTables());
    EXPECT_EQ(z.SourceCount(), 0);
    EXPECT_EQ(z.CodedCount(), 0);
    EXPECT_EQ(z.PendingReadBits(), 0);
    EXPECT_EQ(a.WriteBitCount(), 0);
    EXPECT_EQ(a.MatchLen(), 0);
    EXPECT_EQ(a.MatchDist(), 0);
    auto allZero = [](const auto* t, int n) {
        for (int i = 0; i < n; ++i)
            if (t[i] != 0) return false;
        return true;
    };
    EXPECT_TRUE(allZero(a.Window(), 4155));
    EXPECT_TRUE(allZero(a.Left(), 4097));
    EXPECT_TRUE(allZero(a.Parent(), 4097));
    EXPECT_TRUE(allZero(a.Right(), 4353));
    EXPECT_TRUE(allZero(a.HuffWeight(), 628));
    EXPECT_TRUE(allZero(a.HuffParent(), 941));
    EXPECT_TRUE(allZero(a.HuffChild(), 627));

    // Taking them twice keeps one set; giving them back leaves none.
    z.AllocTables();
    EXPECT_TRUE(a.HoldsTables());
    z.FreeTables();
    EXPECT_FALSE(a.HoldsTables());
    z.FreeTables();
    EXPECT_FALSE(a.HoldsTables());
}

} // namespace
} // namespace zarvo
