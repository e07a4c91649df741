// The file edge: existing outputs of every kind, a file that appears while
// the output is written, metadata, long names, messages with the system's
// reason, JSON with names that are not UTF-8, and option values.
#include "cli/CliRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>

using namespace zarvo::test;
using namespace std::chrono_literals;

namespace {

std::string Text()
{
    return ReadText(DataFile("xargs.1"));
}

// Reads a FIFO to its end on a thread of its own.
class FifoReader {
public:
    explicit FifoReader(const std::string& path)
        : FThread([this, path] {
              const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
              char buf[4096];
              for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
                  FGot.append(buf, static_cast<std::size_t>(n));
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    std::string Join()
    {
        FThread.join();
        return FGot;
    }

private:
    std::string FGot;
    std::thread FThread;
};

} // namespace

// ------------------------------------------------------------------ existing outputs

enum class Kind { File, Link, DanglingLink, Fifo, Socket, Device, DeviceLink, FifoLink, ShmLink };

struct ExistingCase {
    std::string Name;
    Kind What;
    bool Force;
    friend void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.Name; }
};

// A file in /dev/shm, which a link may lead into; removed at the end.
class ShmFile {
public:
    ShmFile()
    {
        std::string pattern = "/dev/shm/zarvopak-test-XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            FPath = pattern;
            WriteText(FPath, "shared memory");
        }
    }
    ~ShmFile()
    {
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    ShmFile(const ShmFile&) = delete;
    ShmFile& operator=(const ShmFile&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

class ExistingEntry : public ::testing::TestWithParam<ExistingCase> {};

// Anything at the derived output's name needs -f, and -f puts a new regular
// file in its place: a link's target, a FIFO planted there (or one a link
// leads to) and a device are never written into.
TEST_P(ExistingEntry, NeedsForceAndThenIsReplacedNeverWrittenInto)
{
    const auto& c = GetParam();
    TempDir dir;
    TempDir elsewhere; // where links lead
    ShmFile shm;
    WriteText(dir.Path("a.txt"), Text());
    WriteText(elsewhere.Path("target"), "target content");
    const std::string out = dir.Path("a.ZarvoPak");
    int listener = -1; // the socket's, or a reader held open on a FIFO
    const auto holdFifo = [&](const std::string& fifo) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        listener = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(listener, 0);
    };
    switch (c.What) {
    case Kind::File:
        WriteText(out, "old content");
        break;
    case Kind::Link:
        std::filesystem::create_symlink(elsewhere.Path("target"), out);
        break;
    case Kind::DanglingLink:
        std::filesystem::create_symlink(elsewhere.Path("nowhere"), out);
        break;
    case Kind::Fifo:
        holdFifo(out);
        break;
    case Kind::Socket: {
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(out.size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, out.c_str(), out.size() + 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        break;
    }
    case Kind::Device:
        // The node of /dev/null; only root may make one.
        if (::mknod(out.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node here";
        break;
    case Kind::DeviceLink:
        std::filesystem::create_symlink("/dev/null", out);
        break;
    case Kind::FifoLink:
        holdFifo(elsewhere.Path("fifo"));
        std::filesystem::create_symlink(elsewhere.Path("fifo"), out);
        break;
    case Kind::ShmLink:
        if (shm.Path().empty())
            GTEST_SKIP() << "no /dev/shm";
        std::filesystem::create_symlink(shm.Path(), out);
        break;
    }
    struct stat before {};
    ASSERT_EQ(::lstat(out.c_str(), &before), 0);

    std::vector<std::string> args{"pack", dir.Path("a.txt")};
    if (c.Force)
        args.push_back("-f");
    const RunResult r = Cli(args);

    EXPECT_EQ(ReadText(elsewhere.Path("target")), "target content");
    EXPECT_FALSE(Exists(elsewhere.Path("nowhere")));
    if (!shm.Path().empty()) {
        EXPECT_EQ(ReadText(shm.Path()), "shared memory");
    }
    if (listener >= 0) {
        char byte = 0;
        if (c.What == Kind::Socket) {
            const int flags = ::fcntl(listener, F_GETFL);
            ::fcntl(listener, F_SETFL, flags | O_NONBLOCK);
            EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "the tool connected to the socket";
        } else {
            EXPECT_LE(::read(listener, &byte, 1), 0) << "the tool wrote into the FIFO";
        }
        ::close(listener);
    }
    if (!c.Force) {
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "zarvopak: " + out + ": already exists; use -f to replace it\n");
        struct stat after {};
        ASSERT_EQ(::lstat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the entry was replaced";
        if (c.What == Kind::File) {
            EXPECT_EQ(ReadText(out), "old content");
        }
    } else {
        ASSERT_EQ(r.Status, 0) << Describe(r);
        struct stat after {};
        ASSERT_EQ(::lstat(out.c_str(), &after), 0);
        ASSERT_TRUE(S_ISREG(after.st_mode)) << "no regular file at the name";
        EXPECT_EQ(Cli({"unpack"}, ReadText(out)).Out, Text());
    }
    EXPECT_EQ(dir.Entries().size(), 2u) << "a hidden file was left behind";
}

std::vector<ExistingCase> ExistingCases()
{
    const std::vector<std::pair<std::string, Kind>> kinds = {
        {"file", Kind::File},       {"link", Kind::Link},           {"dangling_link", Kind::DanglingLink},
        {"fifo", Kind::Fifo},       {"socket", Kind::Socket},       {"device", Kind::Device},
        {"device_link", Kind::DeviceLink}, {"fifo_link", Kind::FifoLink}, {"link_into_dev_shm", Kind::ShmLink},
    };
    std::vector<ExistingCase> cases;
    for (const auto& [name, kind] : kinds) {
        cases.push_back({name, kind, false});
        cases.push_back({name + "_f", kind, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExistingEntry, ::testing::ValuesIn(ExistingCases()),
                         [](const auto& info) { return info.param.Name; });

// Only an output named with -o is written through, and only with -f.
TEST(ExistingEntry, AFifoNamedWithOIsWrittenThrough)
{
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoReader reader(fifo);
    const RunResult r = Cli({"pack", "-f", "-o", fifo, DataFile("xargs.1")});
    const std::string packed = reader.Join();
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_EQ(Cli({"unpack"}, packed).Out, Text());
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ExistingEntry, ADeviceIsWrittenOnlyWithForce)
{
    const RunResult refused = Cli({"pack", "-o", "/dev/null", DataFile("xargs.1")});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err, "zarvopak: /dev/null: already exists; use -f to replace it\n");
    const RunResult forced = Cli({"unpack", "-f", "-o", "/dev/null", "-"}, Cli({"pack", "-c", DataFile("xargs.1")}).Out);
    EXPECT_EQ(forced.Status, 0) << Describe(forced);
}

// A name that stands for one of the tool's descriptors is that descriptor,
// also when it holds a regular file (here the captured standard output).
TEST(ExistingEntry, ADescriptorsNameIsWrittenThrough)
{
    const RunResult r = Cli({"pack", "-f", "-o", "/proc/self/fd/1", DataFile("xargs.1")});
    EXPECT_EQ(r.Status, 0) << Describe(r);
    EXPECT_EQ(Cli({"unpack"}, r.Out).Out, Text());
}

// With -f and no reader on the FIFO, a bad or missing input fails at once
// instead of waiting for a reader that never comes.
TEST(ExistingEntry, AFifoIsNotWaitedForWhenTheInputIsBad)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("out").c_str(), 0600), 0);
    WriteText(dir.Path("bad"), "no header here");
    for (const std::string input : {"bad", "missing"}) {
        RunSpec run;
        run.Args = {"unpack", "-f", "-o", dir.Path("out"), dir.Path(input)};
        Process p(run);
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (p.Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(p.Running()) << input << ": blocked on the FIFO";
        const RunResult r = p.Wait();
        EXPECT_EQ(r.Status, 1) << input;
        EXPECT_TRUE(r.Err.starts_with("zarvopak: " + dir.Path(input) + ": ")) << r.Err;
    }
}

// ------------------------------------------------------------------ the race

// An output that appears after the tool checked its name and before it puts
// its own file there is kept, and the run fails; -f replaces it. The input
// arrives through a pipe, so the tool waits in the middle of its work until
// the test has made the file.
TEST(Race, AnOutputThatAppearsMeanwhileIsKeptWithoutForce)
{
    const std::string packed = Cli({"pack", "-1", "-c", DataFile("alice29.txt")}).Out;
    ASSERT_GT(packed.size(), 40000u) << "several blocks, so the tool writes before the end";
    for (const bool force : {false, true}) {
        TempDir dir;
        RunSpec run;
        run.Args = {"unpack", "-o", dir.Path("out")};
        if (force)
            run.Args.push_back("-f");
        run.StdinPipe = true;
        Process p(run);
        ASSERT_TRUE(p.Feed(packed.substr(0, packed.size() / 2)));
        // The hidden file beside "out" is there once the tool writes.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (dir.Entries().empty() && p.Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(dir.Entries().size(), 1u);
        WriteText(dir.Path("out"), "appeared meanwhile");
        ASSERT_TRUE(p.Feed(packed.substr(packed.size() / 2)));
        const RunResult r = p.Wait();

        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"});
        if (force) {
            EXPECT_EQ(r.Status, 0) << Describe(r);
            EXPECT_TRUE(ReadText(dir.Path("out")) == ReadText(DataFile("alice29.txt")));
        } else {
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err, "zarvopak: " + dir.Path("out") +
                                 ": appeared while it was being written, and is kept (File exists); "
                                 "use -f to replace it\n");
            EXPECT_EQ(ReadText(dir.Path("out")), "appeared meanwhile");
        }
    }
}

// A text of a few MB that LZH at level 9 takes a good while to pack, so the
// test can act while the tool reads it.
std::string SlowToPack()
{
    std::string text;
    const std::string alice = ReadText(DataFile("alice29.txt"));
    while (text.size() < (3u << 20))
        text += alice;
    return text;
}

// Waits until the tool's hidden output stands beside the other entries.
bool WaitForHiddenOutput(Process& p, const TempDir& dir, std::size_t others)
{
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (dir.Entries().size() <= others && p.Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    return dir.Entries().size() == others + 1;
}

// When the input is a named file the component writes the output itself;
// an output that appears meanwhile gets the same words as above.
TEST(Race, AnOutputThatAppearsMeanwhileGetsOneMessageWhateverTheInput)
{
    TempDir dir;
    WriteText(dir.Path("in.txt"), SlowToPack());
    RunSpec run;
    run.Args = {"pack", "-9", "-T1", "-o", dir.Path("out"), dir.Path("in.txt")};
    Process p(run);
    ASSERT_TRUE(WaitForHiddenOutput(p, dir, 1));
    WriteText(dir.Path("out"), "appeared meanwhile");
    const RunResult r = p.Wait();
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "zarvopak: " + dir.Path("out") +
                         ": appeared while it was being written, and is kept (File exists); use -f to replace it\n");
    EXPECT_EQ(ReadText(dir.Path("out")), "appeared meanwhile");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.txt", "out"}));
}

// The header records the size before the data: an input that grows or
// shrinks while it is read fails, and the message says why.
TEST(Race, AnInputThatChangesSizeWhileReadSaysSo)
{
    for (const bool grow : {true, false}) {
        TempDir dir;
        const std::string text = SlowToPack();
        WriteText(dir.Path("in.txt"), text);
        RunSpec run;
        run.Args = {"pack", "-9", "-T1", dir.Path("in.txt")};
        Process p(run);
        ASSERT_TRUE(WaitForHiddenOutput(p, dir, 1));
        if (grow) {
            std::ofstream(dir.Path("in.txt"), std::ios::app) << "more";
        } else {
            std::filesystem::resize_file(dir.Path("in.txt"), 1000);
        }
        const RunResult r = p.Wait();
        EXPECT_EQ(r.Status, 1) << grow;
        EXPECT_EQ(r.Err, "zarvopak: " + dir.Path("in.txt") + ": changed size while it was read (" +
                             std::to_string(text.size()) + " bytes, then " +
                             std::to_string(grow ? text.size() + 4 : 1000) +
                             "); nothing was written; pack it again once it is complete\n");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.txt"}) << grow;
    }
}

// Two runs that write one new output: the one that finishes second fails
// and leaves the first one's file alone, as gzip's O_EXCL does.
TEST(Race, OfTwoRunsWritingOneNewOutputTheSecondFails)
{
    const std::string packed = Cli({"pack", "-1", "-c", DataFile("alice29.txt")}).Out;
    const std::string other = Cli({"pack", "-1", "-c", DataFile("paper4")}).Out;
    TempDir dir;
    RunSpec run;
    run.Args = {"unpack", "-o", dir.Path("out")};
    run.StdinPipe = true;
    Process first(run);
    Process second(run);
    ASSERT_TRUE(first.Feed(packed.substr(0, packed.size() / 2)));
    ASSERT_TRUE(second.Feed(other.substr(0, 8)));
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (dir.Entries().size() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(dir.Entries().size(), 2u) << "both are writing";
    ASSERT_TRUE(first.Feed(packed.substr(packed.size() / 2)));
    const RunResult a = first.Wait();
    ASSERT_TRUE(second.Feed(other.substr(8)));
    const RunResult b = second.Wait();
    EXPECT_EQ(a.Status, 0) << Describe(a);
    EXPECT_EQ(b.Status, 1) << Describe(b);
    EXPECT_TRUE(ReadText(dir.Path("out")) == ReadText(DataFile("alice29.txt")));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"});
}

// ------------------------------------------------------------------ metadata

// A private file stays private, and keeps its times, both ways; a replaced
// older output does not pass its own mode on.
TEST(Metadata, ModeAndTimesSurvivePackAndUnpack)
{
    TempDir dir;
    const std::string text = dir.Path("private.txt");
    WriteText(text, Text());
    ASSERT_EQ(::chmod(text.c_str(), 0600), 0);
    const struct timespec old[2] = {{1000000000, 123456789}, {1000000100, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, text.c_str(), old, 0), 0);
    WriteText(dir.Path("private.ZarvoPak"), "older, readable by all");
    ASSERT_EQ(::chmod(dir.Path("private.ZarvoPak").c_str(), 0666), 0);

    // The times are those the input had before the tool read it.
    const auto check = [&](const std::string& name) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.Path(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
        EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec) << name;
        EXPECT_EQ(st.st_mtim.tv_nsec, old[1].tv_nsec) << name;
        EXPECT_EQ(st.st_atim.tv_sec, old[0].tv_sec) << name;
        EXPECT_EQ(st.st_uid, ::getuid()) << name;
    };
    ASSERT_EQ(Cli({"pack", "-f", text}).Status, 0);
    check("private.ZarvoPak");
    std::filesystem::remove(text);
    ASSERT_EQ(Cli({"unpack", dir.Path("private.ZarvoPak")}).Status, 0);
    check("private.txt");
    EXPECT_EQ(ReadText(text), Text());
}

TEST(Metadata, AFileFromStandardInputGetsAPlainCreatesMode)
{
    TempDir dir;
    WriteText(dir.Path("out"), "old");
    ASSERT_EQ(::chmod(dir.Path("out").c_str(), 0755), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const RunResult r = Cli({"pack", "-f", "-o", dir.Path("out")}, Text());
    ASSERT_EQ(r.Status, 0) << Describe(r);
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

// ------------------------------------------------------------------ long names

TEST(Names, OutputNamesOf248To255BytesWork)
{
    for (const std::size_t length : {248u, 251u, 255u}) {
        TempDir dir;
        const std::string stem(length - 9, 'n'); // stem + ".ZarvoPak"
        WriteText(dir.Path(stem + ".txt"), Text());
        const RunResult packed = Cli({"pack", dir.Path(stem + ".txt")});
        ASSERT_EQ(packed.Status, 0) << length << " " << Describe(packed);
        std::filesystem::remove(dir.Path(stem + ".txt"));
        const RunResult unpacked = Cli({"unpack", dir.Path(stem + ".ZarvoPak")});
        ASSERT_EQ(unpacked.Status, 0) << length << " " << Describe(unpacked);
        EXPECT_EQ(ReadText(dir.Path(stem + ".txt")), Text());
        EXPECT_EQ(dir.Entries().size(), 2u);
    }
}

// ------------------------------------------------------------------ messages

TEST(Messages, NameTheFileAndTheSystemsReason)
{
    TempDir dir;
    WriteText(dir.Path("a.txt"), Text());
    struct Case {
        std::vector<std::string> Args;
        std::string Err;
    };
    const std::vector<Case> cases = {
        {{"pack", "-o", dir.Path("no/out"), dir.Path("a.txt")},
         dir.Path("no/out") + ": Lzrw1 (de)compression : Failed to open output file : " + dir.Path("no/out") +
             " (No such file or directory)"},
        {{"pack", "-c", dir.Path("gone")}, dir.Path("gone") + ": No such file or directory"},
        {{"test", dir.Path("gone")}, dir.Path("gone") + ": No such file or directory"},
        {{"info", dir.Path("gone")}, dir.Path("gone") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const RunResult r = Cli(c.Args);
        EXPECT_EQ(r.Status, 1) << c.Args[0];
        EXPECT_EQ(r.Err, "zarvopak: " + c.Err + "\n");
    }
    // A write that the system refuses: its reason beside the component's text.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        RunSpec run;
        run.Args = {"pack", "-c", dir.Path("a.txt")};
        run.StdoutFd = full;
        const RunResult r = Cli(run);
        ::close(full);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "zarvopak: stdout: Lzrw1 : Error writing to output stream ! (No space left on device)\n");
    }
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(dir.Path("a.txt").c_str(), 0), 0);
        const RunResult r = Cli({"pack", dir.Path("a.txt")});
        EXPECT_EQ(r.Status, 1);
        EXPECT_TRUE(r.Err.ends_with(" (Permission denied)\n")) << r.Err;
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.txt"});
}

// A name that is not UTF-8 gets U+FFFD for its odd bytes; a file that fails
// gets an entry with its error, and the others are still listed.
TEST(Messages, InfoJsonSurvivesNamesThatAreNotUtf8)
{
    TempDir dir;
    const std::string odd = dir.Path("caf\xe9.ZarvoPak");
    WriteText(odd, Cli({"pack", "-c", DataFile("xargs.1")}).Out);
    const RunResult r = Cli({"info", "--json", odd, dir.Path("gone\xff"), DataFile("xargs.1")});
    EXPECT_EQ(r.Status, 1);
    const auto rows = nlohmann::json::parse(r.Out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value("name", ""), dir.Path("caf\xef\xbf\xbd.ZarvoPak"));
    EXPECT_EQ(rows[0].value("unpacked", -1), 4227);
    EXPECT_EQ(rows[1].value("error", ""), dir.Path("gone\xef\xbf\xbd") + ": No such file or directory");
    EXPECT_NE(rows[2].value("error", "").find("is not a .ZarvoPak file"), std::string::npos);
}

// ------------------------------------------------------------------ option values

TEST(OptionValues, EmptyOrOutOfRangeIsAUsageErrorAndWritesNothing)
{
    TempDir dir;
    WriteText(dir.Path("a.txt"), Text());
    const std::vector<std::vector<std::string>> cases = {
        {"pack", "-T", ""},          {"pack", "-T", "65"},         {"pack", "-T", "-1"},
        {"pack", "-T", "1x"},        {"pack", "--threads="},       {"pack", "-T"},
        {"pack", "--threshold", ""}, {"pack", "--threshold=1001"}, {"pack", "--threshold", "+5"},
        {"pack", "-m", ""},          {"pack", "--mode=quick"},     {"pack", "-o", ""},
        {"pack", "--force=yes"},     {"unpack", "-o"},             {"advise", "--threshold", " 4"},
    };
    for (auto args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += "'" + a + "' ";
        if (args.back() != "-T" && args.back() != "-o")
            args.push_back("a.txt");
        RunSpec run;
        run.Args = args;
        run.Cwd = dir.Path("");
        const RunResult r = Cli(run);
        EXPECT_EQ(r.Status, 2) << shown << Describe(r);
        EXPECT_EQ(r.Out, "") << shown;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.txt"}) << shown;
    }
}
