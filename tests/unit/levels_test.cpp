// Packing levels: every level of both modes writes what the plain decoders
// read back, within the limits the formats promise, and the component packs
// at its Level the same way on every path.
#include "lzh_test_access.h"
#include "support/TempDir.h"
#include "support/TestStreams.h"

#include "lzh/lzh_levels.h"
#include "lzrw1kh/Lzrw1khLevels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zarvo;
using zarvo::test::Bytes;

namespace {

Bytes ReadData(const std::string& name)
{
    std::ifstream f(std::string(ZP_TEST_DATA) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Test files shared by the Fast and Good tests.
const char* const DataFiles[] = {"alice29.txt", "alphabet.txt", "paper4", "random.txt", "xargs.1"};

// Result is before, then n copies of b, then after: RunOf(4095, 'A', "x") is 'x' followed by 4095
// 'A', 4096 bytes.
Bytes RunOf(std::size_t n, std::uint8_t b, const std::string& before = "", const std::string& after = "")
{
    Bytes out(before.begin(), before.end());
    out.insert(out.end(), n, b);
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

// Random bytes whose last 18 repeat the 18 that lie exactly 4095 before them:
// the farthest copy a block can hold.
Bytes FarthestCopy()
{
    // 4113 bytes; the last 18 start at index 4095, so they repeat bytes 0 to 17 from exactly 4095
    // back.
    Bytes b = test::RandomBytes(4095 + 18, 7);
    std::copy(b.begin(), b.begin() + 18, b.end() - 18);
    return b;
}

// Blocks that sit on the edges of the block format.
std::vector<Bytes> EdgeBlocks()
{
    // Lengths 15/16 and 4111/4112 bracket the long run of LongestRun, whose 12-bit count plus 16
    // spans 16 to 4111. Blocks of 32767 and 32768 bytes cover the largest sizes.
    std::vector<Bytes> blocks{
        {},
        {'x'},
        {'x', 'y'},
        {'x', 'y', 'z'},
        RunOf(15, 'A'),
        RunOf(16, 'A'),
        RunOf(4095, 'A', "x"),
        RunOf(4096, 'A', "", "y"),
        RunOf(4111, 'A', "x", "y"),
        RunOf(4112, 'A'),
        RunOf(32768, 0),
        RunOf(32768 - 20, 'B', "", "abcabcabcabcabcabcab"),
        test::RandomBytes(32768, 1),
        test::TextBytes(32767, 2),
        test::TextBytes(32768, 3),
        FarthestCopy(),
    };
    // A run that ends the block, and a copy that reaches the block's last byte.
    blocks.push_back(test::TextBytes(32768 - 100, 4));
    // 32668 text bytes plus 100 spaces gives 32768 bytes ending in a run.
    blocks.back().insert(blocks.back().end(), 100, ' ');
    return blocks;
}

std::vector<Bytes> FastBlocks()
{
    // Each data file is cut into MaxBlock-sized pieces, with a shorter last piece.
    std::vector<Bytes> blocks = EdgeBlocks();
    for (const char* name : DataFiles) {
        const Bytes data = ReadData(name);
        for (std::size_t at = 0; at < data.size(); at += TLZR::MaxBlock)
            blocks.emplace_back(data.begin() + at,
                                data.begin() + std::min<std::size_t>(data.size(), at + TLZR::MaxBlock));
    }
    return blocks;
}

// Walks a compressed block's items and returns the longest run in it.
unsigned LongestRun(const Bytes& packed)
{
    // Byte 0 is not walked; bytes 1 and 2 form the first 16-bit control word. Its bits, highest
    // first, mark each item as a one-byte literal (0) or a copy (1).
    unsigned longest = 0;
    std::size_t i = 3;
    unsigned w = packed.size() >= 3 ? (packed[1] << 8 | packed[2]) : 0;
    int k = 16;
    while (i < packed.size()) {
        // After 16 items the next two bytes are the new control word.
        if (k == 0) {
            w = packed[i] << 8 | packed[i + 1];
            i += 2;
            k = 16;
        }
        if (!(w & 0x8000)) {
            i += 1;
        } else if (packed[i] == 0 && (packed[i + 1] >> 4) == 0) {
            longest = std::max(longest, ((packed[i + 1] << 8 | packed[i + 2]) & 0x0FFF) + 16u);
            i += 4;
        } else {
            i += 2;
        }
        w <<= 1;
        --k;
    }
    return longest;
}

std::size_t FastSize(const Bytes& data, int level)
{
    TLZR codec;
    Bytes packed(TLZR::MaxBlock + 6);
    // Buffers keep two spare bytes behind the block and six behind the output. Bytes left from an
    // earlier, longer piece sit behind a short last piece; the round-trip test shows they do not
    // matter.
    Bytes block(TLZR::MaxBlock + 2);
    std::size_t total = 0;
    for (std::size_t at = 0; at < data.size(); at += TLZR::MaxBlock) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(TLZR::MaxBlock, data.size() - at));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, block.begin());
        total += CompressBlockAtLevel(codec, level, block.data(), packed.data(), n);
    }
    return total;
}

Bytes GoodPack(const Bytes& input, int level, std::int32_t& count)
{
    TLZH codec;
    lzhtest::SpanSource in(input);
    lzhtest::VecSink out;
    // `count` receives the number of input bytes the encoder consumed.
    LzhEncodeAtLevel(codec, level, in, out, count);
    return out.data;
}

// The largest distance code in an LZH stream of Size bytes, read with the
// codec's own symbol and distance decoders; -1 when it holds no match, and
// -2 when a match runs past Size.
int LargestDistanceCode(const Bytes& stream, std::int32_t size)
{
    TLZH codec;
    LzhTestAccess a{codec};
    // Allocates tables and resets the model as a fresh decoder would; they are freed before
    // returning.
    codec.AllocTables();
    a.ResetModel();
    lzhtest::SpanSource in(stream);
    int largest = -1;
    for (std::int32_t n = 0; n < size;) {
        const int symbol = a.ReadSymbol(in);
        if (symbol < 256) {
            ++n;
            continue;
        }
        largest = std::max(largest, a.ReadDistance(in));
        // A symbol s of 256 or more is a match of s - 253 bytes, so 256 copies 3 bytes.
        n += symbol - 253;
        if (n > size)
            largest = -2;
    }
    codec.FreeTables();
    return largest;
}

} // namespace

