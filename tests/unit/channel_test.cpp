// The LZH byte channel (Good mode end to end) and the mode advice.
#include "support/TempDir.h"
#include "support/TestStreams.h"

#include "platform/Application.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace {


// The mismatch arises when the decoder would produce more than the header's size; truncation when
// it had to read bits past the end of the input.
const char* const LzhMismatch = "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";
const char* const LzhTruncated = "Lzrw1 (LZH decompression) : input stream is truncated or damaged !";

// Counts the repaints that ShowProgress asks for.
class CountingView : public IPanelView {
public:
    void CaptionChanged(const std::string& caption) override { captions.push_back(caption); }
    void VisibleChanged(bool) override {}
    void RepaintNow() override { ++repaints; }
    std::vector<std::string> captions;
    int repaints = 0;
};

} // namespace

TEST(GoodStream, PacksAbcIntoTwelveBytes)
{
    TestComponent c;
    RecordingStream in, out;
    in.Assign(ToBytes("abc"));
    c.SetStreams(&in, &out);
    EXPECT_EQ(c.Compress(), 12);
    // Eight header bytes, the magic then size 3 least significant first, followed by four bytes of
    // codes.
    EXPECT_EQ(out.Data(), (Bytes{0x21, 0x48, 0x5A, 0x4C, 3, 0, 0, 0, 0xF6, 0xFB, 0xBD, 0xE0}));
    // The same component is reused in both directions, and the byte counters restart with each
    // operation: 3 in when packing, 12 in and 3 out when unpacking.
    EXPECT_EQ(c.BytesIn(), 3);

    RecordingStream packed, result;
    packed.Assign(out.Data());
    c.SetStreams(&packed, &result);
    EXPECT_EQ(c.Decompress(), 3);
    EXPECT_EQ(result.Data(), ToBytes("abc"));
    EXPECT_EQ(c.BytesIn(), 12);
    EXPECT_EQ(c.BytesOut(), 3);
}

TEST(GoodStream, DecoderOverrunIsASizeMismatch)
{
    // F6 C6 00 00 decodes to "aaaa": one byte more than the header's 3.
    Bytes packed{0x21, 0x48, 0x5A, 0x4C, 3, 0, 0, 0, 0xF6, 0xC6, 0x00, 0x00};
    TestComponent c;
    RecordingStream in, out;
    in.Assign(packed);
    c.SetStreams(&in, &out);
    EXPECT_EQ(MessageOf([&] { c.Decompress(); }), LzhMismatch);
    EXPECT_EQ(out.Data(), ToBytes("aaa")); // never more than the header's size
}

TEST(GoodStream, HandBuiltCutStreamIsTruncated)
{
    // "abc" is three 9-bit codes, F6 FB BD E0; without its last byte the
    // third code takes three zero bits from past the end, yet the decoder
    // still produces exactly the 3 bytes the header asks for.
    Bytes packed{0x21, 0x48, 0x5A, 0x4C, 3, 0, 0, 0, 0xF6, 0xFB, 0xBD};
    TestComponent c;
    RecordingStream in, out;
    in.Assign(packed);
    c.SetStreams(&in, &out);
    EXPECT_EQ(MessageOf([&] { c.Decompress(); }), LzhTruncated);
    // The truncation is reported only after all 3 bytes the header asked for have been written.
    EXPECT_EQ(out.Size(), 3);
}

TEST(GoodStream, RoundTripsAndIsDeterministic)
{
    // Sizes straddle 32768, the block size the channel transfers in the LzhChannel tests.
    for (std::size_t n : {0u, 1u, 59u, 60u, 61u, 4096u, 32768u, 32769u, 100000u}) {
        for (const Bytes& input : {RandomBytes(n, 21), TextBytes(n, 22), Bytes(n, ' ')}) {
            SCOPED_TRACE(n);
            const Bytes packed = PackBytes(input, TCompressMode::Good);
            // Packing the same input twice must give identical bytes.
            EXPECT_EQ(packed, PackBytes(input, TCompressMode::Good));
            EXPECT_EQ(UnpackBytes(packed), input);
        }
    }
}

TEST(GoodStream, TruncatedStreamsNeverUnpackSilently)
{
    for (const Bytes& input : {TextBytes(3000, 5), RandomBytes(700, 6), Bytes(5000, 'q')}) {
        const Bytes packed = PackBytes(input, TCompressMode::Good);
        // Every cut from just past the 8-byte header to one byte short of the whole stream must
        // end in one of the three errors, never in success.
        for (std::size_t cut = 8; cut < packed.size(); ++cut) {
            SCOPED_TRACE(cut);
            TestComponent c;
            RecordingStream in, out;
            in.Assign(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)));
            c.SetStreams(&in, &out);
            const std::string message = MessageOf([&] { c.Decompress(); });
            EXPECT_TRUE(message == LzhTruncated || message == LzhMismatch ||
                        message == "Lzrw1 : Error reading from input stream !")
                << message;
        }
    }
}

