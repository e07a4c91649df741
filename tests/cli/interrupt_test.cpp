// Interruption, the progress bar and the 2 GiB limit: the cases that need a
// long run or a large input. The long run is a 200 MB text packed in Good
// mode, which takes many seconds; every test stops it within about one.
#include "cli/CliRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace zarvo::test;
using namespace std::chrono_literals;

namespace {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// The header of a packed stream that promises more than will ever come.
std::string HeaderOnly()
{
    return std::string("WRZL\x00\x10\x00\x00", 8);
}

} // namespace

class LongRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bigDir = new TempDir;
        big = bigDir->Path("big.txt");
        std::string chunk;
        const std::string text = ReadText(DataFile("paper4"));
        while (chunk.size() < (1u << 20))
            chunk += text;
        chunk.resize(1u << 20);
        std::ofstream f(big, std::ios::binary);
        for (int i = 0; i < 200; ++i)
            f.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }

    static void TearDownTestSuite()
    {
        delete bigDir;
        bigDir = nullptr;
    }

    static std::int64_t BigSize() { return static_cast<std::int64_t>(std::filesystem::file_size(big)); }

    static inline TempDir* bigDir = nullptr;
    static inline std::string big;
    TempDir dir;
};

// ------------------------------------------------------------------ interruption

struct InterruptCase {
    std::string Name;
    int Signal;
    bool ExistingOutput; // an older output that -f would replace
    friend void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.Name; }
};

class PackInterrupted : public LongRun, public ::testing::WithParamInterface<InterruptCase> {};

// Killed while it writes the output beside its name: the half-written file
// goes, an older file of that name stays as it was, the input is untouched.
TEST_P(PackInterrupted, RemovesThePartialOutputAndExitsWith128PlusTheSignal)
{
    const auto& c = GetParam();
    if (c.ExistingOutput)
        WriteText(dir.Path("out.ZarvoPak"), "older");
    const auto inputTime = std::filesystem::last_write_time(big);

    RunSpec run;
    run.Args = {"pack", "-f", "-m", "good", big, "-o", dir.Path("out.ZarvoPak")};
    Process p(run);
    // The component writes beside the target under a hidden name.
    WaitFor([&] { return dir.Entries().size() == (c.ExistingOutput ? 2u : 1u) || !p.Running(); });
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(p.Running()) << "finished before the signal: " << Describe(p.Wait());
    ASSERT_EQ(dir.Entries().size(), c.ExistingOutput ? 2u : 1u) << "no output file appeared";
    p.Kill(c.Signal);
    const RunResult r = p.Wait();

    EXPECT_EQ(r.Status, 128 + c.Signal) << Describe(r);
    EXPECT_EQ(r.Err, "");
    if (c.ExistingOutput) {
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.ZarvoPak"});
        EXPECT_EQ(ReadText(dir.Path("out.ZarvoPak")), "older");
    } else {
        EXPECT_TRUE(dir.Entries().empty());
    }
    EXPECT_EQ(BigSize(), 200 << 20);
    EXPECT_EQ(std::filesystem::last_write_time(big), inputTime);
}

INSTANTIATE_TEST_SUITE_P(Signals, PackInterrupted,
                         ::testing::Values(InterruptCase{"SIGINT", SIGINT, false},
                                           InterruptCase{"SIGTERM", SIGTERM, false},
                                           InterruptCase{"SIGINT_over_an_older_file", SIGINT, true}),
                         [](const auto& info) { return info.param.Name; });

struct PipeCase {
    std::string Name;
    std::vector<std::string> Args; // the output "out/file" in the test's folder follows
    std::string Input;             // fed, and then the pipe stays open
    int Signal;
    friend void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.Name; }
};

class PipeInterrupted : public ::testing::TestWithParam<PipeCase> {};