TEST(FastLevels, EveryLevelRoundTripsThroughThePlainDecoder)
{
    TLZR codec;
    const std::vector<Bytes> blocks = FastBlocks();
    for (int level = LzrwMinLevel; level <= LzrwMaxLevel; ++level) {
        for (const Bytes& raw : blocks) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(raw.size()) + " bytes");
            const auto n = static_cast<std::uint16_t>(raw.size());
            // The two bytes behind the block must not matter.
            Bytes source(raw);
            // The block is padded once with 0x00 and once with 0xFF. Equal size and bytes from
            // both show the two bytes behind the block are not read.
            source.resize(raw.size() + 2, 0x00);
            Bytes other(raw);
            other.resize(raw.size() + 2, 0xFF);
            Bytes packed(raw.size() + 6), again(raw.size() + 6);
            const std::uint16_t size = CompressBlockAtLevel(codec, level, source.data(), packed.data(), n);
            ASSERT_EQ(CompressBlockAtLevel(codec, level, other.data(), again.data(), n), size);
            packed.resize(size);
            again.resize(size);
            EXPECT_EQ(again, packed);
            // Packing may grow a block by at most one byte.
            ASSERT_LE(size, raw.size() + 1);
            // Level 1 must give the exact bytes of the plain CompressBlock.
            if (level == 1) {
                Bytes original(raw.size() + 6);
                original.resize(codec.CompressBlock(source.data(), original.data(), n));
                EXPECT_EQ(packed, original);
            }
            // Blocks starting with 0x80 are not walked by LongestRun.
            if (packed[0] != 0x80) {
                // The bound is 4095, below the 4111 that the 12-bit field could express.
                EXPECT_LE(LongestRun(packed), 4095u);
            }

            Bytes back(TLZR::MaxBlock);
            // Starts true, so EXPECT_FALSE proves the decoder cleared it.
            bool damaged = true;
            back.resize(TLZR::DecompressBlock(packed.data(), back.data(), size, damaged));
            EXPECT_FALSE(damaged);
            EXPECT_EQ(back, raw);
        }
    }
}

TEST(FastLevels, HigherLevelsPackSmaller)
{
    const Bytes alice = ReadData("alice29.txt");
    const std::size_t one = FastSize(alice, 1), five = FastSize(alice, 5), nine = FastSize(alice, 9);
    EXPECT_LT(five, one);
    EXPECT_LT(nine, five);
    // Levels out of range are the nearest level.
    EXPECT_EQ(FastSize(alice, 0), one);
    EXPECT_EQ(FastSize(alice, 42), nine);
}

