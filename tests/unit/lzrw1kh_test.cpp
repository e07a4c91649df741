/*
 * Tests the LZRW1/KH block codec in TLZR against two oracles: ReferenceCompress for packing, and
 * the byte-at-a-time NaiveExpand for unpacking. Compress and Expand place every codec call in
 * buffers cut to the exact size it may touch, and Expand also checks a guard zone, so any access
 * outside shows up. Fixed blocks pin the packed bytes exactly. Text, noise and repetitive data
 * check round trips at sizes near the format's limits. Hand-built and randomly damaged blocks must
 * stop at the same item, with the same output and verdict as the oracle.
 */
#include "lzrw1kh/LZRW1KH.h"
#include "support/Lzrw1khReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using zarvo::TLZR;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The most bytes one block may expand to; every decoder limit below, and the exact output buffer
// in Expand, rest on it.
constexpr unsigned kMaxBlock = 32768;

// ---------------------------------------------------------------------------
// Oracles: the block format written out one byte at a time, with no shortcut
// of any kind. The tuned codec must agree with them byte for byte.

using zarvo::test::ReferenceCompress;

// One decode's result: the bytes produced before decoding stopped, and whether it stopped on a
// broken item rather than at the block's end.
struct Expanded {
    Bytes out;
    bool damaged = false;
};

// Checks every item against the limits before producing any of it and copies
// one byte at a time.
Expanded NaiveExpand(const Bytes& s)
{
    Expanded e;
    const std::size_t n = s.size();
    // With fewer than two bytes, an empty block has no flag and is damaged, a lone 0x80 is an
    // empty stored block, and any other lone flag is a compressed block without its control word.
    if (n < 2) {
        e.damaged = n == 0 || s[0] != 0x80;
        return e;
    }
    // Flag 0x80 marks a stored block: the rest is taken as is, but more than 32768 bytes produce
    // nothing and the block is damaged.
    if (s[0] == 0x80) {
        if (n - 1 > kMaxBlock)
            e.damaged = true;
        else
            e.out.assign(s.begin() + 1, s.end());
        return e;
    }
    // Every other flag means compressed, which needs the flag, a control word and at least one
    // item byte, so at least four bytes.
    if (n < 4) {
        e.damaged = true;
        return e;
    }
    // The control word is big-endian and is read from its top bit down: 0 is a one-byte literal, 1
    // a copy or a run.
    unsigned w = (s[1] << 8) | s[2];
    // k counts the items the current control word still describes; a new word is read only when
    // another item follows, so a block may end with unused bits.
    unsigned k = 16;
    std::size_t i = 3;
    Bytes& out = e.out;
    // Decoding succeeds exactly when the input runs out at an item boundary.
    while (i < n) {
        if (k == 0) {
            if (i + 3 > n) // a control word and at least one item byte
                return e.damaged = true, e;
            w = (s[i] << 8) | s[i + 1];
            i += 2;
            k = 16;
        }
        if (!(w & 0x8000)) {
            // Every item is checked against the limit before any of its bytes is written, so a
            // damaged block's output holds only whole items.
            if (out.size() + 1 > kMaxBlock)
                return e.damaged = true, e;
            out.push_back(s[i]);
            i += 1;
        } else {
            if (i + 2 > n)
                return e.damaged = true, e;
            // The top 12 bits of a two-byte item give the distance back; distance 0 marks a
            // four-byte run item instead.
            const unsigned d = (s[i] << 4) | (s[i + 1] >> 4);
            if (d == 0) {
                if (i + 4 > n)
                    return e.damaged = true, e;
                // A run's count is the low nibble of the second byte and all of the third, plus
                // 16, so 16 to 4111; for 00 0F EF 41 it is 0x0FEF + 16 = 4095 bytes of 0x41.
                const unsigned count = ((s[i + 1] << 8) | s[i + 2]) + 16;
                if (out.size() + count > kMaxBlock)
                    return e.damaged = true, e;
                out.insert(out.end(), count, s[i + 3]);
                i += 4;
            } else {
                // A copy's length is the low nibble plus 3, so 3 to 18; for 00 36 the distance is
                // 3 and the length 9, which turns abc into abcabcabcabc.
                const unsigned len = (s[i + 1] & 0x0F) + 3;
                // A distance equal to out.size() copies from the first byte; one more would reach
                // before the output.
                if (d > out.size() || out.size() + len > kMaxBlock)
                    return e.damaged = true, e;
                // Pushing one byte at a time lets a copy read bytes it has just written, as a
                // distance shorter than the length requires.
                for (unsigned j = 0; j < len; ++j)
                    out.push_back(out[out.size() - d]);
                i += 2;
            }
        }
        // Moves the next item's bit to the top of the word.
        w = (w << 1) & 0xFFFF;
        --k;
    }
    return e;
}

