// Whole LZH streams: the exact bytes of known inputs, decoding, round trips.
#include "lzh_test_access.h"

#include <gtest/gtest.h>

#include <string>

namespace zarvo {
namespace {

using namespace lzhtest;

struct KnownStream {
    const char* name;
    std::string input;
    Bytes stream;
};

std::string Repeat(const std::string& s, int times)
{
    std::string r;
    for (int i = 0; i < times; ++i) r += s;
    return r;
}

const KnownStream kKnownStreams[] = {
    {"a", "a", {0xF6, 0x80}},
    {"abc", "abc", {0xF6, 0xFB, 0xBD, 0xE0}},
    {"aaaa", "aaaa", {0xF6, 0xC6, 0x00, 0x00}},
    {"abcabc", "abcabc", {0xF6, 0xFB, 0xBD, 0xF1, 0x80, 0x20}},
    {"abc_x100", Repeat("abc", 100),
     {0xF6, 0xFB, 0xBD, 0xFE, 0xD0, 0x16, 0x10, 0x0B, 0x00, 0x0B, 0x00, 0x0B, 0xDA, 0x02}},
    // The window bytes from 4036 on are cleared, so the one literal is 0.
    {"empty", "", {0xC6, 0x00}},
};

void PrintTo(const KnownStream& k, std::ostream* os) { *os << k.name; }

class LzhKnownStream : public ::testing::TestWithParam<KnownStream> {};

TEST_P(LzhKnownStream, EncodesToTheseBytesAndBack)
{
    const KnownStream& k = GetParam();
    const Bytes input = FromString(k.input);
    TLZH z;
    std::int32_t count = -1;
    EXPECT_EQ(Encode(input, &count, &z), k.stream);
    EXPECT_EQ(count, static_cast<std::int32_t>(input.size()));
    EXPECT_EQ(z.SourceCount(), count);
    EXPECT_EQ(z.CodedCount(), static_cast<std::int32_t>(k.stream.size()));
    EXPECT_EQ(Decode(k.stream, static_cast<std::int32_t>(input.size())), input);
}

INSTANTIATE_TEST_SUITE_P(Lzh, LzhKnownStream, ::testing::ValuesIn(kKnownStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LzhStream, LeadingSpacesMatchIntoTheSpaceFilledWindow)
{
    // Symbol 313 (a 60-byte match) at distance code 59 comes first. Read back
    // from the stream itself: both are the first codes on a fresh model.
    const Bytes input = FromString(std::string(60, ' ') + "xyz");
    const Bytes stream = Encode(input);
    TLZH z;
    LzhTestAccess a{z};
    z.AllocTables();
    a.ResetModel();
    SpanSource in(stream);
    EXPECT_EQ(a.ReadSymbol(in), 313);
    EXPECT_EQ(a.ReadDistance(in), 59);
    z.FreeTables();
    EXPECT_EQ(Decode(stream, 63), input);
}

TEST(LzhStream, DecodingWithSizeZeroOrLessTouchesNothing)
{
    for (std::int32_t size : {0, -1, -100000}) {
        TLZH z;
        const Bytes stream = {0xC6, 0x00};
        SpanSource in(stream);
        VecSink out;
        zarvo::lzh::Decode(z, in, out, size);
        EXPECT_EQ(in.calls, 0u);
        EXPECT_TRUE(out.data.empty());
        EXPECT_EQ(z.PendingReadBits(), 0);
    }
}

TEST(LzhStream, AMatchIsCopiedWholeEvenPastSize)
{
    EXPECT_EQ(Decode({0xF6, 0xC6, 0x00, 0x00}, 3), FromString("aaaa"));
}

TEST(LzhStream, CutStreamDecodesFromZeroBitsWithoutError)
{
    const Bytes full = Encode(FromString(Repeat("abc", 100)));
    const Bytes cut(full.begin(), full.begin() + 1);
    TLZH z;
    const Bytes out = Decode(cut, 300, &z);
    EXPECT_GE(out.size(), 300u);
    EXPECT_LE(out.size(), 359u);
    EXPECT_NE(out, FromString(Repeat("abc", 100)));
    EXPECT_LE(z.PendingReadBits(), 16);
}

struct OverreadCase {
    const char* name;
    Bytes stream;
    std::int32_t size;
    bool stopPastEnd;
    lzh::DecodeEnd end;
    std::size_t atLeast, atMost; // bytes produced
};

// The decoder's own count of the bytes it fetched past the end of its input.
// "abc" is F6 FB BD E0 (27 bits): cut by its last byte, the third code takes
// zero bits; a two-byte padding shortfall is still whole, since the reader
// fetches ahead of what it takes. Asked to stop, a tiny stream with a huge
// size gives up after a few hundred bits instead of producing the size.
const OverreadCase kOverreadCases[] = {
    {"whole", {0xF6, 0xFB, 0xBD, 0xE0}, 3, true, lzh::DecodeEnd::Whole, 3, 3},
    {"cut_last_byte", {0xF6, 0xFB, 0xBD}, 3, true, lzh::DecodeEnd::CutShort, 3, 3},
    {"cut_last_byte_unbounded", {0xF6, 0xFB, 0xBD}, 3, false, lzh::DecodeEnd::CutShort, 3, 3},
    {"one_literal_fits", {0xF6, 0x80}, 1, true, lzh::DecodeEnd::Whole, 1, 1},
    {"huge_size_gives_up", {0xF6}, 1 << 30, true, lzh::DecodeEnd::GaveUp, 1, 16 * 8 * 60},
    {"huge_size_unbounded", {0xF6}, 100000, false, lzh::DecodeEnd::CutShort, 100000, 100059},
};

void PrintTo(const OverreadCase& c, std::ostream* os) { *os << c.name; }

class LzhOverread : public ::testing::TestWithParam<OverreadCase> {};

TEST_P(LzhOverread, DecoderTellsHowTheInputEnded)
{
    const OverreadCase& k = GetParam();
    TLZH z;
    SpanSource in(k.stream);
    VecSink out;
    EXPECT_EQ(lzh::Decode(z, in, out, k.size, k.stopPastEnd), k.end);
    EXPECT_GE(out.data.size(), k.atLeast);
    EXPECT_LE(out.data.size(), k.atMost);
}

INSTANTIATE_TEST_SUITE_P(Lzh, LzhOverread, ::testing::ValuesIn(kOverreadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LzhStream, PendingBitsCountWhatWasFetchedButNotUsed)
{
    // abc takes three 9-bit codes: 27 bits; the reader keeps at least 9 bits
    // ahead of each bit it takes, so it fetched 5 bytes and 13 bits are left.
    TLZH z;
    const Bytes stream = {0xF6, 0xFB, 0xBD, 0xE0};
    SpanSource in(stream);
    VecSink out;
    zarvo::lzh::Decode(z, in, out, 3);
    EXPECT_EQ(out.data, FromString("abc"));
    EXPECT_EQ(in.calls, 5u);
    EXPECT_EQ(z.PendingReadBits(), 13);
}

TEST(LzhStream, PendingBitsFollowTheBitsConsumed)
{
    // Whatever the stream, after a run the reader has fetched just enough
    // bytes to hold 9 bits ahead of its last bit: the pending count is then
    // 8 when the bits used fill whole bytes and 16 - used % 8 otherwise.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes input = RandomBytes(1 + seed * 37, seed, seed % 3 ? 4 : 256);
        const Bytes stream = Encode(input);
        TLZH z;
        SpanSource in(stream);
        VecSink out;
        zarvo::lzh::Decode(z, in, out, static_cast<std::int32_t>(input.size()));
        ASSERT_EQ(out.data, input);
        const std::size_t fetched = in.calls;
        const int pending = z.PendingReadBits();
        ASSERT_GE(pending, 8);
        ASSERT_LE(pending, 15);
        const std::size_t used = fetched * 8 - pending;
        EXPECT_EQ(pending, used % 8 == 0 ? 8 : 16 - static_cast<int>(used % 8)) << seed;
        // The stream's padding is below one byte, so nothing fetched lies
        // beyond the stream by a whole byte more than the look-ahead needs.
        EXPECT_LE(used, stream.size() * 8);
        EXPECT_GT(used + 8, stream.size() * 8);
    }
}

TEST(LzhStream, ALentBufferIsReadToTheSameByteAsOneByteAtATime)
{
    // Bytes that follow the stream (a trailer, the next stream) must stay
    // unread: reading whole words from a lent buffer, the decoder gives back
    // what the byte-at-a-time reader would not have fetched, and the byte
    // holding its last bit lies one whole pending byte before where it stops.
    const Bytes after = FromString("ZPX3 and more bytes that follow");
    const Bytes text = ReadTestFile("alice29.txt");
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const Bytes input = seed % 4 ? Bytes(text.begin(), text.begin() + seed * 9000 + seed)
                                     : RandomBytes(seed * 3000, seed, 1 << (seed / 2));
        Bytes stream = Encode(input);
        const std::size_t streamSize = stream.size();
        stream.insert(stream.end(), after.begin(), after.end());
        const auto size = static_cast<std::int32_t>(input.size());

        TLZH one;
        SpanSource byByte(stream);
        VecSink byByteOut;
        ASSERT_EQ(zarvo::lzh::Decode(one, byByte, byByteOut, size), zarvo::lzh::DecodeEnd::Whole);
        TLZH lent;
        LendingSpanSource inLent(stream);
        VecSink lentOut;
        ASSERT_EQ(zarvo::lzh::Decode(lent, inLent, lentOut, size), zarvo::lzh::DecodeEnd::Whole);

        ASSERT_EQ(lentOut.data, input) << seed;
        ASSERT_EQ(byByteOut.data, input) << seed;
        EXPECT_EQ(inLent.taken, byByte.calls) << seed;
        EXPECT_EQ(lent.PendingReadBits(), one.PendingReadBits()) << seed;
        EXPECT_EQ(lent.PendingReadValue(), one.PendingReadValue()) << seed;
        EXPECT_EQ(inLent.taken - lent.PendingReadBits() / 8, streamSize) << seed;
    }
}

// Round trips over sizes that cross the window, the ring end and many model
// rebuilds.
struct RoundTripCase {
    const char* name;
    Bytes (*make)();
};

Bytes MakeText()
{
    const Bytes alice = ReadTestFile("alice29.txt");
    const Bytes xargs = ReadTestFile("xargs.1");
    Bytes v;
    while (v.size() < 1'500'000) {
        v.insert(v.end(), alice.begin(), alice.end());
        v.insert(v.end(), xargs.begin(), xargs.end());
    }
    return v;
}

const RoundTripCase kRoundTrips[] = {
    {"one_byte", [] { return Bytes{0x00}; }},
    {"two_bytes", [] { return Bytes{0xFF, 0xFF}; }},
    {"sixty", [] { return RandomBytes(60, 5, 3); }},
    {"sixty_one", [] { return RandomBytes(61, 6, 3); }},
    {"window", [] { return RandomBytes(4096, 7); }},
    {"window_plus", [] { return RandomBytes(4097 + 60, 8, 5); }},
    {"random_1M", [] { return RandomBytes(1 << 20, 9); }},
    {"small_alphabet_300K", [] { return RandomBytes(300'000, 10, 2); }},
    {"zeros_2M", [] { return Bytes(2 << 20, 0); }},
    {"spaces_100K", [] { return Bytes(100'000, ' '); }},
    {"period_4096", [] {
         Bytes unit = RandomBytes(4096, 11);
         Bytes v;
         for (int i = 0; i < 40; ++i) v.insert(v.end(), unit.begin(), unit.end());
         return v;
     }},
    {"period_4036", [] {
         Bytes unit = RandomBytes(4036, 12);
         Bytes v;
         for (int i = 0; i < 40; ++i) v.insert(v.end(), unit.begin(), unit.end());
         return v;
     }},
    {"text_1_5M", MakeText},
    {"alice", [] { return ReadTestFile("alice29.txt"); }},
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class LzhRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LzhRoundTrip, DecodesToTheInput)
{
    const Bytes input = GetParam().make();
    ASSERT_FALSE(input.empty());
    std::int32_t count = -1;
    TLZH z;
    const Bytes stream = Encode(input, &count, &z);
    EXPECT_EQ(count, static_cast<std::int32_t>(input.size()));
    EXPECT_EQ(z.CodedCount(), static_cast<std::int32_t>(stream.size()));
    const Bytes back = Decode(stream, count, &z);
    ASSERT_EQ(back.size(), input.size());
    EXPECT_TRUE(back == input);
}

INSTANTIATE_TEST_SUITE_P(Lzh, LzhRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LzhStream, AllPrefixesOfAShortTextRoundTrip)
{
    const Bytes text = ReadTestFile("xargs.1");
    ASSERT_GT(text.size(), 500u);
    TLZH z;
    for (std::size_t n = 0; n <= 300; ++n) {
        const Bytes input(text.begin(), text.begin() + n);
        const Bytes stream = Encode(input, nullptr, &z);
        ASSERT_EQ(Decode(stream, static_cast<std::int32_t>(n), &z), input) << n;
    }
}

TEST(LzhStream, RunsOnOneObjectAreIndependent)
{
    const Bytes a = ReadTestFile("alice29.txt");
    const Bytes b = RandomBytes(5000, 3);
    const Bytes aAlone = Encode(a);
    const Bytes bAlone = Encode(b);
    TLZH z;
    EXPECT_EQ(Encode(b, nullptr, &z), bAlone);
    EXPECT_EQ(Decode(aAlone, static_cast<std::int32_t>(a.size()), &z), a);
    EXPECT_EQ(Encode(a, nullptr, &z), aAlone);
    EXPECT_EQ(Encode(b, nullptr, &z), bAlone);
}

} // namespace
} // namespace zarvo

namespace zarvo {
namespace {

using namespace lzhtest;

// Streams recorded from the codec as it stands; they pin every output byte of
// longer inputs, so that a change to the inner loops cannot alter the format.
TEST(LzhStream, LongerStreamsStayByteForByteTheSame)
{
    const Bytes alice = ReadTestFile("alice29.txt");
    const Bytes xargs = ReadTestFile("xargs.1");
    Bytes mixed;
    while (mixed.size() < 1'500'000) {
        mixed.insert(mixed.end(), alice.begin(), alice.end());
        mixed.insert(mixed.end(), xargs.begin(), xargs.end());
    }
    const struct {
        const char* name;
        Bytes input;
        std::size_t size;
        std::uint64_t hash;
    } cases[] = {
        {"alice", alice, 64947, 0x405478b7809d3301ull},
        {"xargs", xargs, 1848, 0xac346df67c12e971ull},
        {"mixed", mixed, 664665, 0x7ca4144e3394086full},
        {"random_9_values", RandomBytes(200000, 77, 9), 98429, 0x2f7c0895e4cbf1a1ull},
        {"random_bytes", RandomBytes(100000, 78), 100174, 0xe6a0e8148980b343ull},
        {"zeros", Bytes(1 << 20, 0), 21888, 0xa7c2484b776363eeull},
    };
    for (const auto& c : cases) {
        const Bytes stream = Encode(c.input);
        EXPECT_EQ(stream.size(), c.size) << c.name;
        EXPECT_EQ(Fnv1a(stream), c.hash) << c.name;
    }
}

} // namespace
} // namespace zarvo
