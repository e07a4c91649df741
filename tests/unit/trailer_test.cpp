// The checksum trailer and streams one after another: what is written, what
// damage does to each reader, and what readers of the plain format see.
#include "support/TempDir.h"
#include "support/TestStreams.h"

#include "component/Trailer.h"
#include "lzh/lzh_decode.h"
#include "lzrw1kh/LZRW1KH.h"

#include <zarvopak/zarvopak.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace zarvo;
using namespace zarvo::test;

namespace {

Bytes Corpus(const char* name, std::size_t size = SIZE_MAX)
{
    std::ifstream f(std::string(ZP_TEST_DATA) + "/" + name, std::ios::binary);
    Bytes b(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>{});
    b.resize(std::min(b.size(), size));
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string OffsetMessage(std::size_t at)
{
    return "Lzrw1 decompression : the bytes at offset " + std::to_string(at) + " start no packed stream !";
}

} // namespace

// The hashes are those that `xxhsum -H3` prints, so any XXH3 tool checks a
// trailer.
TEST(Trailer, IsTheTagAndTheXxh3OfTheDataLittleEndian)
{
    const Bytes abc = {0x5A, 0x50, 0x58, 0x33, 0x50, 0x39, 0x2F, 0x89, 0x94, 0x5F, 0xAF, 0x78};
    const Bytes none = {0x5A, 0x50, 0x58, 0x33, 0xC2, 0x94, 0xD3, 0x38, 0x05, 0x80, 0x06, 0x2D};
    for (TCompressMode mode : {TCompressMode::Good, TCompressMode::Fast}) {
        const Bytes packed = Pack(ToBytes("abc"), mode);
        EXPECT_EQ(Bytes(packed.end() - 12, packed.end()), abc);
        const Bytes empty = Pack({}, mode);
        EXPECT_EQ(Bytes(empty.end() - 12, empty.end()), none);
    }
}

TEST(Trailer, WhatFollowsAPayloadIsToldFromItsFirstBytes)
{
    struct Case {
        const char* what;
        Bytes bytes;
        TAfterPayload kind;
    };
    const Case cases[] = {
        {"nothing", {}, TAfterPayload::End},
        {"trailer", {'Z', 'P', 'X', '3', 1, 2, 3, 4, 5, 6, 7, 8, 'W'}, TAfterPayload::Trailer},
        {"cut trailer", {'Z', 'P', 'X', '3', 1, 2, 3}, TAfterPayload::CutTrailer},
        {"LZRW1/KH stream", {'W', 'R', 'Z', 'L', 0}, TAfterPayload::Stream},
        {"LZH stream", {'!', 'H', 'Z', 'L'}, TAfterPayload::Stream},
        {"part of a magic", {'W', 'R', 'Z'}, TAfterPayload::Garbage},
        {"other tag", {'Z', 'P', 'X', '2', 1, 2, 3, 4, 5, 6, 7, 8}, TAfterPayload::Garbage},
    };
    for (const Case& c : cases) {
        std::uint64_t hash = 0;
        EXPECT_EQ(ParseAfterPayload(c.bytes, hash), c.kind) << c.what;
        if (c.kind == TAfterPayload::Trailer) {
            EXPECT_EQ(hash, 0x0807060504030201u);
        }
    }
}

// Every single-bit flip of a file with a trailer either fails or still gives
// the original bytes; none gives other bytes.
struct FlipCase {
    const char* name;
    Bytes data;
    TCompressMode mode;
    std::int32_t level;
};

void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.name; }

class BitFlips : public ::testing::TestWithParam<FlipCase> {};

