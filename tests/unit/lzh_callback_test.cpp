// The LZH codec's callback entry points, LzhEncode and LzhDecode.
#include "lzh_test_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace zarvo {
namespace {

using namespace lzhtest;

// Input and output behind a pair of bound callbacks, with call counts.
class Channel {
public:
    explicit Channel(Bytes in = {}) : input(std::move(in)) {}

    void Read(void* buffer, std::uint16_t count, std::uint16_t& done)
    {
        ++reads;
        if (count != 1) ++oddCounts;
        if (reads == failingRead) throw std::runtime_error("read failed");
        if (pos < input.size()) {
            *static_cast<std::uint8_t*>(buffer) = input[pos++];
            done = doneForAByte;
        } else {
            done = 0;
        }
    }

    void Write(void* buffer, std::uint16_t count, std::uint16_t& done)
    {
        ++writes;
        if (count != 1) ++oddCounts;
        if (writes == failingWrite) throw ElzhException("write failed");
        output.push_back(*static_cast<std::uint8_t*>(buffer));
        done = 1;
    }

    TLzhIOProc ReadProc() { return TLzhIOProc::Bind<Channel, &Channel::Read>(this); }
    TLzhIOProc WriteProc() { return TLzhIOProc::Bind<Channel, &Channel::Write>(this); }