// ---------------------------------------------------------------------------
// Calls with buffers of exactly the size the codec may touch, so that a
// sanitizer build reports any access outside them.

Bytes Compress(TLZR& lzr, const Bytes& raw, std::uint8_t behind0 = 0xA5, std::uint8_t behind1 = 0x5A)
{
    const std::size_t n = raw.size();
    // The compressor may hash and compare up to two bytes behind the block, so the source gets two
    // extra bytes, filled with behind0 and behind1 so tests can vary them.
    std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[n + 2]);
    std::copy(raw.begin(), raw.end(), src.get());
    src[n] = behind0;
    src[n + 1] = behind1;
    // The output gets n + 6 bytes, so a write beyond that size falls outside the allocation.
    std::unique_ptr<std::uint8_t[]> dst(new std::uint8_t[n + 6]);
    const unsigned len = lzr.CompressBlock(src.get(), dst.get(), std::uint16_t(n));
    EXPECT_GE(len, 1u);
    // n + 1 is the size of a stored block: the 0x80 flag plus the raw bytes.
    EXPECT_LE(len, n + 1);
    // Clamped to the allocation so a bogus length cannot make the copy read past it.
    return Bytes(dst.get(), dst.get() + std::min<std::size_t>(len, n + 6));
}

// Runs DecompressBlock twice: into exactly 32768 bytes (for the sanitizer)
// and into a buffer with a guard zone behind the 32768 bytes that must stay
// untouched (for plain builds). Both runs must agree.
Expanded Expand(const Bytes& packed)
{
    const std::size_t n = packed.size();
    std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[n]);
    std::copy(packed.begin(), packed.end(), src.get());

    // Exactly 32768 bytes, so a sanitizer flags any write beyond the limit.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[kMaxBlock]);
    bool damaged = false;
    const unsigned count = TLZR::DecompressBlock(src.get(), exact.get(), std::uint16_t(n), damaged);
    EXPECT_LE(count, kMaxBlock);

    constexpr unsigned guard = 64;
    Bytes guarded(kMaxBlock + guard, 0xCD);
    // Starting the second flag at the opposite value means both runs agree only if DecompressBlock
    // sets the flag itself.
    bool damaged2 = !damaged;
    const unsigned count2 = TLZR::DecompressBlock(src.get(), guarded.data(), std::uint16_t(n), damaged2);
    EXPECT_EQ(count2, count);
    EXPECT_EQ(damaged2, damaged);
    EXPECT_TRUE(std::all_of(guarded.begin() + kMaxBlock, guarded.end(), [](std::uint8_t b) { return b == 0xCD; }))
        << "wrote past 32768 bytes";

    Expanded e;
    // min keeps the copy inside the buffer even if count exceeds 32768, which the check above
    // already reports.
    e.out.assign(exact.get(), exact.get() + std::min(count, kMaxBlock));
    e.damaged = damaged;
    // The guarded run must have produced the same bytes at the same place.
    EXPECT_TRUE(std::equal(e.out.begin(), e.out.end(), guarded.begin()));
    return e;
}

