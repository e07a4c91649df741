// Streaming through the C API: any chunk sizes give the one-call bytes back,
// and a stream fed the wrong amount or cut short says so.
#include "support/TestData.h"
#include "support/TestStreams.h"

#include <zarvopak/zarvopak.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zarvo;
using namespace zarvo::test;

namespace {

// Lets unique_ptr free pack and unpack stream handles through the C API's own free functions.
struct PackDeleter {
    void operator()(zarvopak_pack_stream* s) const { zarvopak_pack_stream_free(s); }
};
struct UnpackDeleter {
    void operator()(zarvopak_unpack_stream* s) const { zarvopak_unpack_stream_free(s); }
};

// Packs `data` feeding `inChunk` bytes and taking `outChunk` at a time.
Bytes StreamPack(const Bytes& data, int mode, int level, std::size_t inChunk, std::size_t outChunk)
{
    std::unique_ptr<zarvopak_pack_stream, PackDeleter> s(zarvopak_pack_stream_create());
    // Init takes the whole input size up front, and a zero result means it was accepted.
    EXPECT_EQ(zarvopak_pack_stream_init(s.get(), data.size(), mode, level), 0u);
    Bytes packed, chunk(outChunk);
    std::size_t fed = 0;
    for (;;) {
        // On the last chunk n is whatever remains. For empty data it is 0 from the start, so last
        // is true on the first pass and the loop only finishes the stream.
        const std::size_t n = std::min(inChunk, data.size() - fed);
        zarvopak_in_buffer in{data.data() + fed, n, 0};
        const bool last = fed + n == data.size();
        size_t r;
        // Runs again while this chunk is not fully taken, and on the last chunk until run returns
        // 0, so output held back for lack of room in a small out chunk is drained.
        do {
            // Each run gets a fresh out buffer of outChunk bytes, and only the out.pos bytes it
            // wrote are kept.
            zarvopak_out_buffer out{chunk.data(), chunk.size(), 0};
            r = zarvopak_pack_stream_run(s.get(), &out, &in, last);
            // On any error the failure is recorded with the error's name and nothing packed is
            // returned.
            if (zarvopak_is_error(r)) {
                ADD_FAILURE() << zarvopak_error_name(r);
                return {};
            }
            packed.insert(packed.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out.pos));
        } while (in.pos < in.size || (last && r != 0));
        fed += n;
        if (last)
            return packed;
    }
}

// Unpacks, returning the data and the last result (0: at a stream's end).
Bytes StreamUnpack(const Bytes& packed, std::size_t inChunk, std::size_t outChunk, size_t& last,
                   unsigned long long* damageOffset = nullptr)
{
    std::unique_ptr<zarvopak_unpack_stream, UnpackDeleter> s(zarvopak_unpack_stream_create());
    Bytes data, chunk(outChunk);
    // last starts at 0, so bytes that never enter the loop leave a result that reads as a finished
    // stream.
    last = 0;
    // Input goes in pieces of inChunk bytes, and the final piece is whatever is left: 10 bytes in
    // 7-byte chunks give 7, then 3.
    for (std::size_t at = 0; at < packed.size(); at += inChunk) {
        zarvopak_in_buffer in{packed.data() + at, std::min(inChunk, packed.size() - at), 0};
        do {
            zarvopak_out_buffer out{chunk.data(), chunk.size(), 0};
            last = zarvopak_unpack_stream_run(s.get(), &out, &in);
            // On an error the output so far is returned, with the damage offset read before the
            // handle is freed.
            if (zarvopak_is_error(last)) {
                if (damageOffset)
                    *damageOffset = zarvopak_unpack_stream_damage_offset(s.get());
                return data;
            }
            data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out.pos));
            // A full out buffer may mean more output is waiting, so the loop stops only once the
            // decoder left room and took all of this piece.
            if (out.pos < out.size && in.pos == in.size)
                break;
        } while (true);
    }
    // After all input, a nonzero result that is not an error means the decoder still expected
    // bytes, so the stream's truncation result is reported in its place.
    if (last != 0 && !zarvopak_is_error(last))
        last = zarvopak_unpack_stream_truncation(s.get());
    // The offset is written on every path, so a caller's seeded value is always replaced.
    if (damageOffset)
        *damageOffset = zarvopak_unpack_stream_damage_offset(s.get());
    return data;
}

// One parameter set: a name used as the test name, the codec mode and level, the input and output
// chunk sizes, and how many leading bytes of alice29.txt to pack.
struct Chunks {
    const char* name;
    int mode;
    int level;
    std::size_t in, out, size;
};

class Streaming : public ::testing::TestWithParam<Chunks> {};

} // namespace