TEST_P(BitFlips, NeverUnpackToOtherBytes)
{
    const FlipCase& k = GetParam();
    const Bytes packed = Pack(k.data, k.mode, k.level);
    int failed = 0;
    int silent = 0;
    for (std::size_t bit = 0; bit < packed.size() * 8; ++bit) {
        Bytes flipped = packed;
        flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
        try {
            if (Unpack(flipped) != k.data)
                ++silent;
        } catch (const Exception&) {
            ++failed;
        }
    }
    EXPECT_EQ(silent, 0);
    // Most flips are found; the others touch bits that no decoder's output
    // depends on (padding, an empty stream's dropped item, unused flags).
    EXPECT_GT(failed, static_cast<int>(packed.size() * 8 * 9 / 10));
}

const FlipCase kFlipCases[] = {
    {"empty_lzh", {}, TCompressMode::Good, 1},
    {"empty_fast", {}, TCompressMode::Fast, 1},
    {"line_lzh", ToBytes("A line of text, and a line of text again.\r\n"), TCompressMode::Good, 1},
    {"line_fast", ToBytes("A line of text, and a line of text again.\r\n"), TCompressMode::Fast, 1},
    {"paper_lzh", Corpus("paper4", 1500), TCompressMode::Good, 1},
    {"paper_fast", Corpus("paper4", 1500), TCompressMode::Fast, 1},
    {"paper_lzh_level9", Corpus("paper4", 1500), TCompressMode::Good, 9},
    {"paper_fast_level9", Corpus("paper4", 1500), TCompressMode::Fast, 9},
};

