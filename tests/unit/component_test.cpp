// The component's frame, the packed stream and the Fast path, in stream and
// file mode.
#include "support/TempDir.h"
#include "support/TestStreams.h"

#include "platform/Application.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarvo;
using namespace zarvo::test;

namespace {


// Builds the 8-byte frame header from the magic and the signed size, each written as 4
// little-endian bytes, so tests can forge or overwrite headers. For example, size -1 becomes four
// 0xFF bytes after the magic.
Bytes Header(std::uint32_t magic, std::int32_t size)
{
    Bytes h(8);
    for (int i = 0; i < 4; ++i) {
        h[i] = static_cast<std::uint8_t>(magic >> (8 * i));
        h[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(size) >> (8 * i));
    }
    return h;
}

} // namespace

// A new component is in file mode with no file names, so any operation first needs names or
// streams.
TEST(Component, StartsWithItsDefaults)
{
    Tlzrw1 c(nullptr);
    EXPECT_EQ(c.CompressMode(), TCompressMode::Good);
    EXPECT_FALSE(c.UseStream());
    EXPECT_EQ(c.Threshold(), 40);
    EXPECT_EQ(c.InputFile(), "");
    EXPECT_EQ(c.OutputFile(), "");
    EXPECT_TRUE(c.Visible());
    EXPECT_EQ(c.Caption(), "");
}

// The component is never deleted directly. Deleting the owner must destroy it exactly once, and
// the sanitizer checks that.
TEST(Component, IsDestroyedWithItsOwner)
{
    auto* owner = new TComponent(nullptr);
    new Tlzrw1(owner);
    delete owner; // ASan reports a leak or double free if ownership is wrong
}

// Loaded replaces any earlier caption: it clears it at run time and sets the descriptive title
// while designing.
TEST(Component, LoadedSetsTheCaptionByDesigningState)
{
    Tlzrw1 running(nullptr);
    running.SetCaption("old");
    running.Loaded();
    EXPECT_EQ(running.Caption(), "");

    Tlzrw1 designed(nullptr);
    designed.SetDesigning(true);
    designed.Loaded();
    EXPECT_EQ(designed.Caption(), "LZRW1/KH Compressor / Decompressor");
}

// Matching counts pump the application's message loop once per call. A mismatch throws without
// pumping, with a message chosen by stream or file mode, and in file mode the message names the
// file.
TEST(Component, CheckReadAndWritePumpOnlyWhenCountsAgree)
{
    TestComponent c;
    Application.ResetPumpCount();
    c.CheckWrite(4, 4);
    c.CheckRead(0, 0);
    EXPECT_EQ(Application.PumpCount(), 2u);

    c.SetUseStream(true);
    // In stream mode the output file name is set but never appears in the messages.
    c.SetOutputFile("ignored.bin");
    // A negative count and a short count both fail as mismatches.
    EXPECT_EQ(MessageOf([&] { c.CheckWrite(-1, 4); }), "Lzrw1 : Error writing to output stream !");
    EXPECT_EQ(MessageOf([&] { c.CheckRead(3, 4); }), "Lzrw1 : Error reading from input stream !");
    c.SetUseStream(false);
    c.SetInputFile("in.txt");
    // Reading more than requested, 10 for 4, is a mismatch too.
    EXPECT_EQ(MessageOf([&] { c.CheckRead(10, 4); }), "Lzrw1 : Error reading from input file : in.txt");
    EXPECT_EQ(MessageOf([&] { c.CheckWrite(0, 4); }), "Lzrw1 : Error writing to output file : ignored.bin");
    // The count is still 2 because none of the failing checks pumped.
    EXPECT_EQ(Application.PumpCount(), 2u);
}

// With Visible off, progress text leaves the caption at its last shown value.
TEST(Component, ShowProgressRespectsVisible)
{
    TestComponent c;
    c.ShowProgress("one");
    EXPECT_EQ(c.Caption(), "one");
    c.SetVisible(false);
    c.ShowProgress("two");
    EXPECT_EQ(c.Caption(), "one");
}

