// Fast unpacking on several threads gives what one thread gives: the same
// bytes, captions and counts on sound streams, and on damaged ones the same
// error from the same item, with the same output written before it.
#include "support/TestStreams.h"

#include <gtest/gtest.h>

#include <random>

using namespace zarvo;
using namespace zarvo::test;

namespace {

// An output that notes how far the input has been read at every write.
class WatchingStream : public RecordingStream {
public:
    explicit WatchingStream(TStream& input) : in(input) {}
    std::int32_t Write(const void* buffer, std::int32_t count) override
    {
        readAtWrite.push_back(in.Position());
        return RecordingStream::Write(buffer, count);
    }
    TStream& in;
    std::vector<std::int64_t> readAtWrite;
};

struct Outcome {
    std::string message;
    Bytes output;
    std::vector<std::string> captions;
    std::int32_t bytesIn = 0;
    std::int32_t bytesOut = 0;
    std::int64_t inputRead = 0;
    std::vector<std::int64_t> readAtWrite;
    std::vector<std::int32_t> reads;
};

Outcome Unpack(const Bytes& packed, int threads)
{
    TestComponent c;
    RecordingStream in;
    WatchingStream out(in);
    CaptionLog log;
    in.Assign(packed);
    c.SetStreams(&in, &out);
    c.SetView(&log);
    c.SetThreads(threads);
    Outcome o;
    o.message = MessageOf([&] { c.Decompress(); });
    c.SetView(nullptr);
    o.output = out.Data();
    o.captions = log.captions;
    o.bytesIn = c.BytesIn();
    o.bytesOut = c.BytesOut();
    o.inputRead = in.Position();
    o.readAtWrite = out.readAtWrite;
    o.reads = in.reads;
    return o;
}

Bytes PackFast(const Bytes& input)
{
    TestComponent c;
    RecordingStream in, out;
    in.Assign(input);
    c.SetStreams(&in, &out);
    c.SetCompressMode(TCompressMode::Fast);
    c.Compress();
    return out.Data();
}

// Where each item of a packed Fast stream starts (its length field).
std::vector<std::size_t> Items(const Bytes& packed)
{
    std::vector<std::size_t> at;
    for (std::size_t p = 8; p + 2 <= packed.size(); p += 2 + (packed[p] | packed[p + 1] << 8))
        at.push_back(p);
    return at;
}

void ExpectSameAsOneThread(const Bytes& packed, const std::string& what)
{
    SCOPED_TRACE(what);
    const Outcome one = Unpack(packed, 1);
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        const Outcome many = Unpack(packed, threads);
        EXPECT_EQ(many.message, one.message);
        EXPECT_EQ(many.output, one.output);
        EXPECT_EQ(many.captions, one.captions);
        EXPECT_EQ(many.bytesIn, one.bytesIn);
        EXPECT_EQ(many.bytesOut, one.bytesOut);
    }
}

} // namespace

TEST(FastUnpackThreads, SoundStreamsGiveTheSameBytesAndCaptions)
{
    for (std::size_t n : {0u, 32768u, 32769u, 65536u, 300001u}) {
        const Bytes input = n % 2 ? RandomBytes(n, static_cast<std::uint32_t>(n)) : TextBytes(n, 5);
        Bytes packed = PackFast(input);
        const std::size_t length = packed.size();
        // Bytes behind the last item are left unread, whatever the threads.
        packed.insert(packed.end(), {0x02, 0x00, 0x80, 0x41});
        ExpectSameAsOneThread(packed, "size " + std::to_string(n));
        for (int threads : {1, 4}) {
            const Outcome o = Unpack(packed, threads);
            EXPECT_EQ(o.message, "(no exception)");
            EXPECT_EQ(o.output, input);
            EXPECT_EQ(o.inputRead, static_cast<std::int64_t>(length)) << threads;
        }
    }
}

