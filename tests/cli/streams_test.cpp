// Standard input and output, pipes both ways, several files in one call
// (one of them bad), and the read-only commands cat, test and info.
#include "cli/CliRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>


using namespace zarvo::test;

namespace {

// Packs a sample from file to file: the reference that every other route
// must give byte for byte (the packed form is deterministic).
std::string PackedFile(const TempDir& dir, const std::string& sample, const std::string& mode,
                       const std::string& name)
{
    const RunResult r = Cli({"pack", "-m", mode, DataFile(sample), "-o", dir.Path(name)});
    EXPECT_EQ(r.Status, 0) << Describe(r);
    return dir.Path(name);
}

// `input | zarvopak first... | zarvopak second...`: both results.
std::pair<RunResult, RunResult> Pipeline(const std::vector<std::string>& first,
                                         const std::vector<std::string>& second, const std::string& input)
{
    int between[2];
    if (::pipe2(between, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    RunSpec a;
    a.Args = first;
    a.StdinPipe = true;
    a.StdoutFd = between[1];
    RunSpec b;
    b.Args = second;
    b.StdinFd = between[0];
    Process pa(a);
    Process pb(b);
    ::close(between[0]);
    ::close(between[1]);
    pa.Feed(input);
    pa.CloseStdin();
    RunResult ra = pa.Wait();
    RunResult rb = pb.Wait();
    return {ra, rb};
}

} // namespace

// ------------------------------------------------------------------ pipes

TEST(Pipes, PackAndUnpackThroughAPipelineGiveTheDataBack)
{
    for (const std::string sample : {"paper4", "random.txt"}) {
        for (const std::string mode : {"good", "fast", "auto"}) {
            const std::string data = ReadText(DataFile(sample));
            const auto [pack, unpack] = Pipeline({"pack", "-m", mode}, {"unpack"}, data);
            EXPECT_EQ(pack.Status, 0) << sample << " " << mode << " " << Describe(pack);
            EXPECT_EQ(unpack.Status, 0) << sample << " " << mode << " " << Describe(unpack);
            EXPECT_TRUE(unpack.Out == data) << sample << " " << mode << ": the data differs";
        }
    }
}

// Every way in and out gives the same packed bytes as file to file, and the
// same data back.
TEST(Pipes, EveryRouteInAndOutGivesTheSameBytes)
{
    TempDir dir;
    const std::string data = ReadText(DataFile("paper4"));
    const std::string reference = ReadText(PackedFile(dir, "paper4", "fast", "ref.ZarvoPak"));

    // Packing: from a pipe or the file, to standard output or a file.
    for (const bool fromPipe : {false, true}) {
        for (const bool toStdout : {false, true}) {
            const std::string where = std::string(fromPipe ? "pipe" : "file") + (toStdout ? " to stdout" : " to file");
            std::filesystem::remove(dir.Path("out.ZarvoPak"));
            const std::vector<std::string> args{"pack", "-m", "fast", fromPipe ? "-" : DataFile("paper4"), "-o",
                                                toStdout ? "-" : dir.Path("out.ZarvoPak")};
            const RunResult r = fromPipe ? Cli(args, data) : Cli(args);
            ASSERT_EQ(r.Status, 0) << where << " " << Describe(r);
            EXPECT_EQ(r.Err, "") << where;
            EXPECT_TRUE((toStdout ? r.Out : ReadText(dir.Path("out.ZarvoPak"))) == reference) << where;
        }
    }
    // Unpacking: the same four.
    for (const bool fromPipe : {false, true}) {
        for (const bool toStdout : {false, true}) {
            const std::string where = std::string(fromPipe ? "pipe" : "file") + (toStdout ? " to stdout" : " to file");
            std::filesystem::remove(dir.Path("out.txt"));
            const std::vector<std::string> args{"unpack", fromPipe ? "-" : dir.Path("ref.ZarvoPak"), "-o",
                                                toStdout ? "-" : dir.Path("out.txt")};
            const RunResult r = fromPipe ? Cli(args, reference) : Cli(args);
            ASSERT_EQ(r.Status, 0) << where << " " << Describe(r);
            EXPECT_TRUE((toStdout ? r.Out : ReadText(dir.Path("out.txt"))) == data) << where;
        }
    }
    // Standard input, named or not, goes to standard output; -c sends a
    // named file there too.
    EXPECT_TRUE(Cli({"pack", "-m", "fast", "-"}, data).Out == reference);
    EXPECT_TRUE(Cli({"pack", "-m", "fast"}, data).Out == reference);
    EXPECT_TRUE(Cli({"pack", "-m", "fast", "-c", DataFile("paper4")}).Out == reference);
    EXPECT_TRUE(Cli({"unpack", "-"}, reference).Out == data);
    EXPECT_TRUE(Cli({"unpack"}, reference).Out == data);
    EXPECT_TRUE(Cli({"unpack", "-c", dir.Path("ref.ZarvoPak")}).Out == data);
}

// A pipe is copied into a file that has no name; a regular file on standard
// input is read in place, from where its descriptor stands.
TEST(Pipes, OnlyAPipeIsBufferedAndItLeavesNothingInTmpdir)
{
    TempDir dir;
    const std::string data = ReadText(DataFile("paper4"));
    std::filesystem::create_directories(dir.Path("tmp"));

    RunSpec piped;
    piped.Args = {"pack", "-m", "fast", "-", "-o", dir.Path("piped.ZarvoPak")};
    piped.Env = {"TMPDIR=" + dir.Path("tmp")};
    const RunResult r = Cli(piped, data);
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("tmp")));