// Empty input still gives a complete frame of 11 bytes. It holds the 8-byte header with size 0 and
// one item whose little-endian length is 1 and whose only byte is 0x80.
TEST(FastStream, EmptyInputIsTheSmallestPackedStream)
{
    TestComponent c;
    RecordingStream in, out;
    c.SetStreams(&in, &out);
    c.SetCompressMode(TCompressMode::Fast);
    EXPECT_EQ(c.Compress(), 11);
    EXPECT_EQ(out.Data(), (Bytes{0x57, 0x52, 0x5A, 0x4C, 0, 0, 0, 0, 0x01, 0x00, 0x80}));

    RecordingStream packed, result;
    packed.Assign(out.Data());
    c.SetStreams(&packed, &result);
    EXPECT_EQ(c.Decompress(), 0);
    EXPECT_EQ(result.Size(), 0);
}

// The loop walks the items after the header by their 2-byte little-endian lengths. An input that
// is an exact multiple of 32768 ends with a one-byte item. For 32769, the second item is two
// bytes: the flag and the single leftover input byte.
TEST(FastStream, FullBlocksEndWithAnEmptyItem)
{
    struct Case {
        std::size_t size;
        std::vector<std::size_t> items; // packed lengths; 0 = don't check
    };
    for (const Case& k : {Case{32768, {0, 1}}, Case{65536, {0, 0, 1}}, Case{32769, {0, 2}}}) {
        SCOPED_TRACE(k.size);
        const Bytes input = RandomBytes(k.size, 7);
        const Bytes packed = PackBytes(input, TCompressMode::Fast);
        std::size_t pos = 8;
        for (std::size_t want : k.items) {
            ASSERT_LE(pos + 2, packed.size());
            const std::size_t len = packed[pos] | packed[pos + 1] << 8;
            if (want) {
                EXPECT_EQ(len, want);
            }
            pos += 2 + len;
        }
        // Landing exactly on the end shows that the items cover the stream with nothing between or
        // after them.
        EXPECT_EQ(pos, packed.size());
        // The flag is the last byte for the one-byte closing item. For 32769 it is the
        // second-to-last byte, because the last byte is data.
        EXPECT_EQ(packed[packed.size() - 2 + (k.size == 32769 ? 0 : 1)], 0x80); // stored flag of the last item
        if (k.size == 32769) {
            EXPECT_EQ(packed.back(), input.back());
        }
        EXPECT_EQ(UnpackBytes(packed), input);
    }
}

TEST(FastStream, RoundTripsAroundBlockBoundaries)
{
    // The sizes sit on either side of one and two 32768-byte blocks. Each size runs with random,
    // text and single-repeated-byte contents.
    for (std::size_t n : {1u, 2u, 3u, 1000u, 32767u, 32768u, 32769u, 65535u, 65536u, 65537u, 200000u}) {
        for (const Bytes& input : {RandomBytes(n, 11), TextBytes(n, 12), Bytes(n, 'x')}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(UnpackBytes(PackBytes(input, TCompressMode::Fast)), input);
        }
    }
}

// Compress returns the number of bytes written. The compression caption uses written*100/70000
// with integer division, and the decompression caption uses 70000*100/written in 64 bits.
TEST(FastStream, CountsAndCaptions)
{
    const Bytes input = TextBytes(70000, 3);
    TestComponent c;
    RecordingStream in, out;
    in.Assign(input);
    c.SetStreams(&in, &out);
    c.SetCompressMode(TCompressMode::Fast);
    const std::int32_t written = c.Compress();
    EXPECT_EQ(written, static_cast<std::int32_t>(out.Size()));
    EXPECT_EQ(c.BytesIn(), 70000);
    EXPECT_EQ(c.Caption(), "Lzrw1 : inputstream successfully compressed at " +
                               std::to_string(written * 100 / 70000) + "%");

    RecordingStream packed, result;
    packed.Assign(out.Data());
    c.SetStreams(&packed, &result);
    EXPECT_EQ(c.Decompress(), 70000);
    EXPECT_EQ(c.BytesIn(), written);
    EXPECT_EQ(c.Caption(), "LZrw1 : inputstream successfully decompressed at " +
                               std::to_string(70000LL * 100 / written) + "%");
}