    Bytes input;
    std::size_t pos = 0;
    Bytes output;
    int reads = 0;
    int writes = 0;
    int oddCounts = 0;
    std::uint16_t doneForAByte = 1;
    int failingRead = -1;
    int failingWrite = -1;
};

Bytes EncodeByCallbacks(const Bytes& input, std::int32_t& count, TLZH& z, Channel* seen = nullptr)
{
    Channel ch(input);
    z.LzhEncode(ch.ReadProc(), ch.WriteProc(), count);
    if (seen) *seen = ch;
    return ch.output;
}

TEST(LzhCallbacks, EncodeGivesTheStreamOfTheTemplatePath)
{
    for (const Bytes& input : {Bytes{}, FromString("abc"), ReadTestFile("alice29.txt"), RandomBytes(70000, 3, 9)}) {
        TLZH z;
        std::int32_t count = -1;
        Channel seen;
        const Bytes stream = EncodeByCallbacks(input, count, z, &seen);
        EXPECT_EQ(stream, Encode(input));
        EXPECT_EQ(count, static_cast<std::int32_t>(input.size()));
        EXPECT_EQ(z.CodedCount(), static_cast<std::int32_t>(stream.size()));
        EXPECT_EQ(seen.oddCounts, 0);
        EXPECT_EQ(seen.writes, static_cast<int>(stream.size()));
    }
}

TEST(LzhCallbacks, EncoderAsksAgainAfterTheEndOncePerItem)
{
    // abc: three bytes and the end while filling the look-ahead, then one
    // more read for each of the three literals.
    TLZH z;
    std::int32_t count = -1;
    Channel seen;
    EXPECT_EQ(EncodeByCallbacks(FromString("abc"), count, z, &seen), (Bytes{0xF6, 0xFB, 0xBD, 0xE0}));
    EXPECT_EQ(seen.reads, 7);
}

TEST(LzhCallbacks, EncoderAsksAgainAfterTheEndOnceForEveryItemThatReachesIt)
{
    // The input's bytes, then one read more for each item from the one
    // whose bytes reach past the end (from the first when the input is
    // shorter than the look-ahead): counts of the encoder that read each
    // item's bytes after coding it.
    const Bytes text = ReadTestFile("alice29.txt");
    struct Case {
        bool run; // all 'a' rather than text
        int size;
        int reads;
    };
    for (const Case c : {Case{false, 59, 110}, Case{false, 60, 111}, Case{false, 61, 112}, Case{false, 200, 235},
                         Case{false, 10000, 10026}, Case{true, 60, 62}, Case{true, 62, 64}, Case{true, 4097, 4099}}) {
        Bytes input(text.begin() + 1000, text.begin() + 1000 + c.size);
        if (c.run) std::fill(input.begin(), input.end(), 'a');
        TLZH z;
        std::int32_t count = -1;
        Channel seen;
        EXPECT_EQ(EncodeByCallbacks(input, count, z, &seen), Encode(input)) << c.size;
        EXPECT_EQ(seen.reads, c.reads) << c.size << (c.run ? " run" : " text");
    }
}

TEST(LzhCallbacks, DecodeReadsOnlyWhatItNeeds)
{
    TLZH z;
    Channel ch(Bytes{0xF6, 0xFB, 0xBD, 0xE0});
    z.LzhDecode(ch.ReadProc(), ch.WriteProc(), 3);
    EXPECT_EQ(ch.output, FromString("abc"));
    EXPECT_EQ(ch.reads, 5);
    EXPECT_EQ(z.PendingReadBits(), 13);
    EXPECT_EQ(ch.oddCounts, 0);

    Channel none(Bytes{0xC6, 0x00});
    z.LzhDecode(none.ReadProc(), none.WriteProc(), 0);
    EXPECT_EQ(none.reads, 0);
    EXPECT_EQ(none.writes, 0);

    const Bytes text = ReadTestFile("alice29.txt");
    Channel big(Encode(text));
    z.LzhDecode(big.ReadProc(), big.WriteProc(), static_cast<std::int32_t>(text.size()));
    EXPECT_TRUE(big.output == text);
}

TEST(LzhCallbacks, CountDoneDecidesWhatAByteIsWorth)
{
    // The encoder takes any count done but 0 as a byte.
    TLZH z;
    Channel enc(FromString("abc"));
    enc.doneForAByte = 2;
    std::int32_t count = -1;
    z.LzhEncode(enc.ReadProc(), enc.WriteProc(), count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(enc.output, (Bytes{0xF6, 0xFB, 0xBD, 0xE0}));

    // The bit reader counts a byte only when exactly 1 came, else reads zeros:
    // eight zero bits are symbol 116 on a fresh model.
    Channel dec(Bytes{0xF6, 0x80});
    dec.doneForAByte = 2;
    z.LzhDecode(dec.ReadProc(), dec.WriteProc(), 1);
    EXPECT_EQ(dec.output, Bytes{116});
}

TEST(LzhCallbacks, CallbackExceptionsPassThroughAndTheTablesAreGivenBack)
{
    const Bytes text = ReadTestFile("xargs.1");
    const Bytes stream = Encode(text);
    TLZH z;
    LzhTestAccess a{z};
    {
        Channel ch(text);
        ch.failingRead = 1000;
        std::int32_t count = -1;
        EXPECT_THROW(z.LzhEncode(ch.ReadProc(), ch.WriteProc(), count), std::runtime_error);
        EXPECT_FALSE(a.HoldsTables());
    }
    {
        Channel ch(text);
        ch.failingWrite = 10;
        std::int32_t count = -1;
        try {
            z.LzhEncode(ch.ReadProc(), ch.WriteProc(), count);
            ADD_FAILURE() << "no exception";
        } catch (const ElzhException& e) {
            EXPECT_EQ(e.Message(), "write failed");
        }
        EXPECT_FALSE(a.HoldsTables());
    }
    {
        Channel ch(stream);
        ch.failingRead = 3;
        EXPECT_THROW(z.LzhDecode(ch.ReadProc(), ch.WriteProc(), 4227), std::runtime_error);
        EXPECT_FALSE(a.HoldsTables());
        Channel ch2(stream);
        ch2.failingWrite = 4227;
        EXPECT_THROW(z.LzhDecode(ch2.ReadProc(), ch2.WriteProc(), 4227), ElzhException);
        EXPECT_EQ(ch2.output.size(), 4226u);
        EXPECT_FALSE(a.HoldsTables());
    }
    // The object serves the next run as if nothing had happened.
    std::int32_t count = -1;
    EXPECT_EQ(EncodeByCallbacks(text, count, z), stream);
    Channel back(stream);
    z.LzhDecode(back.ReadProc(), back.WriteProc(), 4227);
    EXPECT_EQ(back.output, text);
}

} // namespace
} // namespace zarvo