TEST_P(Streaming, GivesTheOneCallBytes)
{
    const Chunks c = GetParam();
    const Bytes alice = TestData("alice29.txt");
    // c.size is clipped to the file's length, and a size of 0 tests an empty input.
    const Bytes data(alice.begin(), alice.begin() + static_cast<std::ptrdiff_t>(std::min(c.size, alice.size())));
    const Bytes packed = StreamPack(data, c.mode, c.level, c.in, c.out);
    // Chunking must not change the result: the streamed bytes equal one Pack call with the same
    // mode and level.
    EXPECT_EQ(packed, Pack(data, static_cast<TCompressMode>(c.mode), c.level));
    // Seeded nonzero so the check below sees a value the unpack set.
    size_t last = 1;
    EXPECT_EQ(StreamUnpack(packed, c.in, c.out, last), data);
    EXPECT_EQ(last, 0u);
}

// Chunk sizes run from single bytes to 64 KiB, including unequal input and output sizes, with
// levels 1, 4 and 9.
INSTANTIATE_TEST_SUITE_P(OddChunks, Streaming,
                         ::testing::Values(Chunks{"good_1", ZARVOPAK_GOOD, 1, 1, 1, 9000},
                                           Chunks{"fast_1", ZARVOPAK_FAST, 1, 1, 1, 40000},
                                           Chunks{"good_7", ZARVOPAK_GOOD, 1, 7, 7, 50000},
                                           Chunks{"fast_7", ZARVOPAK_FAST, 4, 7, 7, 200000},
                                           Chunks{"good9_64k", ZARVOPAK_GOOD, 9, 65536, 65536, 200000},
                                           // The LZH decoder's fast loop handing over at
                                           // uneven ends, and at ones just large enough for it.
                                           Chunks{"good_uneven", ZARVOPAK_GOOD, 1, 1000, 333, 200000},
                                           Chunks{"good_33_121", ZARVOPAK_GOOD, 1, 33, 121, 100000},
                                           Chunks{"fast_64k", ZARVOPAK_FAST, 1, 65536, 65536, 200000},
                                           Chunks{"good_empty", ZARVOPAK_GOOD, 1, 7, 7, 0},
                                           Chunks{"fast_empty", ZARVOPAK_FAST, 1, 7, 7, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An LZH payload that decodes past the size its header gives: wherever the
// size falls (in a match or after a literal) and whatever the chunks, the
// stream gives the one call's verdict and no more than the size.
TEST(StreamingUnpack, LzhSizeBelowThePayloadsIsTheOneCallsError)
{
    const Bytes alice = TestData("alice29.txt");
    // Packed with the fourth argument false, so the LZH payload is the last thing in the bytes.
    const Bytes packed = Pack(alice, TCompressMode::Good, 1, false);
    Bytes whole(alice.size());
    for (std::uint32_t size = 60000; size < 60008; ++size) {
        Bytes lying = packed;
        // Bytes 4 to 7 hold the header's size, little-endian: 60000 is 0x0000EA60, written as 60
        // EA 00 00.
        for (int k = 0; k < 4; ++k)
            lying[4 + k] = static_cast<std::uint8_t>(size >> (8 * k));
        // The verdict to match comes from a one-call unpack into a buffer big enough for all of
        // alice29.txt.
        const char* expected = zarvopak_error_name(zarvopak_unpack(whole.data(), whole.size(), lying.data(), lying.size()));
        for (std::size_t chunk : {7, 65536}) {
            SCOPED_TRACE(testing::Message() << size << " " << chunk);
            size_t last = 1;
            const Bytes data = StreamUnpack(lying, chunk, chunk, last);
            EXPECT_STREQ(zarvopak_error_name(last), expected);
            // The stream may stop early, but the bytes it gives never exceed the header's size and
            // are alice's first bytes.
            ASSERT_LE(data.size(), size);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), alice.begin()));
        }
    }
}