    // No usable TMPDIR: a pipe cannot be packed, and the message says why.
    piped.Args.back() = dir.Path("again.ZarvoPak");
    piped.Env = {"TMPDIR=" + dir.Path("missing")};
    const RunResult refused = Cli(piped, data);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(refused.Err.starts_with("zarvopak: stdin: cannot create a temporary file in " + dir.Path("missing")))
        << refused.Err;
    EXPECT_NE(refused.Err.find("set TMPDIR"), std::string::npos);
    EXPECT_FALSE(Exists(dir.Path("again.ZarvoPak")));

    // ...but a regular file needs none, and is packed from its offset on.
    const int fd = ::open(DataFile("paper4").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    RunSpec inPlace;
    inPlace.Args = {"pack", "-m", "fast", "-", "-o", dir.Path("rest.ZarvoPak")};
    inPlace.Env = {"TMPDIR=" + dir.Path("missing")};
    inPlace.StdinFd = fd;
    const RunResult rest = Cli(inPlace);
    ::close(fd);
    ASSERT_EQ(rest.Status, 0) << Describe(rest);
    EXPECT_TRUE(Cli({"unpack", "-c", dir.Path("rest.ZarvoPak")}).Out == data.substr(1000));
}

// A named FIFO (or /dev/stdin, or a shell's <(...)) has no size to take by
// name: packing it like a file would record size 0 in the header and write
// a file that never unpacks. It is copied like a pipe instead.
TEST(Pipes, ANamedFifoIsPackedLikeAPipe)
{
    TempDir dir;
    const std::string data = ReadText(DataFile("paper4"));
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = ::open(dir.Path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            for (std::size_t done = 0; done < data.size();) {
                const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
    });
    const RunResult r = Cli({"pack", dir.Path("fifo"), "-o", dir.Path("out.ZarvoPak")});
    writer.join();
    ASSERT_EQ(r.Status, 0) << Describe(r);
    const RunResult back = Cli({"unpack", "-c", dir.Path("out.ZarvoPak")});
    EXPECT_EQ(back.Status, 0) << Describe(back);
    EXPECT_TRUE(back.Out == data);
}

TEST(Pipes, PackedDataIsNotWrittenToATerminalWithoutForce)
{
    PseudoTerminal tty;
    RunSpec run;
    run.Args = {"pack", "-m", "fast", "-c", DataFile("xargs.1")};
    run.StdoutFd = tty.Slave();
    const RunResult refused = Cli(run);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(refused.Err.starts_with("zarvopak: stdout: is a terminal")) << refused.Err;
    EXPECT_NE(refused.Err.find("-f"), std::string::npos);

    run.Args.insert(run.Args.begin() + 1, "-f");
    EXPECT_EQ(Cli(run).Status, 0);
}

TEST(Pipes, ABadStreamFromStandardInputLeavesNoOutputFile)
{
    TempDir dir;
    const RunResult r = Cli({"unpack", "-o", dir.Path("out.txt")}, std::string("not packed at all"));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "zarvopak: stdin: Lzrw1 decompression : input stream contains no valid header !\n");
    EXPECT_TRUE(dir.Entries().empty());
}