// Compress writes from the output's current position. Data already before that position stays
// untouched, and the packed frame starts right after it.
TEST(FastStream, WritesAtTheOutputPositionAndLeavesWhatIsBefore)
{
    TestComponent c;
    RecordingStream in, out;
    in.Assign(ToBytes("hello"));
    out.Assign(ToBytes("PREFIX"));
    out.Seek(0, TSeekOrigin::soEnd);
    c.SetStreams(&in, &out);
    c.SetCompressMode(TCompressMode::Fast);
    c.Compress();
    const Bytes all = out.Data();
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 6), ToBytes("PREFIX"));
    EXPECT_EQ(UnpackBytes(Bytes(all.begin() + 6, all.end())), ToBytes("hello"));
}

// Packing from position 10 leaves the header size and the packed content disagreeing, and
// decompression reports this as a mismatch.
TEST(FastStream, InputNotAtItsStartEndsInSizeMismatch)
{
    TestComponent c;
    RecordingStream in, out;
    in.Assign(TextBytes(1000, 1));
    in.Seek(10, TSeekOrigin::soBeginning);
    c.SetStreams(&in, &out);
    c.SetCompressMode(TCompressMode::Fast);
    c.Compress();
    EXPECT_EQ(MessageOf([&] { UnpackBytes(out.Data()); }),
              "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !");
}

// Each case feeds malformed data to Decompress and checks the exact message. The output never
// grows beyond the 40000 bytes the good stream holds.
TEST(DecompressStream, RejectsBadAndDamagedInput)
{
    const Bytes good = PackBytes(TextBytes(40000, 5), TCompressMode::Fast);
    const std::string readError = "Lzrw1 : Error reading from input stream !";
    const std::string mismatch = "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";
    const std::string damaged = "Lzrw1 (decompression LZRW1/KH) : input stream is damaged !";

    // Copies the good stream and replaces its header with one claiming the given size.
    auto withSize = [&](std::int32_t size) {
        Bytes b = good;
        const Bytes h = Header(MagicLzrw, size);
        std::copy(h.begin(), h.end(), b.begin());
        return b;
    };
    struct Case {
        const char* name;
        Bytes packed;
        std::string message;
    };
    // Truncation anywhere (magic, size field, mid-item or before the last item) gives the read
    // error. A wrong size gives the mismatch, and an impossible item gives the damaged message.
    const Case cases[] = {
        {"bad magic", ToBytes("PK\x03\x04 and more"), "Lzrw1 decompression : input stream contains no valid header !"},
        {"too short for a magic", Bytes{0x57, 0x52}, readError},
        {"cut in the size field", Bytes(good.begin(), good.begin() + 6), readError},
        {"cut in an item", Bytes(good.begin(), good.begin() + 100), readError},
        {"cut before the last item", Bytes(good.begin(), good.end() - 1), readError},
        {"size too large", withSize(40001), mismatch},
        {"size too small", withSize(39999), mismatch},
        {"size negative", withSize(-1), mismatch},
        {"item longer than any block", [] {
             // One item declares 0xFFFF bytes and is backed by that many, so the read succeeds and
             // only the length itself is wrong.
             Bytes b = Header(MagicLzrw, 10);
             b.insert(b.end(), {0xFF, 0xFF});
             b.resize(b.size() + 0xFFFF, 'a');
             return b;
         }(), damaged},
        {"copy before the start", [] {
             // A single short item under a header claiming 3 bytes, built so its content refers
             // back before the first output byte.
             Bytes b = Header(MagicLzrw, 3);
             b.insert(b.end(), {0x04, 0x00, 0x40, 0x80, 0x00, 0x10, 0x00});
             return b;
         }(), damaged},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestComponent c;
        RecordingStream in, out;
        in.Assign(k.packed);
        c.SetStreams(&in, &out);
        EXPECT_EQ(MessageOf([&] { c.Decompress(); }), k.message);
        // Even on failure, no more than the good content's size has been written.
        EXPECT_LE(out.Size(), 40000);
    }
}