// Concatenated streams come out as one, with or without trailers, wherever
// the chunks cut them; a cut stream, a wrong checksum or bytes that start no
// stream are reported.
TEST(StreamingUnpack, ConcatenatedCutAndDamaged)
{
    const Bytes text = ToBytes("Concatenated streams read as one text.\r\n");
    // Three streams: text with a trailer, an empty stream with a trailer, and text packed by Fast
    // without one. The expected output is the text twice, since the empty stream adds nothing.
    Bytes joined = Pack(text);
    const Bytes empty = Pack(Bytes{});
    const Bytes plainFast = Pack(text, TCompressMode::Fast, 1, false);
    joined.insert(joined.end(), empty.begin(), empty.end());
    joined.insert(joined.end(), plainFast.begin(), plainFast.end());
    Bytes both = text;
    both.insert(both.end(), text.begin(), text.end());
    Bytes wrongSum = Pack(text);
    // Flipping the last bit changes the hash stored in the trailer, not the payload.
    wrongSum.back() ^= 1;
    Bytes junk = joined;
    junk.insert(junk.end(), {'j', 'u', 'n', 'k'});
    Bytes lzhJunk = Pack(text, TCompressMode::Good, 1, false);
    // Only two bytes follow the plain LZH stream, fewer than a magic needs.
    lzhJunk.insert(lzhJunk.end(), {'j', 'u'});
    // Each case gives the expected error text and the reported damage offset. The cut and checksum
    // cases expect 0, and each junk case expects the byte where its junk begins.
    const struct {
        const char* what;
        Bytes packed;
        const char* message;
        unsigned long long offset = 0; // of the damage reported
    } bad[] = {
        {"fast cut", Bytes(joined.begin(), joined.end() - 3), "Lzrw1 : Error reading from input stream !"},
        {"trailer cut", Bytes(joined.begin(), joined.begin() + static_cast<std::ptrdiff_t>(Pack(text).size()) - 3),
         "Lzrw1 decompression : the checksum is cut short !"},
        {"LZH cut", Bytes(joined.begin(), joined.begin() + 14),
         "Lzrw1 (LZH decompression) : input stream is truncated or damaged !"},
        {"wrong checksum", wrongSum, "Lzrw1 decompression : the checksum does not match, the data is damaged !"},
        {"junk", junk, "Lzrw1 decompression : the bytes after a stream start no packed stream !", joined.size()},
        {"junk behind LZH read ahead", lzhJunk,
         "Lzrw1 decompression : the bytes after a stream start no packed stream !", lzhJunk.size() - 2},
    };
    // Input chunks of 1, 7 and 64 KiB against 7-byte output chunks, so stream and trailer
    // boundaries fall inside chunks.
    for (std::size_t chunk : {1, 7, 65536}) {
        SCOPED_TRACE(chunk);
        size_t last = 1;
        EXPECT_EQ(StreamUnpack(joined, chunk, 7, last), both);
        EXPECT_EQ(last, 0u);
        for (const auto& c : bad) {
            // Seeded nonzero so that an expected 0 proves StreamUnpack wrote it.
            unsigned long long offset = 1;
            StreamUnpack(c.packed, chunk, 7, last, &offset);
            EXPECT_STREQ(zarvopak_error_name(last), c.message) << c.what;
            EXPECT_EQ(offset, c.offset) << c.what;
        }
    }
}

// The header holds the size given first: more or fewer bytes fail at once.
TEST(StreamingPack, RefusesInputOtherThanTheSizeGiven)
{
    const Bytes data = ToBytes("twelve bytes");
    for (int mode : {ZARVOPAK_GOOD, ZARVOPAK_FAST}) {
        std::unique_ptr<zarvopak_pack_stream, PackDeleter> s(zarvopak_pack_stream_create());
        Bytes room(100);
        zarvopak_out_buffer out{room.data(), room.size(), 0};
        // 11 bytes are announced while 12 are offered, so the first run fails without taking any
        // input.
        zarvopak_pack_stream_init(s.get(), 11, mode, 1);
        zarvopak_in_buffer in{data.data(), data.size(), 0};
        EXPECT_EQ(zarvopak_get_error(zarvopak_pack_stream_run(s.get(), &out, &in, 0)), ZARVOPAK_ERROR_SIZE_WRONG);
        EXPECT_EQ(in.pos, 0u);
        EXPECT_EQ(zarvopak_get_error(zarvopak_pack_stream_run(s.get(), &out, &in, 0)), ZARVOPAK_ERROR_SIZE_WRONG)
            << "stays failed until started again";

        // 13 bytes are announced, then all 12 are given with the end flag set, so too little input
        // fails just as too much does.
        zarvopak_pack_stream_init(s.get(), 13, mode, 1);
        in.pos = 0;
        EXPECT_EQ(zarvopak_get_error(zarvopak_pack_stream_run(s.get(), &out, &in, 1)), ZARVOPAK_ERROR_SIZE_WRONG);
    }
    std::unique_ptr<zarvopak_pack_stream, PackDeleter> s(zarvopak_pack_stream_create());
    // Auto mode is refused by streaming init as a parameter error.
    EXPECT_EQ(zarvopak_get_error(zarvopak_pack_stream_init(s.get(), 10, ZARVOPAK_AUTO, 1)), ZARVOPAK_ERROR_PARAMETER);
    // Dropped half-way, the encoder's thread ends with it.
    zarvopak_pack_stream_init(s.get(), 1000, ZARVOPAK_GOOD, 1);
    // A 4-byte out buffer and 12 of 1000 bytes leave the stream unfinished, so run returns nonzero
    // and the handle is freed mid-stream when it leaves scope.
    Bytes room(4);
    zarvopak_out_buffer out{room.data(), room.size(), 0};
    zarvopak_in_buffer in{data.data(), data.size(), 0};
    EXPECT_GT(zarvopak_pack_stream_run(s.get(), &out, &in, 0), 0u);
}