// ------------------------------------------------------------------ several files

class SeveralFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = PackedFile(dir, "xargs.1", "fast", "a.ZarvoPak");
        c = PackedFile(dir, "paper4", "good", "c.ZarvoPak");
        WriteText(dir.Path("bad.ZarvoPak"), "this is not packed");
        bad = dir.Path("bad.ZarvoPak");
    }

    TempDir dir;
    std::string a, bad, c;
};

TEST_F(SeveralFiles, CatUnpacksTheGoodOnesAndReportsTheBadOne)
{
    const RunResult r = Cli({"cat", a, bad, c});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Out == ReadText(DataFile("xargs.1")) + ReadText(DataFile("paper4")));
    EXPECT_EQ(r.Err, "zarvopak: " + bad + ": Lzrw1 decompression : input stream contains no valid header !\n");
}

TEST_F(SeveralFiles, TestReportsEachFile)
{
    const RunResult r = Cli({"test", a, bad, c});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, a + ": OK, verified by its checksum\n" + c + ": OK, verified by its checksum\n");
    EXPECT_EQ(r.Err, "zarvopak: " + bad + ": Lzrw1 decompression : input stream contains no valid header !\n");

    const RunResult verbose = Cli({"test", "-v", a, c});
    EXPECT_EQ(verbose.Status, 0);
    const std::string packedA = std::to_string(ReadText(a).size());
    EXPECT_TRUE(verbose.Out.starts_with(a + ": OK, verified by its checksum (LZRW1/KH, " + packedA + " -> 4227 bytes)\n"))
        << verbose.Out;

    const RunResult quiet = Cli({"test", "-q", a, bad, c});
    EXPECT_EQ(quiet.Status, 1);
    EXPECT_EQ(quiet.Out, "");
    EXPECT_NE(quiet.Err, "") << "-q keeps the errors";

    // A damaged payload is found, not only a bad header.
    std::string damaged = ReadText(c);
    damaged.resize(damaged.size() / 2);
    const RunResult cut = Cli({"test", "-"}, damaged);
    EXPECT_EQ(cut.Status, 1);
    EXPECT_EQ(cut.Out, "");
    EXPECT_TRUE(cut.Err.starts_with("zarvopak: stdin: ")) << cut.Err;
}

TEST_F(SeveralFiles, PackAndUnpackWithEachGoOnAfterAFailure)
{
    WriteText(dir.Path("one.txt"), ReadText(DataFile("xargs.1")));
    WriteText(dir.Path("three.txt"), ReadText(DataFile("paper4")));
    // -e is still taken, though every operand is an input anyway.
    const RunResult packed = Cli({"pack", "-e", dir.Path("one.txt"), dir.Path("two.txt"), dir.Path("three.txt")});
    EXPECT_EQ(packed.Status, 1);
    EXPECT_EQ(packed.Err, "zarvopak: " + dir.Path("two.txt") + ": Lzrw1 compression : Failed to obtain the size of : " +
                              dir.Path("two.txt") + " (No such file or directory)\n");
    EXPECT_TRUE(Exists(dir.Path("one.ZarvoPak")));
    EXPECT_FALSE(Exists(dir.Path("two.ZarvoPak")));
    EXPECT_TRUE(Exists(dir.Path("three.ZarvoPak")));

    std::filesystem::remove(dir.Path("one.txt"));
    std::filesystem::remove(dir.Path("three.txt"));
    const RunResult unpacked =
        Cli({"unpack", dir.Path("one.ZarvoPak"), bad, dir.Path("three.ZarvoPak")});
    EXPECT_EQ(unpacked.Status, 1);
    // The component's message names the file first already: not twice.
    EXPECT_EQ(unpacked.Err, "zarvopak: " + bad + " : Lzrw1 decompression : this file has no valid header !\n");
    EXPECT_EQ(ReadText(dir.Path("one.txt")), ReadText(DataFile("xargs.1")));
    EXPECT_EQ(ReadText(dir.Path("three.txt")), ReadText(DataFile("paper4")));
    EXPECT_FALSE(Exists(dir.Path("bad.txt")));
}

// ------------------------------------------------------------------ empty inputs