TEST(FastUnpackThreads, DamagedStreamsFailAsOnOneThread)
{
    const Bytes packed = PackFast(TextBytes(10 * 32768 + 5000, 8));
    const std::vector<std::size_t> items = Items(packed);
    ASSERT_EQ(items.size(), 11u);
    std::mt19937 rng(11);

    for (std::size_t k : {std::size_t{0}, std::size_t{1}, items.size() - 2, items.size() - 1}) {
        const std::size_t at = items[k];
        const std::size_t length = packed[at] | packed[at + 1] << 8;
        ASSERT_GT(length, 8u);
        const std::string item = "item " + std::to_string(k);

        // A control word of copies whose first reaches before the block.
        Bytes bad = packed;
        bad[at + 3] = bad[at + 4] = 0xFF;
        bad[at + 5] = 0xFF;
        bad[at + 6] = 0xF0;
        ExpectSameAsOneThread(bad, item + ": copy before the block");

        bad = packed;
        bad[at] = 0x40; // 40000, longer than any item
        bad[at + 1] = 0x9C;
        ExpectSameAsOneThread(bad, item + ": impossible length");

        bad = packed;
        bad[at] = static_cast<std::uint8_t>(length - 1); // out of step from here on
        bad[at + 1] = static_cast<std::uint8_t>((length - 1) >> 8);
        ExpectSameAsOneThread(bad, item + ": one byte short");

        bad.assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(at + 2 + length / 2));
        ExpectSameAsOneThread(bad, item + ": cut inside");

        bad.assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(at + 1));
        ExpectSameAsOneThread(bad, item + ": cut in the length field");

        for (int round = 0; round < 5; ++round) {
            bad = packed;
            for (int flips = 0; flips < 4; ++flips)
                bad[at + 3 + rng() % (length - 1)] = static_cast<std::uint8_t>(rng());
            ExpectSameAsOneThread(bad, item + ": flipped bytes " + std::to_string(round));
        }
    }

    // Size fields that do not match the items: smaller, larger, negative.
    for (std::int64_t size : {10 * 32768 + 4999, 10 * 32768 + 5001, 12 * 32768, 5 * 32768, -1}) {
        Bytes bad = packed;
        for (int i = 0; i < 4; ++i)
            bad[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(size) >> (8 * i));
        ExpectSameAsOneThread(bad, "size field " + std::to_string(size));
    }
}

// Reading runs ahead of writing by a fixed number of blocks however many
// threads are asked for and however long the stream is.
TEST(FastUnpackThreads, ReadsOnlyAFewBlocksAhead)
{
    const Bytes input = RandomBytes(120 * 32768, 3); // stored blocks: 32771 bytes an item
    const Bytes packed = PackFast(input);
    for (int threads : {2, 1000}) {
        const Outcome o = Unpack(packed, threads);
        ASSERT_EQ(o.output, input);
        ASSERT_EQ(o.readAtWrite.size(), 121u);
        std::int64_t most = 0;
        for (std::size_t j = 0; j < o.readAtWrite.size(); ++j)
            most = std::max(most, o.readAtWrite[j] - static_cast<std::int64_t>(8 + (j + 1) * 32771));
        EXPECT_LE(most, 34 * 32771) << threads;
        EXPECT_GT(most, 0) << threads << " threads read nothing ahead";
    }
}

// One thread reads each length field and each body on its own; reading
// ahead, a body comes with the next item's field, up to the last item a
// sound stream holds. Either way nothing behind the last item is read.
TEST(FastUnpackThreads, ReadsTheItemsAndNothingBehind)
{
    Bytes packed = PackFast(RandomBytes(2 * 32768 + 5, 4)); // stored blocks: the body 1 byte longer
    const std::size_t length = packed.size();
    packed.insert(packed.end(), {0x02, 0x00, 0x80, 0x41});
    const struct {
        int threads;
        std::vector<std::int32_t> reads;
    } cases[] = {
        {1, {4, 4, 2, 32769, 2, 32769, 2, 6}},
        {4, {4, 4, 2, 32771, 32771, 6}},
    };
    for (const auto& k : cases) {
        const Outcome o = Unpack(packed, k.threads);
        ASSERT_EQ(o.message, "(no exception)");
        ASSERT_GE(o.reads.size(), k.reads.size());
        EXPECT_EQ(std::vector<std::int32_t>(o.reads.begin(), o.reads.begin() + static_cast<std::ptrdiff_t>(k.reads.size())), k.reads)
            << k.threads;
        EXPECT_EQ(o.inputRead, static_cast<std::int64_t>(length)) << k.threads;
    }
}
