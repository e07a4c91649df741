// What the tool does with the checksum trailer and with files of several
// streams: damage is never passed as sound, streams are joined, and what
// follows a stream must start another.
#include "cli/CliRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace zarvo::test;

namespace {

// Packs `text` with the tool and returns the packed bytes.
std::string PackedByTool(const TempDir& dir, const std::string& text, const std::vector<std::string>& options)
{
    WriteText(dir.Path("in.txt"), text);
    std::vector<std::string> args = {"pack", "-f", "-o", dir.Path("in.ZarvoPak")};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.Path("in.txt"));
    const RunResult r = Cli(args);
    EXPECT_EQ(r.Status, 0) << Describe(r);
    return ReadText(dir.Path("in.ZarvoPak"));
}

} // namespace

// Every single-bit flip of a small file, in either codec, through `test` and
// `unpack` (all flips in one run each): a flip is reported and leaves no
// output, or the output is the original text.
class Flips : public ::testing::TestWithParam<const char*> {};

TEST_P(Flips, AreFoundOrHarmless)
{
    TempDir dir;
    const std::string text = "A small text, a small text again, and its end.\r\n";
    const std::string packed = PackedByTool(dir, text, {"-m", GetParam()});
    std::vector<std::string> files;
    for (std::size_t bit = 0; bit < packed.size() * 8; ++bit) {
        std::string flipped = packed;
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        files.push_back(dir.Path("f" + std::to_string(bit) + ".ZarvoPak"));
        WriteText(files.back(), flipped);
    }
    std::vector<std::string> args = {"test"};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult tested = Cli(args);
    EXPECT_EQ(tested.Status, 1);
    args[0] = "unpack";
    const RunResult unpacked = Cli(args);
    EXPECT_EQ(unpacked.Status, 1);

    int found = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string stem = files[i].substr(0, files[i].size() - 9);
        const bool passed = tested.Out.find(files[i] + ": OK") != std::string::npos;
        if (Exists(stem + ".txt")) {
            EXPECT_EQ(ReadText(stem + ".txt"), text) << "bit " << i << " unpacked to other bytes";
            EXPECT_TRUE(passed) << "bit " << i << ": unpack took it, test did not";
        } else {
            EXPECT_FALSE(passed) << "bit " << i << ": test took it, unpack did not";
            ++found;
        }
    }
    EXPECT_GT(found, static_cast<int>(files.size() * 9 / 10));
}

INSTANTIATE_TEST_SUITE_P(Codecs, Flips, ::testing::Values("good", "fast"));

TEST(Streams, FilesJoinedByCatUnpackJoined)
{
    TempDir dir;
    const std::string a = ReadText(DataFile("paper4"));
    const std::string b = ReadText(DataFile("xargs.1"));
    const std::string joined = PackedByTool(dir, a, {}) + PackedByTool(dir, b, {"-m", "fast", "--no-check"});
    WriteText(dir.Path("ab.ZarvoPak"), joined);

    const RunResult piped = Cli({"unpack", "-c", "-"}, joined);
    ASSERT_EQ(piped.Status, 0) << Describe(piped);
    EXPECT_TRUE(piped.Out == a + b);
    const RunResult unpacked = Cli({"unpack", dir.Path("ab.ZarvoPak")});
    ASSERT_EQ(unpacked.Status, 0) << Describe(unpacked);
    EXPECT_TRUE(ReadText(dir.Path("ab.txt")) == a + b);
    const RunResult cat = Cli({"cat", dir.Path("ab.ZarvoPak"), dir.Path("ab.ZarvoPak")});
    EXPECT_TRUE(cat.Out == a + b + a + b);

    const RunResult tested = Cli({"test", dir.Path("ab.ZarvoPak")});
    EXPECT_EQ(tested.Out,
              dir.Path("ab.ZarvoPak") + ": OK, 1 of 2 streams verified by their checksums, the others decoded only\n");
    const auto rows = nlohmann::json::parse(Cli({"info", "--json", dir.Path("ab.ZarvoPak")}).Out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("check", ""), "partly");
    EXPECT_EQ(rows[0].value("streams", 0), 2);
    EXPECT_EQ(rows[0].value("codec", ""), "LZH");
    EXPECT_EQ(rows[0].value("unpacked", 0), static_cast<int>(a.size() + b.size()));
}

TEST(Streams, BytesAfterAStreamThatStartNoneFailWithTheirOffset)
{
    TempDir dir;
    const std::string packed = PackedByTool(dir, ReadText(DataFile("paper4")), {});
    const std::string file = dir.Path("g.ZarvoPak");
    WriteText(file, packed + "garbage");
    const std::string message = "Lzrw1 decompression : the bytes at offset " + std::to_string(packed.size()) +
                                " start no packed stream !";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"unpack", file}, {"unpack", "-c", file}, {"test", file}, {"cat", file}, {"info", file}}) {
        SCOPED_TRACE(args[0]);
        const RunResult r = Cli(args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
        if (args[0] == "test") {
            EXPECT_EQ(r.Out, "");
        }
    }
    // Standard output gets the data as it comes, as with gzip; a file is
    // only put in place once all is sound.
    EXPECT_FALSE(Exists(dir.Path("g.txt")));
}

// Without the checksum the file is the plain format: 12 bytes shorter, and
// said to be decoded only.
TEST(Checksum, NoCheckWritesThePlainFormat)
{
    TempDir dir;
    const std::string text = ReadText(DataFile("xargs.1"));
    for (const char* mode : {"good", "fast"}) {
        const std::string with = PackedByTool(dir, text, {"-m", mode});
        const std::string plain = PackedByTool(dir, text, {"-m", mode, "--no-check"});
        EXPECT_EQ(with.substr(0, plain.size()), plain) << mode;
        EXPECT_EQ(with.substr(plain.size(), 4), "ZPX3") << mode;
        EXPECT_EQ(with.size(), plain.size() + 12) << mode;

        const RunResult tested = Cli({"test", dir.Path("in.ZarvoPak")});
        EXPECT_EQ(tested.Out, dir.Path("in.ZarvoPak") + ": OK, decoded only (no checksum)\n");
        const RunResult listed = Cli({"info", dir.Path("in.ZarvoPak")});
        EXPECT_TRUE(Like(listed.Out, "codec *\n* decoded   " + dir.Path("in.ZarvoPak") + "\n")) << listed.Out;
    }
}
