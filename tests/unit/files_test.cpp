// Output files that never clobber: what FileCommit may replace under each
// rule, a file that appears while the output is written, metadata and long
// names; and the same race met by the component's file mode.
#include "component/LZRW1.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarvo;
using zarvo::test::TempDir;

namespace {

std::string Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Writes `text` as the new content of `target` under `rule`; `meanwhile`
// runs between the creation and the commit.
bool Output(const std::string& target, TExisting rule, const std::string& text,
            const std::function<void()>& meanwhile = {})
{
    ClearFileFailure();
    std::string temp;
    const THandle h = FileCreateBeside(target, temp, rule);
    if (h <= 0)
        return false;
    EXPECT_EQ(FileWrite(h, text.data(), static_cast<std::int32_t>(text.size())), static_cast<std::int32_t>(text.size()));
    if (meanwhile)
        meanwhile();
    return FileCommit(h, temp, target, rule);
}

} // namespace

TEST(OutputFile, RefuseKeepsWhatStandsThereAndWhatAppearsMeanwhile)
{
    TempDir dir;
    const std::string out = dir.Path("out");
    Write(out, "there before");
    EXPECT_FALSE(Output(out, TExisting::Refuse, "new"));
    EXPECT_EQ(LastFileFailure().Error, EEXIST);
    EXPECT_EQ(LastFileFailure().Name, out);
    EXPECT_EQ(Read(out), "there before");

    std::filesystem::remove(out);
    EXPECT_FALSE(Output(out, TExisting::Refuse, "new", [&] { Write(out, "appeared"); }));
    EXPECT_EQ(LastFileFailure().Error, EEXIST);
    EXPECT_EQ(Read(out), "appeared");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"}) << "the hidden file is gone";

    std::filesystem::remove(out);
    EXPECT_TRUE(Output(out, TExisting::Refuse, "new"));
    EXPECT_EQ(Read(out), "new");
}

TEST(OutputFile, ReplaceTakesTheLinksPlaceAndFollowWritesItsTarget)
{
    TempDir dir;
    Write(dir.Path("target"), "target");
    std::filesystem::create_symlink(dir.Path("target"), dir.Path("link"));

    EXPECT_TRUE(Output(dir.Path("link"), TExisting::FollowAndReplace, "through"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link")));
    EXPECT_EQ(Read(dir.Path("target")), "through");

    EXPECT_TRUE(Output(dir.Path("link"), TExisting::Replace, "instead"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path("link")));
    EXPECT_EQ(Read(dir.Path("link")), "instead");
    EXPECT_EQ(Read(dir.Path("target")), "through");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link", "target"}));
}

// What is written through is never replaced: devices, FIFOs, links to them
// and names of descriptors (replacing /dev/stdout would break the system).
TEST(OutputFile, DevicesFifosAndDescriptorNamesAreWrittenThrough)
{
    TempDir dir;
    Write(dir.Path("file"), "x");
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.Path("fifo"), dir.Path("to_fifo"));
    std::filesystem::create_symlink(dir.Path("file"), dir.Path("to_file"));
    std::filesystem::create_symlink(dir.Path("nowhere"), dir.Path("dangling"));
    std::filesystem::create_symlink("/proc/self/fd/1", dir.Path("to_stdout"));
    for (const std::string through : {"/dev/null", "/dev/stdout", "/dev/fd/2", "fifo", "to_fifo", "to_stdout"})
        EXPECT_TRUE(FileWritesThrough(through.starts_with("/") ? through : dir.Path(through))) << through;
    for (const std::string replaced : {"file", "to_file", "dangling", "missing"})
        EXPECT_FALSE(FileWritesThrough(dir.Path(replaced))) << replaced;
}

// ReplaceAny puts a new file where a FIFO or a link to one stood; the FIFO
// itself, held open by a reader, gets nothing.
TEST(OutputFile, ReplaceAnyReplacesWhatOthersWouldWriteThrough)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    const int reader = ::open(dir.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::filesystem::create_symlink(dir.Path("fifo"), dir.Path("to_fifo"));
    ASSERT_EQ(::mkfifo(dir.Path("planted").c_str(), 0600), 0);
    for (const std::string name : {"to_fifo", "planted"}) {
        EXPECT_TRUE(Output(dir.Path(name), TExisting::ReplaceAny, "instead")) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.Path(name)))) << name;
        EXPECT_EQ(Read(dir.Path(name)), "instead") << name;
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fifo", "planted", "to_fifo"}));
}

TEST(OutputFile, ANameOf255BytesHasRoomForItsHiddenFile)
{
    TempDir dir;
    const std::string out = dir.Path(std::string(255, 'x'));
    EXPECT_TRUE(Output(out, TExisting::Refuse, "long")) << std::strerror(LastFileFailure().Error);
    EXPECT_EQ(Read(out), "long");
}

TEST(OutputFile, TakesTheInputsModeAndTimesAndIsPrivateMeanwhile)
{
    TempDir dir;
    Write(dir.Path("in"), "input");
    ASSERT_EQ(::chmod(dir.Path("in").c_str(), 0640), 0);
    const struct timespec old[2] = {{1000000000, 5}, {1000000200, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.Path("in").c_str(), old, 0), 0);

    const THandle in = FileOpen(dir.Path("in"));
    ASSERT_GT(in, 0);
    std::string temp;
    const THandle out = FileCreateBeside(dir.Path("out"), temp, TExisting::Refuse);
    ASSERT_GT(out, 0);
    struct stat st {};
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by its owner alone while written";
    char buf[8];
    EXPECT_EQ(FileRead(in, buf, sizeof buf), 5); // reading moves no time the copy takes
    const int mode = FileTakeMetadata(out, in);
    EXPECT_EQ(mode, 0640);
    FileClose(in);
    ASSERT_TRUE(FileCommit(out, temp, dir.Path("out"), TExisting::Refuse, mode));
    ASSERT_EQ(::stat(dir.Path("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, old[1].tv_nsec);
    EXPECT_EQ(st.st_atim.tv_sec, old[0].tv_sec);
}

// The component's file mode with Refuse: a file that appears at OutputFile
// while the output is written (here from the message pump, which runs after
// every transfer) is kept, and the operation fails with the component's own
// message; nothing of the output remains.
TEST(OutputFile, TheComponentKeepsAnOutputThatAppearsMeanwhile)
{
    TempDir dir;
    std::string text;
    while (text.size() < 100000)
        text += "a line of text that packs, number " + std::to_string(text.size()) + "\n";
    Write(dir.Path("in"), text);
    const std::string out = dir.Path("out");

    Tlzrw1 component(nullptr);
    component.SetInputFile(dir.Path("in"));
    component.SetOutputFile(out);
    component.SetCompressMode(TCompressMode::Fast);
    component.SetExistingOutput(TExisting::Refuse);
    Application.SetMessagePump([&] {
        if (dir.Entries().size() == 2 && !std::filesystem::exists(out))
            Write(out, "appeared");
    });
    std::string message;
    try {
        component.Compress();
    } catch (const ELzrw1Exception& e) {
        message = e.Message();
    }
    Application.SetMessagePump({});
    EXPECT_EQ(message, "Lzrw1 : Error writing to output file : " + out);
    EXPECT_EQ(LastFileFailure().Error, EEXIST);
    EXPECT_EQ(Read(out), "appeared");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in", "out"}));
}
