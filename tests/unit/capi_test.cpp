// The C API's one-call functions: sizes, errors and short buffers, against
// the C++ API's bytes.
#include "support/TestData.h"
#include "support/TestStreams.h"

#include <zarvopak/zarvopak.h>

#include <gtest/gtest.h>


using namespace zarvo;
using namespace zarvo::test;

namespace {

// Same layout as the header tests elsewhere: magic and size, each four bytes least significant
// first, then the payload.
Bytes WithPrefix(std::uint32_t magic, std::uint32_t size, Bytes payload)
{
    Bytes b;
    for (std::uint32_t v : {magic, size})
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Turns a C API result into one comparable string, the error name or "size N", so each table row
// checks a single field.
std::string ErrorOf(size_t r) { return zarvopak_is_error(r) ? zarvopak_error_name(r) : "size " + std::to_string(r); }

} // namespace

TEST(CApi, VersionAndErrorCodes)
{
    EXPECT_EQ(zarvopak_version_number(), unsigned{ZARVOPAK_VERSION_NUMBER});
    // With this layout version 1.2.3 would be 10203.
    EXPECT_EQ(ZARVOPAK_VERSION_NUMBER, ZARVOPAK_VERSION_MAJOR * 10000 + ZARVOPAK_VERSION_MINOR * 100 + ZARVOPAK_VERSION_PATCH);
    // Zero and the largest content size are valid results, not error codes.
    EXPECT_FALSE(zarvopak_is_error(0));
    EXPECT_FALSE(zarvopak_is_error(ZARVOPAK_MAX_CONTENT_SIZE));
    EXPECT_STREQ(zarvopak_error_name(12), "No error");
}

// Each row packs or unpacks with the C API and expects a size or a message.
TEST(CApi, OneCallCases)
{
    const Bytes alice = TestData("alice29.txt");
    const Bytes good = Pack(alice);
    const Bytes fast = Pack(alice, TCompressMode::Fast);
    const Bytes empty = Pack(Bytes{}, TCompressMode::Fast);
    // twice is two complete streams back to back; withEmpty puts an empty Good stream before the
    // fast one.
    Bytes twice = good;
    twice.insert(twice.end(), fast.begin(), fast.end());
    Bytes withEmpty = Pack(Bytes{});
    withEmpty.insert(withEmpty.end(), fast.begin(), fast.end());
    Bytes trailed = fast;
    trailed.insert(trailed.end(), {'e', 'n', 'd', '!'});

    Bytes goodTrailed = good;
    goodTrailed.insert(goodTrailed.end(), {'e', 'n', 'd', '!'});
    Bytes twiceTrailed = twice;
    twiceTrailed.push_back('!');
    Bytes wrongSum = fast;
    // One bit flipped in the trailer leaves the packed payload intact, so the only expected
    // failure is the checksum mismatch.
    wrongSum[wrongSum.size() - 2] ^= 0x10;
    enum Op { PackGood, PackFast, PackFastPlain, PackAuto, PackMode7, Unpack };
    struct Case {
        const char* what;
        Op op;
        Bytes in;
        std::size_t capacity;
        std::string expect; // "size N" or the message
        // Rows without a damage offset expect zero from zarvopak_unpack_report.
        unsigned long long offset = 0; // unpacking: the damage offset reported
    };
    const std::string aliceSize = "size " + std::to_string(alice.size());
    // The empty Fast stream is 23 bytes with its trailer and 11 without, so the trailer costs 12
    // bytes; a capacity one short of good.size() must fail rather than truncate, and 7 bytes
    // cannot hold the 8-byte header.
    const Case cases[] = {
        {"good as C++", PackGood, alice, zarvopak_pack_bound(alice.size()), "size " + std::to_string(good.size())},
        {"fast as C++", PackFast, alice, zarvopak_pack_bound(alice.size()), "size " + std::to_string(fast.size())},
        {"auto", PackAuto, alice, zarvopak_pack_bound(alice.size()),
         "size " + std::to_string(Pack(alice, TCompressMode::Auto).size())},
        {"empty fast, with its trailer", PackFast, {}, zarvopak_pack_bound(0), "size 23"},
        {"empty fast, plain", PackFastPlain, {}, zarvopak_pack_bound(0), "size 11"},
        {"plain as C++", PackFastPlain, alice, zarvopak_pack_bound(alice.size()),
         "size " + std::to_string(Pack(alice, TCompressMode::Fast, 1, false).size())},
        {"one byte short", PackGood, alice, good.size() - 1, "Lzrw1 : the destination buffer is too small !"},
        {"no room for the header", PackFast, {}, 7, "Lzrw1 : the destination buffer is too small !"},
        {"unknown mode", PackMode7, alice, zarvopak_pack_bound(alice.size()), "Lzrw1 : unknown compression mode !"},
        {"unpack good", Unpack, good, alice.size(), aliceSize},
        {"unpack fast", Unpack, fast, alice.size(), aliceSize},
        {"unpack empty", Unpack, empty, 0, "size 0"},
        {"two streams", Unpack, twice, 2 * alice.size(), "size " + std::to_string(2 * alice.size())},
        {"an empty stream, then one", Unpack, withEmpty, alice.size(), aliceSize},
        {"two streams, room for one", Unpack, twice, alice.size(), "Lzrw1 : the destination buffer is too small !"},
        {"capacity one short", Unpack, fast, alice.size() - 1, "Lzrw1 : the destination buffer is too small !"},
        {"junk behind a stream", Unpack, trailed, alice.size(),
         "Lzrw1 decompression : the bytes after a stream start no packed stream !", fast.size()},
        {"junk behind a good stream", Unpack, goodTrailed, alice.size(),
         "Lzrw1 decompression : the bytes after a stream start no packed stream !", good.size()},
        {"one byte behind two streams", Unpack, twiceTrailed, 2 * alice.size(),
         "Lzrw1 decompression : the bytes after a stream start no packed stream !", twice.size()},
        {"wrong checksum", Unpack, wrongSum, alice.size(),
         "Lzrw1 decompression : the checksum does not match, the data is damaged !"},
        {"checksum cut", Unpack, Bytes(fast.begin(), fast.end() - 5), alice.size(),
         "Lzrw1 decompression : the checksum is cut short !"},
        {"nothing", Unpack, {}, 100, "Lzrw1 : Error reading from input stream !"},
        {"no magic", Unpack, ToBytes("plain text, not packed"), 100,
         "Lzrw1 decompression : input stream contains no valid header !"},
        {"cut in the header", Unpack, Bytes(good.begin(), good.begin() + 6), 100,
         "Lzrw1 : Error reading from input stream !"},
        {"fast cut short", Unpack, Bytes(fast.begin(), fast.begin() + 100), alice.size(),
         "Lzrw1 : Error reading from input stream !"},
        {"good cut short", Unpack, Bytes(good.begin(), good.begin() + 100), alice.size(),
         "Lzrw1 (LZH decompression) : input stream is truncated or damaged !"},
        {"fast size wrong", Unpack, WithPrefix(MagicLzrw, 5, Bytes(empty.begin() + 8, empty.end())), 100,
         "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !"},
        {"fast item too long", Unpack, WithPrefix(MagicLzrw, 5, {0xFF, 0xFF, 0x80}), 100,
         "Lzrw1 (decompression LZRW1/KH) : input stream is damaged !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte beyond capacity, left zero, serves as a sentinel for writes past the end.
        Bytes out(c.capacity + 1);
        size_t r = 0;
        switch (c.op) {
        case Unpack: {
            r = zarvopak_unpack(out.data(), c.capacity, c.in.data(), c.in.size());
            // Preset to 1 so that the check below proves zarvopak_unpack_report writes the offset
            // even when it is zero.
            unsigned long long offset = 1;
            // The reporting variant must return the same result as zarvopak_unpack for every row.
            EXPECT_EQ(zarvopak_unpack_report(out.data(), c.capacity, c.in.data(), c.in.size(), &offset), r);
            EXPECT_EQ(offset, c.offset);
            break;
        }
        case PackFastPlain:
            // zarvopak_pack_plain omits the trailer, matching the C++ Pack with its last argument
            // false.
            r = zarvopak_pack_plain(out.data(), c.capacity, c.in.data(), c.in.size(), ZARVOPAK_FAST, 1);
            break;
        default: {
            // PackMode7 passes 7, which is none of the mode constants, to reach the unknown-mode
            // error.
            const int mode = c.op == PackGood ? ZARVOPAK_GOOD
                             : c.op == PackFast ? ZARVOPAK_FAST
                             : c.op == PackAuto ? ZARVOPAK_AUTO
                                                : 7;
            r = zarvopak_pack(out.data(), c.capacity, c.in.data(), c.in.size(), mode, 1);
            break;
        }
        }
        EXPECT_EQ(ErrorOf(r), c.expect);
        // Inputs longer than the fast stream, such as the two concatenated streams whose output is
        // the text twice, are skipped because the output no longer matches a single copy of the
        // text.
        if (!zarvopak_is_error(r) && c.op == Unpack && c.in.size() <= fast.size()) {
            EXPECT_TRUE(std::equal(alice.begin(), alice.begin() + static_cast<std::ptrdiff_t>(r), out.begin()));
        }
        // Checked for every row, failures included, since a failed call must still stay inside its
        // buffer.
        EXPECT_EQ(out[c.capacity], 0) << "wrote past its capacity";
    }
}

TEST(CApi, ContentSize)
{
    const Bytes fast = Pack(ToBytes("text"), TCompressMode::Fast);
    // Seven bytes cannot hold the 8-byte header, text without a magic has no size, and a size
    // field of 0x80000000 is rejected as -1.
    EXPECT_EQ(zarvopak_content_size(fast.data(), fast.size()), 4);
    EXPECT_EQ(zarvopak_content_size(fast.data(), 7), -1);
    EXPECT_EQ(zarvopak_content_size("plain text", 10), -1);
    const Bytes negative = WithPrefix(MagicLzh, 0x80000000u, {});
    EXPECT_EQ(zarvopak_content_size(negative.data(), negative.size()), -1);
}

// The bound holds for what packs worst: random bytes at every level.
TEST(CApi, BoundHoldsForRandomBytes)
{
    for (int level : {1, 5, 9}) {
        for (std::size_t n : {std::size_t{1}, std::size_t{1000}, std::size_t{70000}}) {
            const Bytes data = RandomBytes(n, static_cast<std::uint32_t>(n + level));
            Bytes out(zarvopak_pack_bound(n));
            for (int mode : {ZARVOPAK_GOOD, ZARVOPAK_FAST})
                EXPECT_FALSE(zarvopak_is_error(zarvopak_pack(out.data(), out.size(), data.data(), n, mode, level)))
                    << n << " bytes, mode " << mode << ", level " << level;
        }
    }
}