// Blocked on a pipe that stays open, with no message pump running: the
// signal still ends the read, and nothing is left behind, in the output's
// folder or in TMPDIR.
TEST_P(PipeInterrupted, EndsABlockedReadAndLeavesNothing)
{
    const auto& c = GetParam();
    TempDir dir;
    std::filesystem::create_directories(dir.Path("out"));
    std::filesystem::create_directories(dir.Path("tmp"));
    RunSpec run;
    run.Args = c.Args;
    run.Args.push_back(dir.Path("out/file"));
    run.Env = {"TMPDIR=" + dir.Path("tmp")};
    run.StdinPipe = true;
    Process p(run);
    ASSERT_TRUE(p.Feed(c.Input));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(p.Running()) << Describe(p.Wait());
    p.Kill(c.Signal);
    const RunResult r = p.Wait();
    EXPECT_EQ(r.Status, 128 + c.Signal) << Describe(r);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("out")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PipeInterrupted,
    ::testing::Values(PipeCase{"UnpackToAFile", {"unpack", "-", "-o"}, HeaderOnly(), SIGINT},
                      PipeCase{"PackWhileBuffering", {"pack", "-m", "fast", "-o"}, std::string(100000, 'x'), SIGTERM},
                      PipeCase{"Hangup", {"unpack", "-o"}, HeaderOnly(), SIGHUP}),
    [](const auto& info) { return info.param.Name; });

// ------------------------------------------------------------------ progress bar

class ProgressBar : public LongRun, public ::testing::WithParamInterface<bool> {};

// On a terminal a long run shows percentage, bytes and speed on standard
// error, and erases the line when it ends; -q keeps it away.
TEST_P(ProgressBar, ShowsOnATerminalUnlessQuiet)
{
    const bool quiet = GetParam();
    PseudoTerminal tty;
    RunSpec run;
    run.Args = {"pack", "-m", "good", big, "-o", dir.Path("out.ZarvoPak")};
    if (quiet)
        run.Args.insert(run.Args.begin() + 1, "-q");
    run.StderrFd = tty.Slave();
    Process p(run);
    tty.CloseSlave();

    std::string shown;
    WaitFor([&] {
        shown += tty.ReadAvailable(50);
        return shown.find("/s") != std::string::npos || !p.Running();
    }, quiet ? 1800ms : 5000ms);
    ASSERT_TRUE(p.Running()) << "finished before the check: " << Describe(p.Wait());
    p.Kill(SIGINT);
    const RunResult r = p.Wait();
    shown += tty.ReadAvailable(100);
    EXPECT_EQ(r.Status, 130);

    if (quiet) {
        EXPECT_EQ(shown, "");
    } else {
        EXPECT_TRUE(Like(shown, "*big.txt *%d% [*] *iB / 200.0 MiB  *B/s*")) << shown;
        EXPECT_TRUE(shown.ends_with("\r\033[K")) << "the bar was not erased";
    }
}

INSTANTIATE_TEST_SUITE_P(Quiet, ProgressBar, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "quiet" : "shown"; });

// ------------------------------------------------------------------ 2 GiB

// The size field is signed 32-bit: 2 GiB cannot be recorded. A sparse file
// of that size is refused at once, before any output exists.
TEST(Limits, AnInputOf2GiBIsRefusedBeforeAnyOutput)
{
    TempDir dir;
    {
        std::ofstream f(dir.Path("huge.txt"));
    }
    std::filesystem::resize_file(dir.Path("huge.txt"), std::uintmax_t{1} << 31);
    const std::string advice = " is 2 GiB or larger, and a .ZarvoPak file records sizes below 2 GiB; "
                               "split it first (split -b 1G)\n";

    const RunResult named = Cli({"pack", dir.Path("huge.txt")});
    EXPECT_EQ(named.Status, 1);
    EXPECT_EQ(named.Err, "zarvopak: " + dir.Path("huge.txt") + ":" + advice);

    RunSpec redirected;
    redirected.Args = {"pack", "-o", dir.Path("out.ZarvoPak")};
    redirected.StdinFile = dir.Path("huge.txt");
    const RunResult fromStdin = Cli(redirected);
    EXPECT_EQ(fromStdin.Status, 1);
    EXPECT_EQ(fromStdin.Err, "zarvopak: stdin:" + advice);

    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"huge.txt"});
}