INSTANTIATE_TEST_SUITE_P(Trailer, BitFlips, ::testing::ValuesIn(kFlipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader of the plain format, driven from the codecs alone, stops right
// where the trailer starts and gives the data without it.
TEST(Trailer, PlainReadersStopWhereItBegins)
{
    const Bytes alice = Corpus("alice29.txt");
    for (const Bytes& data : {Bytes{}, ToBytes("a"), Corpus("paper4"), Bytes(alice.begin(), alice.begin() + 32768),
                              alice, RandomBytes(40000, 7)}) {
        for (TCompressMode mode : {TCompressMode::Good, TCompressMode::Fast}) {
            for (std::int32_t level : {1, 9}) {
                SCOPED_TRACE(std::to_string(data.size()) + " bytes, mode " + std::to_string(int(mode)) +
                             ", level " + std::to_string(level));
                const Bytes packed = Pack(data, mode, level);
                const std::size_t plainEnd = packed.size() - TrailerSize;
                ASSERT_EQ(Bytes(packed.begin(), packed.begin() + std::ptrdiff_t(plainEnd)),
                          Pack(data, mode, level, false));
                Bytes out;
                std::size_t at = 8;
                if (mode == TCompressMode::Fast) {
                    // Items until one expands to less than a full block.
                    TLZR lzr;
                    std::uint8_t block[IoBufferSize];
                    std::uint32_t n = 32768;
                    while (n == 32768) {
                        const std::uint16_t length = static_cast<std::uint16_t>(packed[at] | packed[at + 1] << 8);
                        n = lzr.DecompressBlock(&packed[at + 2], block, length);
                        out.insert(out.end(), block, block + n);
                        at += 2u + length;
                    }
                } else {
                    // Only the bytes before the trailer: the stream decodes
                    // whole from them.
                    struct Source {
                        const std::uint8_t* p;
                        const std::uint8_t* end;
                        std::size_t fetched = 0; // zeros past the end included
                        bool Get(std::uint8_t& b)
                        {
                            ++fetched;
                            return p < end ? (b = *p++, true) : false;
                        }
                    } in{packed.data() + 8, packed.data() + plainEnd};
                    struct Sink {
                        Bytes& to;
                        void Put(std::uint8_t b) { to.push_back(b); }
                    } sink{out};
                    TLZH lzh;
                    ASSERT_EQ(lzh::Decode(lzh, in, sink, static_cast<std::int32_t>(data.size())),
                              lzh::DecodeEnd::Whole);
                    // And its last bit lies in the last byte before the
                    // trailer (an empty stream's flushed item excepted).
                    const std::size_t used = in.fetched * 8 - lzh.PendingReadBits();
                    at = 8 + (used + 7) / 8;
                    if (data.empty())
                        at = plainEnd;
                }
                EXPECT_EQ(out, data);
                EXPECT_EQ(at, plainEnd);
            }
        }
    }
}

// Streams joined as `cat` joins files unpack to their data joined: with and
// without trailers, either codec, an LZH stream long enough that its reader
// reads far into the next, and empty streams, whose one flushed item is
// dropped.
TEST(Streams, OneAfterAnotherUnpackJoined)
{
    const Bytes alice = Corpus("alice29.txt");
    const Bytes line = ToBytes("second\r\n");
    const Bytes joined = Join({Pack(alice), Pack(line, TCompressMode::Fast, 1, false), Pack({}),
                               Pack({}, TCompressMode::Good, 1, false), Pack(alice, TCompressMode::Good, 1, false),
                               Pack(line, TCompressMode::Fast), Pack({}, TCompressMode::Fast, 1, false)});
    EXPECT_EQ(Unpack(joined), Join({alice, line, alice, line}));
    // A bare LZH header of size 0 is empty data too, as it always was.
    EXPECT_EQ(Unpack(Bytes{'!', 'H', 'Z', 'L', 0, 0, 0, 0}), Bytes{});

    // The component reads the first one only, and says what it checked.
    Tlzrw1 c(nullptr);
    RecordingStream in, out;
    in.Assign(joined);
    c.SetStreams(&in, &out);
    EXPECT_EQ(c.Decompress(), static_cast<std::int32_t>(alice.size()));
    EXPECT_EQ(out.Data(), alice);
    EXPECT_EQ(c.StreamsRead(), 1);
    EXPECT_EQ(c.StreamsVerified(), 1);

    in.Assign(joined);
    out.Clear();
    c.SetJoinStreams(true);
    c.Decompress();
    EXPECT_EQ(c.StreamsRead(), 7);
    EXPECT_EQ(c.StreamsVerified(), 3);
    EXPECT_EQ(c.BytesIn(), static_cast<std::int32_t>(joined.size()));
    EXPECT_EQ(c.BytesOut(), static_cast<std::int32_t>(2 * alice.size() + 2 * line.size()));
}

// Reading one stream, the component stops where a reader of the plain
// format stops, its trailer taken too: Fast reads nothing behind it; the LZH
// channel has read ahead in whole blocks and counts all it read.
TEST(Streams, ComponentStopsBehindTheFirstStream)
{
    const Bytes text = TextBytes(70000, 4);
    const Bytes second = Pack(ToBytes("second"), TCompressMode::Fast);
    for (TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
        for (bool checksum : {false, true}) {
            SCOPED_TRACE(std::string(checksum ? "with" : "without") + " a trailer, mode " + std::to_string(int(mode)));
            const Bytes first = Pack(text, mode, 1, checksum);
            const Bytes both = Join({first, second});
            const auto stop = static_cast<std::int64_t>(mode == TCompressMode::Fast ? first.size() : both.size());
            Tlzrw1 c(nullptr);
            RecordingStream in, out;
            in.Assign(both);
            c.SetStreams(&in, &out);
            EXPECT_EQ(c.Decompress(), static_cast<std::int32_t>(text.size()));
            EXPECT_EQ(in.Position(), stop);
            EXPECT_EQ(c.BytesIn(), stop);
            EXPECT_EQ(c.StreamsVerified(), checksum ? 1 : 0);
        }
    }
}

TEST(Streams, WhatFollowsAStreamMustStartAnother)
{
    const Bytes text = ToBytes("some text, some text\r\n");
    for (TCompressMode mode : {TCompressMode::Good, TCompressMode::Fast}) {
        for (bool checksum : {true, false}) {
            SCOPED_TRACE(std::string(checksum ? "with" : "without") + " a trailer, mode " + std::to_string(int(mode)));
            const Bytes packed = Pack(text, mode, 1, checksum);
            const Bytes second = Pack(ToBytes("other"), TCompressMode::Fast);
            struct Case {
                const char* what;
                Bytes after;
                std::string message;
            };
            const std::string garbage = OffsetMessage(packed.size());
            const Case cases[] = {
                {"text", ToBytes("end"), garbage},
                {"part of a magic", ToBytes("WRZ"), garbage},
                {"a second trailer", Bytes(second.end() - 12, second.end()),
                 checksum ? garbage : "Lzrw1 decompression : the checksum does not match, the data is damaged !"},
                {"a cut trailer", ToBytes("ZPX3abc"), checksum ? garbage : "Lzrw1 decompression : the checksum is cut short !"},
                {"a cut stream", Bytes(second.begin(), second.begin() + 10), "Lzrw1 : Error reading from input stream !"},
                {"a stream, then zeros", Join({second, Bytes(5, 0)}), OffsetMessage(packed.size() + second.size())},
            };
            for (const Case& c : cases) {
                EXPECT_EQ(MessageOf([&] { Unpack(Join({packed, c.after})); }), c.message) << c.what;
            }
        }
    }
}

// A component packs with the trailer only when asked, and then writes the
// plain bytes and the trailer, whatever the mode, level and threads.
TEST(Trailer, ComponentWritesItWhenAskedAndChecksIt)
{
    const Bytes data = Join({Corpus("alice29.txt"), RandomBytes(50000, 3)});
    for (TCompressMode mode : {TCompressMode::Good, TCompressMode::Fast, TCompressMode::Auto}) {
        for (std::int32_t level : {1, 5}) {
            for (std::int32_t threads : {1, 4}) {
                SCOPED_TRACE("mode " + std::to_string(int(mode)) + ", level " + std::to_string(level) + ", threads " +
                             std::to_string(threads));
                TestComponent c;
                c.SetThreads(threads);
                c.SetLevel(level);
                c.SetCompressMode(mode);
                RecordingStream in, out;
                in.Assign(data);
                c.SetStreams(&in, &out);
                const std::int32_t plainSize = c.Compress();
                const Bytes plain = out.Data();
                ASSERT_EQ(plainSize, static_cast<std::int32_t>(plain.size()));

                c.SetWriteChecksum(true);
                in.Assign(data);
                out.Clear();
                EXPECT_EQ(c.Compress(), plainSize + 12);
                EXPECT_EQ(out.Data(), WithTrailer(plain, data));

                in.Assign(out.Data());
                out.Clear();
                EXPECT_EQ(c.Decompress(), static_cast<std::int32_t>(data.size()));
                EXPECT_EQ(out.Data(), data);
                EXPECT_EQ(c.StreamsVerified(), 1);
            }
        }
    }
}

// In file mode damage found by the checksum fails as any damage does: the
// file named, no output left, an older file of the output's name kept.
TEST(Trailer, MismatchInFileModeLeavesNoOutput)
{
    const Bytes text = ToBytes("a text to be checked\r\n");
    for (TCompressMode mode : {TCompressMode::Good, TCompressMode::Fast}) {
        TempDir dir;
        Bytes packed = Pack(text, mode);
        packed.back() ^= 0x10;
        const std::string in = dir.Write("t.ZarvoPak", packed);
        const std::string outName = dir.Write("t.txt", ToBytes("older"));
        Tlzrw1 c(nullptr);
        c.SetInputFile(in);
        c.SetOutputFile(outName);
        EXPECT_EQ(MessageOf([&] { c.Decompress(); }),
                  in + " : Lzrw1 decompression : the checksum does not match, the data is damaged !");
        EXPECT_EQ(dir.Read("t.txt"), ToBytes("older"));
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"t.ZarvoPak", "t.txt"}));

        // Told not to verify, it reads past the trailer unchecked.
        c.SetVerifyChecksum(false);
        EXPECT_EQ(c.Decompress(), static_cast<std::int32_t>(text.size()));
        EXPECT_EQ(dir.Read("t.txt"), text);
        EXPECT_EQ(c.StreamsVerified(), 0);
    }
}