// ---------------------------------------------------------------------------
// Data.

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes r;
    for (const Bytes& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// std::mt19937 is deterministic, so a seed always gives the same block; a small alphabet such as 2
// makes repeats frequent.
Bytes RandomBytes(std::size_t n, unsigned seed, unsigned alphabet = 256)
{
    std::mt19937 rng(seed);
    Bytes r(n);
    for (auto& b : r)
        b = std::uint8_t(rng() % alphabet);
    return r;
}

// Reads alice29.txt from the ZP_TEST_DATA directory once and keeps it for every later call.
const Bytes& Alice()
{
    static const Bytes text = [] {
        std::ifstream f(std::string(ZP_TEST_DATA) + "/alice29.txt", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }();
    return text;
}

// Text from offset on, wrapping round to the file's start, so any length can be had.
Bytes Text(std::size_t n, std::size_t offset = 3000)
{
    const Bytes& a = Alice();
    Bytes r;
    while (r.size() < n)
        r.push_back(a[(offset + r.size()) % a.size()]);
    return r;
}

// Runs of every length around the limits, copies from distances around
// 4095/4096 and short repeats, mixed with literals.
Bytes Repetitive(std::size_t n, unsigned seed)
{
    // Each pass appends one piece chosen by rng() % 5: a run (case 0), a copy of earlier bytes
    // (cases 1 and 2, two chances in five), or up to seven literals from six letters.
    std::mt19937 rng(seed);
    Bytes r;
    while (r.size() < n) {
        switch (rng() % 5) {
        case 0: {
            static const unsigned lengths[] = {2, 3, 14, 15, 16, 17, 18, 19, 4094, 4095, 4096, 4111, 4112, 9000};
            // Half the runs take a length from the table, which sits around the 16-byte run
            // threshold and the 4095 and 4111 run sizes; the rest are 1 to 40 long.
            r.insert(r.end(), rng() % 2 ? lengths[rng() % std::size(lengths)] : 1 + rng() % 40,
                     std::uint8_t(rng() % 4 + 'a'));
            break;
        }
        case 1:
        case 2: {
            static const unsigned distances[] = {1, 2, 3, 17, 18, 19, 4094, 4095, 4096, 4097};
            // Half the distances come from the table around the 4095 reach, the rest from 1 to
            // 5000; a copy reaching before the start is skipped.
            const std::size_t d = rng() % 2 ? distances[rng() % std::size(distances)] : 1 + rng() % 5000;
            const std::size_t len = 1 + rng() % 40;
            if (d <= r.size())
                for (std::size_t j = 0; j < len; ++j)
                    r.push_back(r[r.size() - d]);
            break;
        }
        default:
            for (unsigned j = rng() % 8; j > 0; --j)
                r.push_back(std::uint8_t(rng() % 6 + 'a'));
        }
    }
    // The last piece may overshoot n, so the block is cut to exactly n.
    r.resize(n);
    return r;
}

// ---------------------------------------------------------------------------
// Known packed blocks.

struct KnownBlock {
    const char* name;
    Bytes raw;
    Bytes packed;
};

// Each entry pairs a raw block with the exact bytes the codec must produce. SelfOverlappingCopy
// has control word 0x1000, whose bits 0,0,0,1 give three literals and then a copy 00 36 of
// distance 3 and length 9.
std::vector<KnownBlock> KnownBlocks()
{
    Bytes ab;
    for (int i = 0; i < 20; ++i)
        ab.insert(ab.end(), {0x61, 0x62});
    // A full block of seeded noise does not compress, so it must come out stored: 0x80 followed by
    // all 32768 bytes.
    const Bytes noise = RandomBytes(kMaxBlock, 7);
    // Six b's pack into six bytes, as long as the raw block, and stay compressed. abcabca would
    // take a flag, a control word, three literals and a copy, eight bytes against seven, so it is
    // stored. NewestPositionWins decodes as literals a b, a copy of distance 2 and length 18, a
    // copy of distance 18 and length 18, then a b.
    return {
        {"Empty", {}, {0x80}},
        {"OneByte", {0x78}, {0x80, 0x78}},
        {"TwoBytes", {0x78, 0x79}, {0x80, 0x78, 0x79}},
        {"ThreeBytesStored", {0x78, 0x79, 0x7A}, {0x80, 0x78, 0x79, 0x7A}},
        {"SameLengthStaysCompressed", Repeat(0x62, 6), {0x40, 0x40, 0x00, 0x62, 0x00, 0x12}},
        {"OneLongerIsStored", Ascii("abcabca"), {0x80, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61}},
        {"SelfOverlappingCopy", Ascii("abcabcabcabc"), {0x40, 0x10, 0x00, 0x61, 0x62, 0x63, 0x00, 0x36}},
        {"FifteenEqualIsLiteralAndCopy", Repeat(0x41, 15), {0x40, 0x40, 0x00, 0x41, 0x00, 0x1B}},
        {"SixteenEqualIsRun", Repeat(0x41, 16), {0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x41}},
        {"LongestRun", Repeat(0x41, 4095), {0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0x41}},
        {"RunPlusLiteral", Repeat(0x41, 4096), {0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0x41, 0x41}},
        {"TwoRuns", Repeat(0x41, 4111), {0x40, 0xC0, 0x00, 0x00, 0x0F, 0xEF, 0x41, 0x00, 0x00, 0x00, 0x41}},
        {"NewestPositionWins", ab, {0x40, 0x30, 0x00, 0x61, 0x62, 0x00, 0x2F, 0x01, 0x2F, 0x61, 0x62}},
        {"FullIncompressibleBlock", noise, Cat({{0x80}, noise})},
    };
}

class LzrKnownBlock : public ::testing::TestWithParam<KnownBlock> {};

TEST_P(LzrKnownBlock, PacksToTheKnownBytesAndBack)
{
    const KnownBlock& c = GetParam();
    TLZR lzr;
    EXPECT_EQ(Compress(lzr, c.raw), c.packed);

    // Two bytes are added behind the block, as Compress provides them.
    Bytes padded = c.raw;
    padded.resize(c.raw.size() + 2, 0xA5);
    EXPECT_EQ(ReferenceCompress(padded.data(), unsigned(c.raw.size())), c.packed) << "the oracle itself is off";

    const Expanded e = Expand(c.packed);
    EXPECT_FALSE(e.damaged);
    EXPECT_EQ(e.out, c.raw);
}

// Each case appears in the test output under its name field.
INSTANTIATE_TEST_SUITE_P(Lzrw1KH, LzrKnownBlock, ::testing::ValuesIn(KnownBlocks()),
                         [](const auto& info) { return std::string(info.param.name); });

// The compressor hashes and compares up to two bytes behind the block; what
// they hold must not show in the result, also when they continue a run or a
// repeat of the block's end.
TEST(Lzrw1KH, BytesBehindTheBlockDoNotChangeTheResult)
{
    std::vector<Bytes> blocks;
    for (const KnownBlock& c : KnownBlocks())
        blocks.push_back(c.raw);
    // Text, repetitive and two-letter blocks near the three-byte minimum, around the 16 to 18 byte
    // thresholds, and at 1000 bytes and a full block.
    for (std::size_t n : {3u, 4u, 5u, 17u, 18u, 19u, 20u, 21u, 1000u, 32768u}) {
        blocks.push_back(Text(n));
        blocks.push_back(Repetitive(n, unsigned(n)));
        blocks.push_back(RandomBytes(n, unsigned(n), 2));
    }
    TLZR lzr;
    for (const Bytes& raw : blocks) {
        const std::size_t n = raw.size();
        // The result with two zero bytes behind is what every other pair must reproduce.
        const Bytes expected = Compress(lzr, raw, 0x00, 0x00);
        // The pairs taken from the block's own last bytes or its start extend a run or a repeat
        // across the end, where a leak would most likely change a match.
        std::vector<std::pair<std::uint8_t, std::uint8_t>> behind = {{0xFF, 0xFF}, {0x41, 0x41}, {0x62, 0x61}};
        if (n >= 1)
            behind.push_back({raw[n - 1], raw[n - 1]});
        if (n >= 2) {
            behind.push_back({raw[0], raw[1]});
            behind.push_back({raw[n - 2], raw[n - 1]});
        }
        if (n >= 3)
            behind.push_back({raw[n - 3], raw[n - 2]});
        for (auto [b0, b1] : behind)
            EXPECT_EQ(Compress(lzr, raw, b0, b1), expected) << "n=" << n << " behind " << int(b0) << " " << int(b1);
    }
}

TEST(Lzrw1KH, AnyFlagButStoredIsReadAsCompressed)
{
    // 0x12 is neither 0x80 nor 0x40, and a zero control word makes the three bytes plain literals.
    const Expanded e = Expand({0x12, 0x00, 0x00, 0x61, 0x62, 0x63});
    EXPECT_FALSE(e.damaged);
    EXPECT_EQ(e.out, Ascii("abc"));

    TLZR lzr;
    const Bytes raw = Text(2000);
    Bytes packed = Compress(lzr, raw);
    ASSERT_EQ(packed[0], 0x40);
    // Each of the other 255 flag values must decode exactly as 0x40 does.
    for (unsigned flag = 0; flag < 256; ++flag) {
        if (flag == 0x80)
            continue;
        packed[0] = std::uint8_t(flag);
        const Expanded f = Expand(packed);
        EXPECT_FALSE(f.damaged) << flag;
        EXPECT_EQ(f.out, raw) << flag;
    }
}

TEST(Lzrw1KH, GetMatchReachesBack4095AndRecordsEveryProbe)
{
    // "xyz" at 0, 4095 and 8191: 4095 apart, then 4096 apart.
    Bytes src = RandomBytes(8300, 3, 2);
    for (std::size_t at : {0u, 4095u, 8191u}) {
        src[at] = 'x';
        src[at + 1] = 'y';
        src[at + 2] = 'z';
    }
    std::vector<std::uint16_t> table(4096, 0xFFFF);
    std::uint16_t len = 0, pos = 0;
    // The slot the bytes at position 0 hash to; the checks below expect each xyz probe to update
    // this one slot.
    const unsigned index = zarvo::test::ReferenceHash(&src[0]);

    // The fresh table gives no match at 0, but the slot now holds 0.
    EXPECT_FALSE(TLZR::GetMatch(src.data(), 0, 8298, table.data(), len, pos));
    EXPECT_EQ(table[index], 0);
    // From 4095, the slot points exactly 4095 back, which is still in reach.
    ASSERT_TRUE(TLZR::GetMatch(src.data(), 4095, 8298, table.data(), len, pos));
    EXPECT_EQ(pos, 0);
    EXPECT_GE(len, 3);
    EXPECT_EQ(table[index], 4095);
    EXPECT_FALSE(TLZR::GetMatch(src.data(), 8191, 8298, table.data(), len, pos)) << "4096 back is out of reach";
    EXPECT_EQ(table[index], 8191) << "the probe is recorded even without a match";

    // Copies are at most 18 long and stop at the block's end even when the
    // bytes behind it would go on matching.
    const Bytes rep = Ascii("abcdabcdabcdabcdabcdabcdabcdabcd");
    // Only the slot for the leading bytes is set, to position 0, so a match found from 4 lies 4
    // back.
    std::vector<std::uint16_t> t2(4096, 0xFFFF);
    t2[zarvo::test::ReferenceHash(&rep[0])] = 0;
    // With the limit at 30, 26 bytes would match, but the length stops at 18.
    ASSERT_TRUE(TLZR::GetMatch(rep.data(), 4, 30, t2.data(), len, pos));
    EXPECT_EQ(len, 18);
    // Each call writes its own position 4 into the slot, so it is reset to 0 before the next
    // probe.
    t2[zarvo::test::ReferenceHash(&rep[0])] = 0;
    EXPECT_FALSE(TLZR::GetMatch(rep.data(), 4, 6, t2.data(), len, pos)) << "only two bytes left";
    t2[zarvo::test::ReferenceHash(&rep[0])] = 0;
    // Only six bytes lie between 4 and the limit of 10, so the match is 6 long.
    ASSERT_TRUE(TLZR::GetMatch(rep.data(), 4, 10, t2.data(), len, pos));
    EXPECT_EQ(len, 6);
}

// ---------------------------------------------------------------------------
// Round trips, compared with the oracle.

enum class Kind { Random, Text, Repetitive, TwoLetters };

struct RoundTripCase {
    Kind kind;
    unsigned size;
};

std::string KindName(Kind k)
{
    switch (k) {
    case Kind::Random: return "Random";
    case Kind::Text: return "Text";
    case Kind::Repetitive: return "Repetitive";
    case Kind::TwoLetters: return "TwoLetters";
    }
    return "?";
}

// Seeds come from the size and differ by kind, so every case is fixed and distinct.
Bytes Make(const RoundTripCase& c)
{
    switch (c.kind) {
    case Kind::Random: return RandomBytes(c.size, c.size);
    case Kind::Text: return Text(c.size);
    case Kind::Repetitive: return Repetitive(c.size, c.size + 1);
    case Kind::TwoLetters: return RandomBytes(c.size, c.size + 2, 2);
    }
    return {};
}

class LzrRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LzrRoundTrip, ExpandsBackAndMatchesTheOracle)
{
    const Bytes raw = Make(GetParam());
    const unsigned n = unsigned(raw.size());
    TLZR lzr;
    const Bytes packed = Compress(lzr, raw);
    ASSERT_FALSE(packed.empty());
    // A stored block is exactly one byte longer than the raw one; a compressed block is kept only
    // while it is no longer than the raw one.
    if (packed[0] == 0x80)
        EXPECT_EQ(packed.size(), n + 1u);
    else
        EXPECT_LE(packed.size(), n);

    Bytes padded = raw;
    padded.resize(n + 2, 0xA5);
    EXPECT_EQ(packed, ReferenceCompress(padded.data(), n));

    // The table from the previous block must not leak into the next one.
    EXPECT_EQ(Compress(lzr, raw), packed);

    const Expanded e = Expand(packed);
    EXPECT_FALSE(e.damaged);
    EXPECT_EQ(e.out, raw);
}

// Four kinds times 25 sizes give 100 cases: 0 to 7 bytes, around the 16 to 18 thresholds, around
// 4095 and 4111, and at or just below a full block.
std::vector<RoundTripCase> RoundTripCases()
{
    std::vector<RoundTripCase> cases;
    for (Kind k : {Kind::Random, Kind::Text, Kind::Repetitive, Kind::TwoLetters})
        for (unsigned n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 15u, 16u, 17u, 18u, 19u, 33u, 255u, 4095u, 4096u, 4097u,
                           4111u, 4112u, 8192u, 16385u, 32766u, 32767u, 32768u})
            cases.push_back({k, n});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lzrw1KH, LzrRoundTrip, ::testing::ValuesIn(RoundTripCases()), [](const auto& info) {
    return KindName(info.param.kind) + "_" + std::to_string(info.param.size);
});