TEST(GoodStream, AbsurdSizeOnASmallPayloadFailsFast)
{
    Bytes packed = PackBytes(TextBytes(1000, 1), TCompressMode::Good);
    // Bytes 4 to 7 hold the size least significant first; FF FF FF 7F is 0x7FFFFFFF, 2147483647
    // bytes.
    packed[4] = 0xFF;
    packed[5] = 0xFF;
    packed[6] = 0xFF;
    packed[7] = 0x7F; // claims 2 GB
    TestComponent c;
    RecordingStream in, out;
    in.Assign(packed);
    c.SetStreams(&in, &out);
    EXPECT_EQ(MessageOf([&] { c.Decompress(); }), LzhTruncated);
    // The decoder must stop soon after the payload runs out instead of producing output up to the
    // claimed size.
    EXPECT_LT(out.Size(), 100000);
}

TEST(GoodThreads, EveryThreadCountGivesTheSameStream)
{
    // Each input exceeds one 32768-byte block, 32769 by a single byte, so the threaded paths
    // really split work.
    for (const Bytes& input : {TextBytes(32769, 31), RandomBytes(70001, 32), TextBytes(300000, 33), Bytes(100000, 'z')}) {
        SCOPED_TRACE(input.size());
        // PackBytes uses a plain component, giving the reference stream that every thread count
        // must reproduce byte for byte.
        const Bytes single = PackBytes(input, TCompressMode::Good);
        for (int threads : {2, 3, 8}) {
            TestComponent c;
            RecordingStream in, out;
            in.Assign(input);
            c.SetStreams(&in, &out);
            c.SetThreads(threads);
            EXPECT_EQ(c.Compress(), static_cast<std::int32_t>(single.size()));
            EXPECT_EQ(out.Data(), single) << threads;
            EXPECT_EQ(c.BytesIn(), static_cast<std::int32_t>(input.size()));
        }
    }
}

TEST(GoodThreads, AFailedWriteEndsTheOperationCleanly)
{
    // The coder fails while the finders are still searching: they must stop
    // and the error pass out unchanged.
    TestComponent c;
    RecordingStream in, out;
    in.Assign(TextBytes(500000, 9));
    // The write that would exceed 40000 bytes fails and sets the budget to zero, so every later
    // write fails too.
    out.writeBudget = 40000;
    c.SetStreams(&in, &out);
    c.SetThreads(4);
    EXPECT_EQ(MessageOf([&] { c.Compress(); }), "Lzrw1 : Error writing to output stream !");
}

TEST(GoodFile, PacksAndUnpacksAFile)
{
    TempDir dir;
    const std::string src = dir.Write("t.txt", TextBytes(150000, 4));
    Tlzrw1 c(nullptr);
    c.SetInputFile(src);
    c.SetOutputFile(dir.Path("t.ZarvoPak"));
    c.Compress();
    c.SetInputFile(dir.Path("t.ZarvoPak"));
    c.SetOutputFile(dir.Path("u.txt"));
    EXPECT_EQ(c.Decompress(), 150000);
    EXPECT_EQ(dir.Read("u.txt"), dir.Read("t.txt"));
    // rfind at position 0 returning 0 is a starts-with check on the success caption.
    EXPECT_EQ(c.Caption().rfind(dir.Path("t.ZarvoPak") + " : Lzrw1 : successfully decompressed at ", 0), 0u);
}

TEST(LzhChannel, WriterGoesOutInWholeBlocks)
{
    TestComponent c;
    RecordingStream in, out;
    c.SetStreams(&in, &out);
    CountingView view;
    c.SetView(&view);
    c.OpenChannel();
    Application.ResetPumpCount();
    std::uint16_t done = 0;
    for (int i = 0; i < 40000; ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(i);
        c.LzhWrite(&b, 1, done);
        ASSERT_EQ(done, 1);
    }
    // A zero-length write flushes what is buffered; without it the last 7232 bytes would never
    // reach the stream.
    c.LzhWrite(nullptr, 0, done);
    c.CloseChannel();
    c.SetView(nullptr);
    // 32768 + 7232 = 40000: full blocks while filling, and the remainder on the flush.
    EXPECT_EQ(out.writes, (std::vector<std::int32_t>{32768, 7232}));
    EXPECT_EQ(c.BytesOut(), 40000);
    // One message pump and one repaint per block written; the caption shows 0 bytes in because
    // only the writer was used.
    EXPECT_EQ(Application.PumpCount(), 2u);
    EXPECT_EQ(view.repaints, 2);
    EXPECT_EQ(c.Caption(), "(LZH) Bytes in : 0 Bytes out : 40000");
}