// Every command that reads packed data says the same of 0 bytes, from a file
// or through a pipe, and leaves nothing behind.
TEST(EmptyInput, UnpackCatTestAndInfoAgree)
{
    TempDir dir;
    WriteText(dir.Path("empty.ZarvoPak"), "");
    for (const std::string command : {"unpack", "cat", "test", "info"}) {
        for (const bool pipe : {false, true}) {
            RunSpec run;
            run.Args = {command};
            if (!pipe)
                run.Args.push_back("empty.ZarvoPak");
            run.Cwd = dir.Path("");
            const RunResult r = pipe ? Cli(run, std::string()) : Cli(run);
            const std::string name = pipe ? "stdin" : "empty.ZarvoPak";
            EXPECT_EQ(r.Status, 1) << command << " " << name;
            EXPECT_EQ(r.Err, "zarvopak: " + name + ": is empty, and a .ZarvoPak file holds at least its header of 8 bytes\n")
                << command;
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"empty.ZarvoPak"}) << command;
        }
    }
}

// ------------------------------------------------------------------ info

TEST_F(SeveralFiles, InfoPrintsATableAndReportsTheBadFile)
{
    const RunResult r = Cli({"info", a, bad, c});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "zarvopak: " + bad + ": is not a .ZarvoPak file (it begins with neither WRZL nor !HZL)\n");
    const std::string packedA = std::to_string(ReadText(a).size());
    const std::string packedC = std::to_string(ReadText(c).size());
    EXPECT_TRUE(Like(r.Out, "codec *unpacked *packed *ratio  check     name\n"
                            "LZRW1/KH *4227 *" + packedA + " *%d.%d%  verified  " + a + "\n"
                            "LZH *13286 *" + packedC + " *%d.%d%  verified  " + c + "\n"))
        << r.Out;
}

TEST_F(SeveralFiles, InfoJsonParsesBackWithEveryField)
{
    // The last one comes through a pipe, so its packed size is counted.
    RunSpec run;
    run.Args = {"info", "--json", a, bad, c, "-"};
    const RunResult r = Cli(run, ReadText(c));
    EXPECT_EQ(r.Status, 1);
    const auto rows = nlohmann::json::parse(r.Out);
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), 4u);

    // value() rather than [], so that a missing key fails the check instead
    // of reading past the object.
    const auto packedA = static_cast<std::int64_t>(ReadText(a).size());
    const auto packedC = static_cast<std::int64_t>(ReadText(c).size());
    EXPECT_EQ(rows[0].value("name", ""), a);
    EXPECT_EQ(rows[0].value("codec", ""), "LZRW1/KH");
    EXPECT_EQ(rows[0].value("unpacked", -1), 4227);
    EXPECT_EQ(rows[0].value("packed", -1), packedA);
    EXPECT_NEAR(rows[0].value("ratio", -1.0), packedA * 100.0 / 4227, 0.05);

    EXPECT_EQ(rows[1].value("name", ""), bad);
    EXPECT_NE(rows[1].value("error", "").find("not a .ZarvoPak file"), std::string::npos);
    EXPECT_FALSE(rows[1].contains("codec"));

    for (const std::size_t i : {2u, 3u}) {
        EXPECT_EQ(rows[i].value("codec", ""), "LZH") << i;
        EXPECT_EQ(rows[i].value("unpacked", -1), 13286) << i;
        EXPECT_EQ(rows[i].value("packed", -1), packedC) << i;
    }
    EXPECT_EQ(rows[3].value("name", ""), "-");
}

TEST(Info, ShortFilesAndNegativeSizesAreNoZarvoPakFiles)
{
    TempDir dir;
    WriteText(dir.Path("short"), "WRZL");
    WriteText(dir.Path("negative"), std::string("!HZL\xff\xff\xff\xff", 8));
    WriteText(dir.Path("empty"), std::string("WRZL\0\0\0\0\x01\0\x80", 11));
    const RunResult r = Cli({"info", "--json", dir.Path("short"), dir.Path("negative"), dir.Path("empty")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "zarvopak: " + dir.Path("short") +
                         ": is too short for a .ZarvoPak file (its header alone takes 8 bytes)\n"
                         "zarvopak: " + dir.Path("negative") + ": has a damaged header (a negative size)\n");
    const auto rows = nlohmann::json::parse(r.Out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].value("unpacked", -1), 0);
    EXPECT_EQ(rows[2].value("packed", -1), 11);
    EXPECT_TRUE(rows[2].contains("ratio") && rows[2]["ratio"].is_null()) << "no ratio of nothing";
}