TEST(Lzrw1KH, WholeTextFileRoundTripsBlockByBlock)
{
    const Bytes& text = Alice();
    ASSERT_GT(text.size(), 100000u);
    TLZR lzr;
    std::size_t packedTotal = 0;
    // Full 32768-byte blocks and a shorter last one.
    for (std::size_t at = 0; at < text.size(); at += kMaxBlock) {
        const Bytes raw(text.begin() + at, text.begin() + std::min(text.size(), at + kMaxBlock));
        const Bytes packed = Compress(lzr, raw);
        packedTotal += packed.size();
        Bytes padded = raw;
        // Zero padding for the oracle, against 0xA5 behind the codec's copy, so agreement also
        // shows those bytes do not matter.
        padded.resize(raw.size() + 2, 0);
        EXPECT_EQ(packed, ReferenceCompress(padded.data(), unsigned(raw.size())));
        const Expanded e = Expand(packed);
        EXPECT_FALSE(e.damaged);
        EXPECT_EQ(e.out, raw);
    }
    EXPECT_LT(packedTotal, text.size() * 3 / 4) << "English text should shrink";
}

// ---------------------------------------------------------------------------
// Damaged blocks.

struct DamagedBlock {
    const char* name;
    Bytes packed;
    Bytes expected; // what is produced before decoding stops
    bool damaged;
};