TEST(LzhChannel, ReaderRefillsBlockByBlockAndKeepsReportingTheEnd)
{
    TestComponent c;
    RecordingStream in, out;
    const Bytes input = RandomBytes(70000, 8);
    in.Assign(input);
    c.SetStreams(&in, &out);
    CountingView view;
    c.SetView(&view);
    c.OpenChannel();
    Application.ResetPumpCount();
    std::uint16_t done = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        std::uint8_t b = 0;
        c.LzhRead(&b, 1, done);
        ASSERT_EQ(done, 1);
        ASSERT_EQ(b, input[i]);
    }
    for (int i = 0; i < 2; ++i) {
        std::uint8_t b = 0;
        c.LzhRead(&b, 1, done);
        EXPECT_EQ(done, 0);
    }
    c.CloseChannel();
    c.SetView(nullptr);
    // 70000 = 32768 + 32768 + 4464, then one zero-byte read for each of the two calls past the
    // end: the reader asks the stream again on every call instead of remembering the end.
    EXPECT_EQ(in.reads, (std::vector<std::int32_t>{32768, 32768, 4464, 0, 0}));
    // Five pumps and repaints, one per read of the stream.
    EXPECT_EQ(Application.PumpCount(), 5u);
    EXPECT_EQ(view.repaints, 5);
    EXPECT_EQ(c.BytesIn(), 70000);
}

TEST(LzhChannel, ReaderMovesWaitingBytesToTheFront)
{
    TestComponent c;
    RecordingStream in, out;
    in.Assign(ToBytes("abcdefgh"));
    c.SetStreams(&in, &out);
    c.OpenChannel();
    std::uint16_t done = 0;
    std::uint8_t buf[4] = {};
    for (int i = 0; i < 6; ++i)
        c.LzhRead(buf, 1, done); // "abcdef" taken, "gh" waiting
    // The stream is replaced, so the next refill can only come from "XYZ".
    in.Assign(ToBytes("XYZ"));
    c.LzhRead(buf, 4, done);
    c.CloseChannel();
    EXPECT_EQ(done, 4);
    // The two waiting bytes come first, then the refill, proving they were moved ahead of the new
    // data rather than dropped.
    EXPECT_EQ(Bytes(buf, buf + 4), ToBytes("ghXY"));
}

TEST(LzhChannel, CallbacksDriveTheCodec)
{
    // The published callback form of the channel, bound to the component.
    TestComponent c;
    RecordingStream in, out;
    in.Assign(ToBytes("abcabc"));
    c.SetStreams(&in, &out);
    c.OpenChannel();
    TLZH lzh;
    std::int32_t count = -1;
    // The codec sets count to the number of bytes it consumed, 6 here, replacing the -1 preset.
    lzh.LzhEncode(c.ReadProc(), c.WriteProc(), count);
    std::uint16_t done = 0;
    c.LzhWrite(nullptr, 0, done);
    c.CloseChannel();
    EXPECT_EQ(count, 6);
    // The first three bytes equal those of "abc" in the twelve-byte stream above, since both
    // inputs begin alike.
    EXPECT_EQ(out.Data(), (Bytes{0xF6, 0xFB, 0xBD, 0xF1, 0x80, 0x20}));
}

// --- Advise ---

namespace {

struct AdviseRun {
    TCompressMode result;
    std::string caption;
    TCompressMode modeAfter;
    std::vector<std::int64_t> seeks;
    std::vector<std::int32_t> reads;
};

AdviseRun Advise(const Bytes& input, std::int32_t threshold = 40, TCompressMode mode = TCompressMode::Fast)
{
    TestComponent c;
    RecordingStream in, out;
    in.Assign(input);
    // Starting at 5 with the seek log cleared means the recorded seeks are Advise's own and the
    // final position check proves it restores the caller's position.
    in.Seek(5, TSeekOrigin::soBeginning);
    in.seeks.clear();
    c.SetStreams(&in, &out);
    c.SetThreshold(threshold);
    c.SetCompressMode(mode);
    c.SetVisible(false); // Advise writes its caption regardless
    AdviseRun r;
    r.result = c.Advise();
    r.caption = c.Caption();
    r.modeAfter = c.CompressMode();
    r.seeks = in.seeks;
    r.reads = in.reads;
    EXPECT_EQ(in.Position(), 5);
    return r;
}

} // namespace

TEST(Advise, SmallInputsGetGoodWithoutSampling)
{
    // 98303 is one below 98304 = 3 × 32768: no reads at all, Good is chosen and the mode is
    // switched to Good.
    const AdviseRun r = Advise(Bytes(98303, 'a'));
    EXPECT_EQ(r.result, TCompressMode::Good);
    EXPECT_EQ(r.modeAfter, TCompressMode::Good);
    EXPECT_EQ(r.caption, "Lzrw1 recommends GOOD compression :  small file !!");
    EXPECT_TRUE(r.reads.empty());
}