TEST(GoodLevels, EveryLevelRoundTripsThroughThePlainDecoder)
{
    std::vector<Bytes> inputs = EdgeBlocks();
    // Good mode takes each data file whole, not cut into blocks.
    for (const char* name : DataFiles)
        inputs.push_back(ReadData(name));
    // Matches into the spaces that fill the window at the start, and input
    // that outlasts several parsed stretches of 32768 bytes.
    inputs.push_back(RunOf(200, ' ', "", "text after spaces"));
    // 3 * 32768 + 61 = 98365 bytes.
    inputs.push_back(test::TextBytes(3 * 32768 + 61, 5));

    for (int level = LzhMinLevel; level <= LzhMaxLevel; ++level) {
        for (const Bytes& input : inputs) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(input.size()) + " bytes");
            const auto size = static_cast<std::int32_t>(input.size());
            // Starts at -1, so the check proves the encoder set it.
            std::int32_t count = -1;
            const Bytes stream = GoodPack(input, level, count);
            EXPECT_EQ(count, size);
            if (level == 1) {
                EXPECT_EQ(stream, lzhtest::Encode(input));
            }
            // No match reaches farther back than the original window holds,
            // nor past the end of the input.
            const int largest = LargestDistanceCode(stream, size);
            // -2, a match running past the input, fails this check as well as the decoded-size
            // check.
            EXPECT_GE(largest, -1);
            EXPECT_LE(largest, 4035);
            EXPECT_EQ(lzhtest::Decode(stream, size), input);
        }
    }
}

TEST(GoodLevels, HigherLevelsPackSmaller)
{
    const Bytes alice = ReadData("alice29.txt");
    std::int32_t count = 0;
    const std::size_t one = GoodPack(alice, 1, count).size();
    const std::size_t five = GoodPack(alice, 5, count).size();
    const std::size_t nine = GoodPack(alice, 9, count).size();
    EXPECT_LT(five, one);
    EXPECT_LT(nine, five);
    EXPECT_EQ(GoodPack(alice, -3, count).size(), one);
    EXPECT_EQ(GoodPack(alice, 10, count).size(), nine);
}

TEST(ComponentLevel, DefaultsToOneAndIsClamped)
{
    Tlzrw1 c(nullptr);
    EXPECT_EQ(c.Level(), 1);
    // Values below 1 become 1 and values above 9 become 9.
    const std::pair<int, int> cases[] = {{5, 5}, {9, 9}, {1, 1}, {0, 1}, {-7, 1}, {10, 9}, {INT32_MAX, 9}};
    for (auto [given, kept] : cases) {
        c.SetLevel(given);
        EXPECT_EQ(c.Level(), kept) << given;
    }
}

// Every call writes into the same temporary directory, so each Pack or Unpack overwrites the files
// of the previous one.
class ComponentLevels : public ::testing::Test {
protected:
    test::TempDir dir;

    // Packs the named file in file mode and returns the packed bytes.
    Bytes Pack(const Bytes& input, TCompressMode mode, int level, int threads = 1)
    {
        const std::string in = dir.Write("in.txt", input);
        test::TestComponent c;
        c.SetCompressMode(mode);
        c.SetLevel(level);
        c.SetThreads(threads);
        c.SetInputFile(in);
        // dir.Write with empty content creates the output file and returns its path.
        c.SetOutputFile(dir.Write("out.zp", {}));
        c.Compress();
        return dir.Read("out.zp");
    }

    Bytes Unpack(const Bytes& packed)
    {
        const std::string in = dir.Write("in.zp", packed);
        Tlzrw1 c(nullptr);
        c.SetInputFile(in);
        c.SetOutputFile(dir.Write("back.txt", {}));
        c.Decompress();
        return dir.Read("back.txt");
    }
};

TEST_F(ComponentLevels, LevelsGiveTheSameBytesOnEveryThreadCount)
{
    const Bytes input = ReadData("alice29.txt");
    for (TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
        for (int level : {2, 5, 9}) {
            SCOPED_TRACE("mode " + std::to_string(int(mode)) + ", level " + std::to_string(level));
            const Bytes single = Pack(input, mode, level);
            // Each tested level must pack smaller than level 1.
            EXPECT_LT(single.size(), Pack(input, mode, 1).size());
            for (int threads : {2, 3})
                EXPECT_EQ(Pack(input, mode, level, threads), single);
            EXPECT_EQ(Unpack(single), input);
        }
    }
}

TEST_F(ComponentLevels, AutoChoosesAsAtLevelOneAndPacksAtTheLevel)
{
    // alphabet.txt is advised Fast, alice29.txt Good.
    for (const char* name : {"alphabet.txt", "alice29.txt"}) {
        SCOPED_TRACE(name);
        const Bytes input = ReadData(name);
        const Bytes atOne = Pack(input, TCompressMode::Auto, 1);
        // A leading 'W' is taken as the Fast format's mark; anything else is taken as Good.
        const auto chosen = atOne[0] == 'W' ? TCompressMode::Fast : TCompressMode::Good;
        EXPECT_EQ(chosen, std::string(name) == "alphabet.txt" ? TCompressMode::Fast : TCompressMode::Good);
        const Bytes atNine = Pack(input, TCompressMode::Auto, 9);
        // Auto at level 9 must give the very bytes of the chosen mode at level 9.
        EXPECT_EQ(atNine, Pack(input, chosen, 9));
        EXPECT_EQ(Unpack(atNine), input);
    }
}