// Eight runs of 4095 fill 32760 bytes of one group, leaving 8.
Bytes EightLongRuns(std::uint16_t control)
{
    // With control 0xFF00, the eight runs are followed by eight literal bits; with 0xFF80, the
    // ninth item is a copy or run. Each 00 0F EF 5A is 4095 bytes of 0x5A.
    Bytes b = {0x40, std::uint8_t(control >> 8), std::uint8_t(control)};
    for (int i = 0; i < 8; ++i)
        b.insert(b.end(), {0x00, 0x0F, 0xEF, 0x5A});
    return b;
}

// One group of sixteen runs of 0x5A filling 32763 bytes, leaving 5.
Bytes SixteenRuns()
{
    // Control 0xFFFF makes all sixteen items runs: 7 × 4095 + 8 × 16 + 3970 = 32763.
    Bytes b = {0x40, 0xFF, 0xFF};
    for (int i = 0; i < 7; ++i)
        b.insert(b.end(), {0x00, 0x0F, 0xEF, 0x5A}); // 4095
    for (int i = 0; i < 8; ++i)
        b.insert(b.end(), {0x00, 0x00, 0x00, 0x5A}); // 16
    b.insert(b.end(), {0x00, 0x0F, 0x72, 0x5A});     // 3970
    return b;
}

