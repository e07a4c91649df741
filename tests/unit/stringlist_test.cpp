// The line rules of the string list: what the window packs and what it shows
// after unpacking pass through them, so a lost or invented line is lost text.
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using zarvo::TMemoryStream;
using zarvo::TStringList;
using Lines = std::vector<std::string>;

// One split case: the raw bytes written to the stream and the lines LoadFromStream must give from
// them.
struct SplitCase {
    const char* name;
    std::string text;
    Lines lines;
};

class StringListSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(StringListSplit, LoadFromStreamSplitsAsTheRulesSay)
{
    const SplitCase& c = GetParam();
    TMemoryStream stream;
    stream.Write(c.text.data(), static_cast<std::int32_t>(c.text.size()));
    // Rewound because LoadFromStream reads from the current position, as the test below shows.
    stream.SetPosition(0);
    TStringList list;
    // This line must be gone afterwards, since loading replaces the list rather than appending to
    // it.
    list.Add("left over from before");
    list.LoadFromStream(stream);
    EXPECT_EQ(list.Lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, StringListSplit,
    testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        SplitCase{"LoneLf", "a\nb\n", {"a", "b"}},
        SplitCase{"LoneCr", "a\rb\r", {"a", "b"}},
        SplitCase{"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        SplitCase{"LastLineWithoutEnding", "one\r\ntwo", {"one", "two"}},
        SplitCase{"OnlyAnEnding", "\r\n", {""}},
        SplitCase{"EmptyLinesKept", "\n\r\n\r", {"", "", ""}},
        SplitCase{"CrCrLfIsTwoEndings", "a\r\r\nb", {"a", "", "b"}},
        SplitCase{"LfCrIsTwoEndings", "a\n\rb", {"a", "", "b"}},
        SplitCase{"FinalLoneCr", "x\r", {"x"}},
        // A zero byte is text like any other: the rest of the line and of the
        // file must survive it.
        SplitCase{"ZeroByteKept", std::string("ab\0cd\r\nef", 9), {std::string("ab\0cd", 5), "ef"}},
        SplitCase{"HighBytesUntouched", "\xB9\xE6\xEA\r\n\xC5\x82\xC3\xB3", {"\xB9\xE6\xEA", "\xC5\x82\xC3\xB3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringList, SaveWritesEveryLineWithCrLfAndNothingElse)
{
    TStringList list;
    TMemoryStream empty;
    list.SaveToStream(empty);
    // An empty list writes no bytes at all, not even a line ending.
    EXPECT_EQ(empty.Size(), 0);

    list.Add("a");
    list.Add("");
    list.Add(std::string("z\0z", 3));
    TMemoryStream stream;
    list.SaveToStream(stream);
    const std::string bytes(stream.Data().begin(), stream.Data().end());
    // Every line, the empty one too, ends in CR LF and the zero byte is kept: 1+2, 0+2 and 3+2
    // bytes make 10.
    EXPECT_EQ(bytes, std::string("a\r\n\r\nz\0z\r\n", 10));
    // Text gives exactly the bytes that SaveToStream writes.
    EXPECT_EQ(list.Text(), bytes);
}

TEST(StringList, LoadReadsFromTheStreamPositionToItsEnd)
{
    const std::string text = "skip\r\nkeep\r\n";
    TMemoryStream stream;
    stream.Write(text.data(), static_cast<std::int32_t>(text.size()));
    // Position 6 is just past "skip\r\n", so only "keep" is left to read.
    stream.SetPosition(6);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(list.Lines(), Lines{"keep"});
}

// Lines longer than the save buffer, and many of them, come back whole.
TEST(StringList, LargeListsRoundTrip)
{
    TStringList list;
    list.Add(std::string(200000, 'x'));
    for (int i = 0; i < 20000; ++i)
        list.Add("line " + std::to_string(i));
    list.Add(std::string(70000, 'y'));
    TMemoryStream stream;
    list.SaveToStream(stream);
    // The saved size matches Text's length, so no bytes are added or dropped where writes cross
    // buffer boundaries.
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(list.Text().size()));
    stream.SetPosition(0);
    TStringList back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.Lines(), list.Lines());
}

// Every read and write reports -1 and Seek answers 0, so both saving and loading meet a failing
// stream.
class FailingStream : public zarvo::TStream {
public:
    std::int32_t Read(void*, std::int32_t) override { return -1; }
    std::int32_t Write(const void*, std::int32_t) override { return -1; }
    std::int64_t Seek(std::int64_t, zarvo::TSeekOrigin) override { return 0; }
};

TEST(StringList, StreamFailuresRaiseAndLeaveTheListAlone)
{
    TStringList list;
    list.Add("kept");
    FailingStream bad;
    EXPECT_THROW(list.SaveToStream(bad), zarvo::Exception);
    EXPECT_THROW(list.LoadFromStream(bad), zarvo::Exception);
    // Neither the failed save nor the failed load changed the lines.
    EXPECT_EQ(list.Lines(), Lines{"kept"});
}

TEST(StringList, FilesRoundTripAndAMissingFileRaises)
{
    // The process id in the directory name keeps separate runs from sharing files.
    const auto dir = std::filesystem::temp_directory_path() / ("zp_sl_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "list.txt").string();
    TStringList list;
    list.Add("eins");
    list.Add("zwei");
    list.SaveToFile(name);
    TStringList back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.Lines(), list.Lines());
    // "eins\r\n" and "zwei\r\n" are 6 bytes each, 12 in all.
    EXPECT_EQ(std::filesystem::file_size(name), 12u);
    EXPECT_THROW(back.LoadFromFile((dir / "missing.txt").string()), zarvo::Exception);
    // The failed load of a missing file leaves the lines loaded before.
    EXPECT_EQ(back.Lines(), list.Lines());
    std::filesystem::remove_all(dir);
}

} // namespace