TEST(DecompressStream, NeverProducesMoreThanTheHeaderSays)
{
    // 65536 bytes of packed data claiming 5 bytes: nothing past them is written.
    Bytes packed = PackBytes(Bytes(65536, 'z'), TCompressMode::Fast);
    const Bytes h = Header(MagicLzrw, 5);
    std::copy(h.begin(), h.end(), packed.begin());
    TestComponent c;
    RecordingStream in, out;
    in.Assign(packed);
    c.SetStreams(&in, &out);
    // The mismatch is caught before any byte reaches the output, which stays empty.
    EXPECT_THROW(c.Decompress(), ELzrw1Exception);
    EXPECT_EQ(out.Size(), 0);
}

// Reading stops once the items reach the header's size, so trailing bytes are never looked at.
TEST(DecompressStream, IgnoresBytesBehindTheLastItem)
{
    Bytes packed = PackBytes(ToBytes("some text"), TCompressMode::Fast);
    packed.insert(packed.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(UnpackBytes(packed), ToBytes("some text"));
}

// Each unusable stream gives its own message. A null input fails when the size is taken, and a
// null output fails at output setup. A failing read gets the LZRW1/KH suffix, and a 10-byte write
// budget fails the write.
TEST(StreamMode, ReportsStreamsThatCannotBeUsed)
{
    TestComponent c;
    RecordingStream ok;
    c.SetStreams(nullptr, &ok);
    c.SetCompressMode(TCompressMode::Fast);
    EXPECT_EQ(MessageOf([&] { c.Compress(); }), "Lzrw1 compression : Failed to obtain the size of the input stream !");
    c.SetStreams(&ok, nullptr);
    EXPECT_EQ(MessageOf([&] { c.Compress(); }), "Lzrw1 (de)compression : Failed to initialize output stream !");
    RecordingStream failing;
    failing.Assign(ToBytes("data"));
    failing.failReads = true;
    RecordingStream out;
    c.SetStreams(&failing, &out);
    EXPECT_EQ(MessageOf([&] { c.Compress(); }), "Lzrw1 : Error reading from input stream ! (LZRW1/KH)");
    RecordingStream in, full;
    in.Assign(TextBytes(5000, 1));
    full.writeBudget = 10;
    c.SetStreams(&in, &full);
    EXPECT_EQ(MessageOf([&] { c.Compress(); }), "Lzrw1 : Error writing to output stream !");
}

// Each call runs a fresh component in file mode inside a temporary directory. Pack and Unpack
// return the thrown message, or the helper's no-exception text.
class FileMode : public ::testing::Test {
protected:
    TempDir dir;

    std::string Pack(const std::string& in, const std::string& out, TCompressMode mode = TCompressMode::Fast)
    {
        Tlzrw1 c(nullptr);
        c.SetInputFile(in);
        c.SetOutputFile(out);
        c.SetCompressMode(mode);
        return MessageOf([&] { c.Compress(); });
    }
    std::string Unpack(const std::string& in, const std::string& out)
    {
        Tlzrw1 c(nullptr);
        c.SetInputFile(in);
        c.SetOutputFile(out);
        return MessageOf([&] { c.Decompress(); });
    }
};

// In file mode the caption starts with the input file name and computes the percentage in 64 bits.
// Only the three named files remain afterwards.
TEST_F(FileMode, PacksAndUnpacksWithCaptions)
{
    const std::string src = dir.Write("a.txt", TextBytes(100000, 9));
    Tlzrw1 c(nullptr);
    c.SetInputFile(src);
    c.SetOutputFile(dir.Path("a.pak"));
    c.SetCompressMode(TCompressMode::Fast);
    const std::int32_t written = c.Compress();
    EXPECT_EQ(written, FileLength(dir.Path("a.pak")));
    EXPECT_EQ(c.Caption(), src + " : Lzrw1 : successfully compressed at " +
                               std::to_string(written * 100LL / 100000) + "%");
    c.SetInputFile(dir.Path("a.pak"));
    c.SetOutputFile(dir.Path("b.txt"));
    EXPECT_EQ(c.Decompress(), 100000);
    EXPECT_EQ(dir.Read("b.txt"), dir.Read("a.txt"));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.pak", "a.txt", "b.txt"}));
}

// Compress fails when it takes the input size, and Decompress fails when it opens the input.
// Neither leaves an output file behind.
TEST_F(FileMode, MissingInputIsReportedBeforeAnythingIsCreated)
{
    const std::string missing = dir.Path("missing.txt");
    EXPECT_EQ(Pack(missing, dir.Path("out")), "Lzrw1 compression : Failed to obtain the size of : " + missing);
    EXPECT_EQ(Unpack(missing, dir.Path("out")), "Lzrw1 (de)compression : Failed to open input file : " + missing);
    EXPECT_TRUE(dir.Entries().empty());
}

// The output is refused whether it is the input path itself, a hard link to it or a symlink to it.
// The input content survives each attempt.
TEST_F(FileMode, SameFileAsInputAndOutputIsRefused)
{
    const Bytes content = TextBytes(5000, 2);
    const std::string f = dir.Write("same.txt", content);
    ASSERT_EQ(::link(f.c_str(), dir.Path("hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink(f.c_str(), dir.Path("soft.txt").c_str()), 0);
    for (const char* out : {"same.txt", "hard.txt", "soft.txt"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(Pack(f, dir.Path(out)), "Lzrw1 (de)compression : Failed to open output file : " + dir.Path(out));
        EXPECT_EQ(dir.Read("same.txt"), content);
    }
}

// A failed operation creates no new file and leaves an existing output with its old content.
TEST_F(FileMode, FailureLeavesNoOutputAndKeepsAnOlderFile)
{
    const std::string bad = dir.Write("bad.pak", ToBytes("not a packed file at all"));
    EXPECT_EQ(Unpack(bad, dir.Path("new.txt")), bad + " : Lzrw1 decompression : this file has no valid header !");
    dir.Write("old.txt", ToBytes("precious"));
    EXPECT_NE(Unpack(bad, dir.Path("old.txt")), "(no exception)");
    EXPECT_EQ(dir.Read("old.txt"), ToBytes("precious"));
    // No partial or temporary file is left next to the inputs.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"bad.pak", "old.txt"}));
}

// A successful pack overwrites an existing output, and the round trip shows the new content
// replaced the old.
TEST_F(FileMode, ReplacesAnExistingOutputOnSuccess)
{
    const std::string src = dir.Write("in.txt", ToBytes("fresh content"));
    dir.Write("out.pak", ToBytes("old"));
    EXPECT_EQ(Pack(src, dir.Path("out.pak")), "(no exception)");
    EXPECT_EQ(Unpack(dir.Path("out.pak"), dir.Path("back.txt")), "(no exception)");
    EXPECT_EQ(dir.Read("back.txt"), ToBytes("fresh content"));
}

// Output goes straight into a character device. /dev/null stays a character device instead of
// being replaced by a regular file, and /dev/full surfaces the write error.
TEST_F(FileMode, WritesThroughToDevicesWithoutReplacingThem)
{
    const std::string src = dir.Write("in.txt", ToBytes("to nowhere"));
    EXPECT_EQ(Pack(src, "/dev/null"), "(no exception)");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(Pack(src, "/dev/full"), "Lzrw1 : Error writing to output file : /dev/full");
}

// Fast mode with 2, 3 or 8 threads must produce the same bytes and the same caption sequence as
// the single-threaded run, which is kept as the reference.
TEST(FastThreads, OutputIsTheSameForEveryThreadCount)
{
    const Bytes alice = [] {
        std::ifstream f(std::string(ZP_TEST_DATA) + "/alice29.txt", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }();
    ASSERT_FALSE(alice.empty());
    std::vector<Bytes> inputs{alice};
    // Odd sizes get random data seeded by their own size, and even sizes get text.
    for (std::size_t n : {32769u, 65535u, 65536u, 65537u, 98304u, 300001u})
        inputs.push_back(n % 2 ? RandomBytes(n, static_cast<std::uint32_t>(n)) : TextBytes(n, 3));

    for (const Bytes& input : inputs) {
        SCOPED_TRACE(input.size());
        std::vector<std::string> singleCaptions;
        Bytes single;
        for (int threads : {1, 2, 3, 8}) {
            TestComponent c;
            RecordingStream in, out;
            CaptionLog log;
            in.Assign(input);
            c.SetStreams(&in, &out);
            c.SetView(&log);
            c.SetCompressMode(TCompressMode::Fast);
            c.SetThreads(threads);
            c.Compress();
            // The view is detached before log goes out of scope at the end of the loop body.
            c.SetView(nullptr);
            if (threads == 1) {
                single = out.Data();
                singleCaptions = log.captions;
                continue;
            }
            EXPECT_EQ(out.Data(), single);
            EXPECT_EQ(log.captions, singleCaptions);
            EXPECT_EQ(c.BytesIn(), static_cast<std::int32_t>(input.size()));
        }
    }
}

// A write failure in the middle of a four-thread run comes back from Compress as the ordinary
// write error.
TEST(FastThreads, AFailedWriteEndsTheOperationCleanly)
{
    TestComponent c;
    RecordingStream in, out;
    in.Assign(TextBytes(500000, 9));
    out.writeBudget = 100000;
    c.SetStreams(&in, &out);
    c.SetCompressMode(TCompressMode::Fast);
    c.SetThreads(4);
    EXPECT_EQ(MessageOf([&] { c.Compress(); }), "Lzrw1 : Error writing to output stream !");
}

TEST_F(FileMode, AnInputThatChangesWhileReadIsAReadError)
{
    // The message pump runs after the first block is read: change the file then.
    for (TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
        for (bool shrink : {true, false}) {
            SCOPED_TRACE(shrink ? "shrinks" : "grows");
            const std::string src = dir.Write("moving.txt", TextBytes(200000, 1));
            dir.Write("out.pak", ToBytes("older"));
            bool changed = false;
            // The pump changes the file only on its first call, so the change happens once, after
            // the first block.
            Application.SetMessagePump([&] {
                if (changed)
                    return;
                changed = true;
                if (shrink) {
                    // Truncating to 40000 or appending 100000 bytes moves the file away from the
                    // 200000 bytes measured at the start, so the read counts disagree.
                    ASSERT_EQ(::truncate(src.c_str(), 40000), 0);
                } else {
                    std::ofstream(src, std::ios::app) << std::string(100000, 'x');
                }
            });
            EXPECT_EQ(Pack(src, dir.Path("out.pak"), mode), "Lzrw1 : Error reading from input file : " + src);
            // The pump is reset so that later tests get the default one.
            Application.SetMessagePump({});
            // The older output keeps its content, and no partial or temporary file remains.
            EXPECT_EQ(dir.Read("out.pak"), ToBytes("older"));
            EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"moving.txt", "out.pak"}));
        }
    }
}