// Long enough for whole groups to be taken at once: a group of literals,
// then one whose eighth item, a run, leaves less room than a whole group
// needs, so that its last eight items (a copy from one byte back and seven
// literals) and three more groups of literals are taken one by one.
DamagedBlock RunUsingUpTheRoomMidGroup()
{
    const Bytes sixteen = Ascii("abcdefghijklmnop");
    // First group: control 0 and sixteen literals. Second group: control 0xFF80, so nine
    // copy-or-run items and then seven literals.
    Bytes b = Cat({{0x40, 0x00, 0x00}, sixteen, {0xFF, 0x80}});
    for (int i = 0; i < 7; ++i)
        b.insert(b.end(), {0x00, 0x0F, 0xEF, 'R'}); // 4095
    // After this eighth run the output holds 16 + 7 × 4095 + 3800 = 32481 bytes, 287 short of the
    // limit.
    b.insert(b.end(), {0x00, 0x0E, 0xC8, 'S'});     // 3800
    b.insert(b.end(), {0x00, 0x1F});                 // 18 from 1 back
    const Bytes tail = Ascii("tuvwxyz");
    b = Cat({b, tail});
    // 32506 bytes after the second group, plus 48 literals gives 32554, within the limit, so the
    // block is sound.
    Bytes expected = Cat({sixteen, Repeat('R', 7 * 4095), Repeat('S', 3800 + 18), tail});
    for (int i = 0; i < 3; ++i) {
        // Each further group is a zero control word and sixteen literals.
        b = Cat({b, {0x00, 0x00}, sixteen});
        expected = Cat({expected, sixteen});
    }
    return {"RunUsingUpTheRoomMidGroup", b, expected, false};
}