TEST(Advise, SamplesTwoFullBlocks)
{
    const AdviseRun r = Advise(Bytes(98304, 'a'));
    // The seeks go to 0, 32768 and 65536, then back to the start position 5, with two full-block
    // reads.
    EXPECT_EQ(r.seeks, (std::vector<std::int64_t>{0, 32768, 65536, 5}));
    EXPECT_EQ(r.reads, (std::vector<std::int32_t>{32768, 32768}));
}

TEST(Advise, ChoosesByThreshold)
{
    struct Case {
        Bytes input;
        std::int32_t threshold;
        TCompressMode result;
        std::string caption;
    };
    // Fast wins only when the percentage is strictly below the threshold: 0 < 40 gives Fast, 100 <
    // 40 does not, 0 < 0 does not, 100 < 200 does.
    const Case cases[] = {
        {Bytes(100000, 'a'), 40, TCompressMode::Fast, "Lzrw1 recommends FAST compression : 0%."},
        {RandomBytes(200000, 3), 40, TCompressMode::Good, "Lzrw1 recommends GOOD compression : 100%."},
        {Bytes(100000, 'a'), 0, TCompressMode::Good, "Lzrw1 recommends GOOD compression : 0%."},
        {RandomBytes(200000, 3), 200, TCompressMode::Fast, "Lzrw1 recommends FAST compression : 100%."},
    };
    for (const Case& k : cases) {
        const AdviseRun r = Advise(k.input, k.threshold, TCompressMode::Auto);
        EXPECT_EQ(r.result, k.result);
        EXPECT_EQ(r.caption, k.caption);
        EXPECT_EQ(r.modeAfter, TCompressMode::Auto); // left alone for large inputs
    }
}

TEST(Advise, RestoresThePositionAfterAReadError)
{
    TestComponent c;
    RecordingStream in, out;
    in.Assign(Bytes(100000, 'a'));
    in.Seek(7, TSeekOrigin::soBeginning);
    // Every read returns -1, yet the position set before the call must be restored.
    in.failReads = true;
    c.SetStreams(&in, &out);
    EXPECT_EQ(MessageOf([&] { c.Advise(); }), "Lzrw1 advise : input stream read error !");
    EXPECT_EQ(in.Position(), 7);
}

TEST(Advise, EmptySamplesAnswerGood)
{
    // A stream that claims a size but delivers nothing.
    class Hollow : public RecordingStream {
    public:
        std::int64_t Size() override { return 200000; }
        std::int32_t Read(void*, std::int32_t) override { return 0; }
    } in;
    RecordingStream out;
    TestComponent c;
    c.SetStreams(&in, &out);
    EXPECT_EQ(c.Advise(), TCompressMode::Good);
}

TEST(Advise, FileModeClosesTheFileAndReportsErrors)
{
    TempDir dir;
    const std::string f = dir.Write("big.txt", Bytes(120000, 'b'));
    Tlzrw1 c(nullptr);
    c.SetInputFile(f);
    // 120000 identical bytes are above the sampling size and score 0%, below the default
    // threshold.
    EXPECT_EQ(c.Advise(), TCompressMode::Fast);
    EXPECT_EQ(c.Caption(), "Lzrw1 recommends FAST compression : 0%.");
    // Closed again: the file can be replaced.
    const THandle h = FileCreate(f);
    EXPECT_GT(h, 0);
    FileClose(h);

    c.SetInputFile(dir.Path("missing"));
    // A missing file fails when its size is requested, and the message names the path.
    EXPECT_EQ(MessageOf([&] { c.Advise(); }), "Lzrw1 advise : can not get the size of : " + dir.Path("missing"));
}

TEST(Advise, AutoModePacksWithTheAdvice)
{
    // Small input: LZH, and the component stays in Good mode.
    TestComponent c;
    RecordingStream in, out;
    in.Assign(ToBytes("a small text"));
    c.SetStreams(&in, &out);
    c.SetCompressMode(TCompressMode::Auto);
    c.Compress();
    // The first four bytes equal the LZH magic of the "abc" stream, so Good was used.
    EXPECT_EQ(Bytes(out.Data().begin(), out.Data().begin() + 4), (Bytes{0x21, 0x48, 0x5A, 0x4C}));
    EXPECT_EQ(c.CompressMode(), TCompressMode::Good);

    // Large repetitive input: LZRW1/KH, and the mode stays Auto.
    const Bytes big(150000, 'r');
    // For large inputs Auto must produce exactly the Fast stream, since all-'r' data scores below
    // the threshold.
    EXPECT_EQ(PackBytes(big, TCompressMode::Auto), PackBytes(big, TCompressMode::Fast));
}