std::vector<DamagedBlock> DamagedBlocks()
{
    const Bytes sixteen = Repeat('x', 16);
    const Bytes full = Repeat(0x5A, 32760);
    // One byte more than a full block, for the stored cases.
    const Bytes stored = RandomBytes(kMaxBlock + 1, 9);
    // CopyOneByteTooFarBack copies distance 2 after a single byte. With 32760 written,
    // CopyFillingUp's 00 15 is distance 1, length 8, exactly filling the block, and 00 16 asks for
    // 9. FarCopy's 64 05 is distance 1600, length 8.
    return {
        {"NoFlag", {}, {}, true},
        {"LoneStoredFlag", {0x80}, {}, false},
        {"LoneCompressedFlag", {0x40}, {}, true},
        {"ControlWordCutOff", {0x40, 0x00}, {}, true},
        {"ControlWordAlone", {0x40, 0x00, 0x00}, {}, true},
        {"CopyBeforeAnyOutput", {0x40, 0x80, 0x00, 0x00, 0x10}, {}, true},
        {"CopyOneByteTooFarBack", {0x40, 0x40, 0x00, 0x61, 0x00, 0x20}, Ascii("a"), true},
        {"CopyReachingTheFirstByte", {0x40, 0x40, 0x00, 0x61, 0x00, 0x10}, Ascii("aaaa"), false},
        {"CopyCutOff", {0x40, 0x40, 0x00, 0x61, 0x00}, Ascii("a"), true},
        {"RunCutAfterOneByte", {0x40, 0x80, 0x00, 0x00}, {}, true},
        {"RunCutAfterTwoBytes", {0x40, 0x80, 0x00, 0x00, 0x00}, {}, true},
        {"RunCutAfterThreeBytes", {0x40, 0x80, 0x00, 0x00, 0x00, 0x00}, {}, true},
        {"SecondControlWordCutOff", Cat({{0x40, 0x00, 0x00}, sixteen, {0x00}}), sixteen, true},
        {"SecondControlWordAlone", Cat({{0x40, 0x00, 0x00}, sixteen, {0x00, 0x00}}), sixteen, true},
        {"SecondGroupOneLiteral", Cat({{0x40, 0x00, 0x00}, sixteen, {0x00, 0x00, 'y'}}), Cat({sixteen, Ascii("y")}),
         false},
        {"StoredFull", Cat({{0x80}, Bytes(stored.begin(), stored.end() - 1)}), Bytes(stored.begin(), stored.end() - 1),
         false},
        {"StoredOverFull", Cat({{0x80}, stored}), {}, true},
        {"ExactlyFull", Cat({EightLongRuns(0xFF00), Repeat('q', 8)}), Cat({full, Repeat('q', 8)}), false},
        {"LiteralPastFull", Cat({EightLongRuns(0xFF00), Repeat('q', 8), {0x00, 0x00, 'r'}}),
         Cat({full, Repeat('q', 8)}), true},
        {"LiteralsRunningPastFull", Cat({SixteenRuns(), {0x00, 0x00}, Ascii("abcdefghij")}),
         Cat({Repeat(0x5A, 32763), Ascii("abcde")}), true},
        {"LiteralsFillingUp", Cat({SixteenRuns(), {0x00, 0x00}, Ascii("abcde")}),
         Cat({Repeat(0x5A, 32763), Ascii("abcde")}), false},
        {"RunPastFull", Cat({EightLongRuns(0xFF80), {0x00, 0x00, 0x00, 0x41}}), full, true},
        {"CopyPastFull", Cat({EightLongRuns(0xFF80), {0x00, 0x16}}), full, true},
        {"CopyFillingUp", Cat({EightLongRuns(0xFF80), {0x00, 0x15}}), Repeat(0x5A, kMaxBlock), false},
        {"FarCopyFillingUp", Cat({EightLongRuns(0xFF80), {0x64, 0x05}}), Repeat(0x5A, kMaxBlock), false},
        {"FarCopyPastFull", Cat({EightLongRuns(0xFF80), {0x64, 0x06}}), full, true},
        RunUsingUpTheRoomMidGroup(),
    };
}

class LzrDamagedBlock : public ::testing::TestWithParam<DamagedBlock> {};

TEST_P(LzrDamagedBlock, StopsAtTheFirstBrokenItem)
{
    const DamagedBlock& c = GetParam();
    const Expanded e = Expand(c.packed);
    EXPECT_EQ(e.damaged, c.damaged);
    EXPECT_EQ(e.out.size(), c.expected.size());
    EXPECT_TRUE(e.out == c.expected);
    // The oracle must give the same result too, which checks the expected values as well as the
    // codec.
    const Expanded naive = NaiveExpand(c.packed);
    EXPECT_EQ(naive.damaged, c.damaged) << "the oracle itself is off";
    EXPECT_TRUE(naive.out == c.expected) << "the oracle itself is off";
}

INSTANTIATE_TEST_SUITE_P(Lzrw1KH, LzrDamagedBlock, ::testing::ValuesIn(DamagedBlocks()),
                         [](const auto& info) { return std::string(info.param.name); });

// A packed block cut short anywhere expands to a prefix of its raw block and
// is reported damaged unless the cut falls between two items.
TEST(Lzrw1KH, BlockCutAnywhereGivesAPrefix)
{
    TLZR lzr;
    for (const Bytes& raw : {Text(4096), Repetitive(6000, 11)}) {
        const Bytes packed = Compress(lzr, raw);
        ASSERT_EQ(packed[0], 0x40);
        // Every cut from the empty block up to one byte short of the whole is tried.
        for (std::size_t cut = 0; cut < packed.size(); ++cut) {
            const Bytes part(packed.begin(), packed.begin() + cut);
            const Expanded e = Expand(part);
            const Expanded naive = NaiveExpand(part);
            ASSERT_EQ(e.damaged, naive.damaged) << "cut at " << cut;
            ASSERT_EQ(e.out, naive.out) << "cut at " << cut;
            ASSERT_LE(e.out.size(), raw.size());
            // What is produced must equal the start of the raw block.
            ASSERT_TRUE(std::equal(e.out.begin(), e.out.end(), raw.begin())) << "cut at " << cut;
        }
    }
}

// Blocks with flipped bytes, and pure noise, decode exactly as the oracle
// does: same bytes, same count, same verdict.
TEST(Lzrw1KH, CorruptedBlocksDecodeLikeTheOracle)
{
    TLZR lzr;
    std::mt19937 rng(2024);
    const Bytes packed = Compress(lzr, Repetitive(kMaxBlock, 5));
    ASSERT_EQ(packed[0], 0x40);
    int damagedSeen = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes bad = packed;
        for (int flips = 1 + int(rng() % 4); flips > 0; --flips)
            bad[1 + rng() % (bad.size() - 1)] = std::uint8_t(rng());
        const Expanded e = Expand(bad);
        const Expanded naive = NaiveExpand(bad);
        ASSERT_EQ(e.damaged, naive.damaged) << "round " << round;
        ASSERT_EQ(e.out, naive.out) << "round " << round;
        damagedSeen += e.damaged;
    }
    // At least one of the 300 rounds must have produced a damaged block.
    EXPECT_GT(damagedSeen, 0);

    for (int round = 0; round < 300; ++round) {
        // Up to 1999 bytes, alternating between all byte values and the values 0 to 2, which make
        // runs and short distances common.
        Bytes noise = RandomBytes(rng() % 2000, rng(), round % 2 ? 256 : 3);
        // The flag is forced to 0x40 so the noise is decoded as items.
        if (!noise.empty())
            noise[0] = 0x40;
        const Expanded e = Expand(noise);
        const Expanded naive = NaiveExpand(noise);
        ASSERT_EQ(e.damaged, naive.damaged) << "round " << round;
        ASSERT_EQ(e.out, naive.out) << "round " << round;
    }
}

} // namespace
