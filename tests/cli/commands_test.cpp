// zarvopak's commands on named files: round trips, default names, existing
// outputs, failures that must leave nothing behind, advice, and the command
// line itself (help, version, usage errors).
//
// The sample texts in tests/data come from the Canterbury and Calgary
// corpora: xargs.1 (canterbury), paper4 (calgary), alphabet.txt and
// random.txt (artificial).
#include "cli/CliRun.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace zarvo::test;

namespace {

std::string Magic(const std::string& packed)
{
    return packed.substr(0, 4);
}

// Copies a sample into the folder under `name`; "" makes an empty file.
std::string Sample(const TempDir& dir, const std::string& sample, const std::string& name)
{
    // An empty `sample` skips the data folder and writes an empty file; either way the returned
    // path is the copy inside `dir`, so the file can be changed without touching tests/data.
    WriteText(dir.Path(name), sample.empty() ? std::string() : ReadText(DataFile(sample)));
    return dir.Path(name);
}

} // namespace

// ------------------------------------------------------------------ round trips

struct RoundTripCase {
    // Name of a file in tests/data, copied into the test's folder as input.txt.
    std::string Sample; // "" for an empty file
    std::string Mode;
    // Only the first four bytes are compared, through Magic(); in the cases below Good writes
    // "!HZL" and Fast writes "WRZL".
    std::string Magic; // what the packed file must begin with
    // Googletest calls PrintTo when it shows a parameter, so a failing case reads as, say, "paper4
    // -m fast" instead of a dump of raw bytes.
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.Sample << " -m " << c.Mode; }
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Packs with an explicit -o so default naming plays no part, checks that nothing is printed,
// checks the magic, checks that the input is unchanged, then unpacks and compares with the
// original.
TEST_P(RoundTrip, PackThenUnpackGivesTheFileBackAndLeavesTheInputAlone)
{
    const auto& c = GetParam();
    TempDir dir;
    const std::string input = Sample(dir, c.Sample, "input.txt");
    const std::string original = ReadText(input);

    const RunResult packed = Cli({"pack", "-m", c.Mode, "-o", dir.Path("p.ZarvoPak"), input});
    ASSERT_EQ(packed.Status, 0) << Describe(packed);
    EXPECT_EQ(packed.Out, "");
    EXPECT_EQ(packed.Err, "");
    EXPECT_EQ(Magic(ReadText(dir.Path("p.ZarvoPak"))), c.Magic);
    EXPECT_EQ(ReadText(input), original);

    const RunResult unpacked = Cli({"unpack", dir.Path("p.ZarvoPak"), "-o", dir.Path("back.txt")});
    ASSERT_EQ(unpacked.Status, 0) << Describe(unpacked);
    EXPECT_EQ(unpacked.Err, "");
    // EXPECT_TRUE on == instead of EXPECT_EQ, so a mismatch on a large sample prints one short
    // line rather than both whole files.
    EXPECT_TRUE(ReadText(dir.Path("back.txt")) == original) << "the unpacked file differs";
    // Exactly these three names, so neither command leaves a temporary file or any other output in
    // the folder.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"back.txt", "input.txt", "p.ZarvoPak"}));
}

// Each sample runs with good and fast; auto is tried on three samples, where the expected magic
// shows which method auto picked. The empty file runs with good and fast only.
INSTANTIATE_TEST_SUITE_P(
    Samples, RoundTrip,
    ::testing::Values(RoundTripCase{"xargs.1", "good", "!HZL"}, RoundTripCase{"xargs.1", "fast", "WRZL"},
                      RoundTripCase{"xargs.1", "auto", "!HZL"}, // small: auto packs Good
                      RoundTripCase{"paper4", "good", "!HZL"}, RoundTripCase{"paper4", "fast", "WRZL"},
                      RoundTripCase{"alphabet.txt", "good", "!HZL"}, RoundTripCase{"alphabet.txt", "fast", "WRZL"},
                      RoundTripCase{"alphabet.txt", "auto", "WRZL"}, // packs well: auto packs Fast
                      RoundTripCase{"random.txt", "good", "!HZL"}, RoundTripCase{"random.txt", "fast", "WRZL"},
                      RoundTripCase{"random.txt", "auto", "!HZL"}, RoundTripCase{"", "good", "!HZL"},
                      RoundTripCase{"", "fast", "WRZL"}),
    [](const auto& info) {
        // Googletest accepts only letters, digits and underscores in a test name, so "xargs.1"
        // with "good" becomes "xargs_1_good" and an empty sample with "fast" becomes "empty_fast".
        std::string name = (info.param.Sample.empty() ? "empty" : info.param.Sample) + "_" + info.param.Mode;
        for (auto& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });


// Packing on several threads writes the very bytes one thread writes, and
// unpacking on several gives the input back. The large inputs reach the
// threaded paths (smaller ones take one thread whatever -T says).
TEST(Threads, EveryThreadCountWritesTheSameBytes)
{
    TempDir dir;
    std::string text = ReadText(DataFile("alice29.txt"));
    // Doubling stops at the first size of at least 9 << 19 = 4718592 bytes (4.5 MiB), so large.txt
    // below is never smaller than that.
    while (text.size() < (std::size_t{9} << 19))
        text += text;
    // substr stops at the end of the text, so large.txt holds at most 5 << 20 = 5242880 bytes and
    // at least the 4.5 MiB the loop guarantees.
    WriteText(dir.Path("large.txt"), text.substr(0, std::size_t{5} << 20));
    // (5 << 18) + 12345 = 1310720 + 12345 = 1323065 bytes, always within the doubled text.
    WriteText(dir.Path("medium.txt"), text.substr(0, (std::size_t{5} << 18) + 12345));
    const std::vector<std::tuple<std::string, const char*>> cases = {
        {DataFile("random.txt"), "fast"}, {DataFile("alice29.txt"), "fast"}, {dir.Path("large.txt"), "fast"},
        {dir.Path("medium.txt"), "good"}};
    for (const auto& [input, mode] : cases) {
        SCOPED_TRACE(input + " -m " + mode);
        const std::string one = dir.Path("one.zp");
        // The one-thread output is the reference for every other count. -f is needed because
        // one.zp already exists from the previous case in the loop.
        ASSERT_EQ(Cli({"pack", "-f", "-m", mode, "-T", "1", input, "-o", one}).Status, 0);
        for (const char* threads : {"2", "4", "0"}) {
            const std::string many = dir.Path(std::string("many.") + threads);
            const RunResult r = Cli({"pack", "-f", "-m", mode, "-T", threads, input, "-o", many});
            ASSERT_EQ(r.Status, 0) << Describe(r);
            EXPECT_TRUE(ReadText(many) == ReadText(one)) << "-T " << threads;
            const std::string back = dir.Path(std::string("back.") + threads);
            const RunResult u = Cli({"unpack", "-f", "-T", threads, many, "-o", back});
            ASSERT_EQ(u.Status, 0) << Describe(u);
            EXPECT_TRUE(ReadText(back) == ReadText(input)) << "-T " << threads;
        }
    }
}

// ------------------------------------------------------------------ default names

struct NameCase {
    std::string Input;
    std::string Output;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Input << " -> " << c.Output; }
};

class PackDefaultName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PackDefaultName, ReplacesTxtOrAppendsTheSuffix)
{
    TempDir dir;
    // The folder exists for every case, so the "v1.2/README" case can place its input inside it.
    std::filesystem::create_directories(dir.Path("v1.2"));
    Sample(dir, "xargs.1", GetParam().Input);
    RunSpec run;
    run.Args = {"pack", "-m", "fast", GetParam().Input};
    // Relative names resolve inside the temporary folder, so the default output is written there
    // and not into the test's working folder.
    run.Cwd = dir.Path("");
    const RunResult r = Cli(run);
    ASSERT_EQ(r.Status, 0) << Describe(r);
    // Only existence is checked; the contents are covered by the round trips.
    EXPECT_TRUE(Exists(dir.Path(GetParam().Output))) << GetParam().Output << " was not written";
}

// "notes.TXT" keeps its extension, so only a lowercase ".txt" is replaced.
INSTANTIATE_TEST_SUITE_P(Names, PackDefaultName,
                         ::testing::Values(NameCase{"notes.txt", "notes.ZarvoPak"},
                                           NameCase{"xargs.1", "xargs.1.ZarvoPak"},
                                           NameCase{"notes.md", "notes.md.ZarvoPak"},
                                           NameCase{"notes.TXT", "notes.TXT.ZarvoPak"},
                                           NameCase{"README", "README.ZarvoPak"},
                                           NameCase{"a.b.c", "a.b.c.ZarvoPak"},
                                           // a dot in a folder's name or at the start of the
                                           // file's name starts no extension
                                           NameCase{"v1.2/README", "v1.2/README.ZarvoPak"},
                                           NameCase{".profile", ".profile.ZarvoPak"}));

class UnpackDefaultName : public ::testing::TestWithParam<NameCase> {};

TEST_P(UnpackDefaultName, DropsTheSuffixOrAppendsTxt)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path("v1.2"));
    const std::string input = Sample(dir, "paper4", "in.txt");
    // Packs through -o so the packed file gets exactly the name under test, whatever pack's own
    // default naming would give.
    ASSERT_EQ(Cli({"pack", "-m", "fast", input, "-o", dir.Path(GetParam().Input)}).Status, 0);
    RunSpec run;
    run.Args = {"unpack", GetParam().Input};
    run.Cwd = dir.Path("");
    const RunResult r = Cli(run);
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_EQ(ReadText(dir.Path(GetParam().Output)), ReadText(input));
}

// The suffix is matched in any case ("NOTES.ZARVOPAK" gives "NOTES.txt"); a name without it gets
// ".txt" appended.
INSTANTIATE_TEST_SUITE_P(Names, UnpackDefaultName,
                         ::testing::Values(NameCase{"notes.ZarvoPak", "notes.txt"},
                                           NameCase{"NOTES.ZARVOPAK", "NOTES.txt"},
                                           NameCase{"v1.2/x.ZarvoPak", "v1.2/x.txt"},
                                           NameCase{"notes.md.ZarvoPak", "notes.md"},
                                           NameCase{"v1.2/a.b.ZARVOPAK", "v1.2/a.b"},
                                           NameCase{"notes.pak", "notes.pak.txt"}));

// ------------------------------------------------------------------ existing outputs

struct OverwriteCase {
    std::string Command;
    bool Force;
    friend void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.Command << (c.Force ? " -f" : ""); }
};

class ExistingOutput : public ::testing::TestWithParam<OverwriteCase> {};

// Like gzip: an existing OUTPUT is replaced only with -f.
TEST_P(ExistingOutput, IsReplacedOnlyWithForce)
{
    const auto& c = GetParam();
    TempDir dir;
    const std::string text = Sample(dir, "xargs.1", "in.txt");
    // With no -o, pack writes in.ZarvoPak beside in.txt (".txt" is replaced); the unpack cases use
    // that file as their input.
    ASSERT_EQ(Cli({"pack", "-m", "fast", text}).Status, 0);
    WriteText(dir.Path("out"), "old content");

    std::vector<std::string> args{c.Command};
    if (c.Force)
        args.push_back("-f");
    // pack takes the text and unpack takes the packed file, so both commands run against the same
    // existing "out".
    args.push_back(c.Command == "pack" ? text : dir.Path("in.ZarvoPak"));
    args.push_back("-o");
    args.push_back(dir.Path("out"));
    const RunResult r = Cli(args);

    if (c.Force) {
        EXPECT_EQ(r.Status, 0) << Describe(r);
        EXPECT_NE(ReadText(dir.Path("out")), "old content");
    } else {
        // Exit status 1 and the exact message, and the old content must survive.
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "zarvopak: " + dir.Path("out") + ": already exists; use -f to replace it\n");
        EXPECT_EQ(ReadText(dir.Path("out")), "old content");
    }
}

// Names the cases "pack", "pack_f", "unpack" and "unpack_f".
INSTANTIATE_TEST_SUITE_P(Commands, ExistingOutput,
                         ::testing::Values(OverwriteCase{"pack", false}, OverwriteCase{"pack", true},
                                           OverwriteCase{"unpack", false}, OverwriteCase{"unpack", true}),
                         [](const auto& info) { return info.param.Command + (info.param.Force ? "_f" : ""); });

TEST(ExistingOutput, TheInputItselfIsRefusedEvenWithForce)
{
    TempDir dir;
    // The file is plain text under a packed-looking name; pack reads it as input, so its bytes
    // must stay unchanged.
    const std::string packed = Sample(dir, "xargs.1", "x.ZarvoPak");
    const std::string before = ReadText(packed);
    RunSpec run;
    run.Args = {"pack", "-f", "-o", "x.ZarvoPak", "x.ZarvoPak"};
    run.Cwd = dir.Path("");
    const RunResult r = Cli(run);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "zarvopak: x.ZarvoPak: is the input itself; name another output\n");
    EXPECT_EQ(ReadText(packed), before);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"x.ZarvoPak"});
}

// ------------------------------------------------------------------ failures

struct FailureCase {
    std::string Name;
    std::string Command;
    // A function pointer, so an input that runs the tool (PackedPaper4) is built only when its
    // case runs, not while the suite is set up.
    std::string (*Input)(); // nullptr: the input does not exist
    // With "" the test checks only that standard error is one line starting with "zarvopak: ".
    std::string Message;      // exact standard error; "" checks only the form
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }
};

class Failure : public ::testing::TestWithParam<FailureCase> {};

// A failure prints the component's message, exits 1, and leaves no OUTPUT
// behind: neither the file nor the temporary one beside it.
TEST_P(Failure, ReportsTheComponentsMessageAndLeavesNoOutput)
{
    const auto& c = GetParam();
    TempDir dir;
    // With no generator, "in" is never written, so the command meets a missing input.
    if (c.Input)
        WriteText(dir.Path("in"), c.Input());
    const auto before = dir.Entries();
    RunSpec run;
    run.Args = {c.Command, "-o", "out", "in"};
    run.Cwd = dir.Path("");
    const RunResult r = Cli(run);
    EXPECT_EQ(r.Status, 1) << Describe(r);
    if (c.Message.empty()) {
        EXPECT_TRUE(r.Err.starts_with("zarvopak: ")) << r.Err;
        // Exactly one newline means a single line of message.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    } else {
        EXPECT_EQ(r.Err, c.Message);
    }
    EXPECT_EQ(dir.Entries(), before);
}

namespace {

// Packs paper4 in its own temporary folder, which is removed when the function returns, and gives
// back the packed bytes.
std::string PackedPaper4(bool fast)
{
    TempDir dir;
    Cli({"pack", "-m", fast ? "fast" : "good", DataFile("paper4"), "-o", dir.Path("p")});
    return ReadText(dir.Path("p"));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, Failure,
    ::testing::Values(
        FailureCase{"NoHeader", "unpack", [] { return std::string("plain text, not packed"); },
                    "zarvopak: in : Lzrw1 decompression : this file has no valid header !\n"},
        // The file concerned comes first, the component's exact text next,
        // the system's reason last.
        FailureCase{"MissingInputPack", "pack", nullptr,
                    "zarvopak: in: Lzrw1 compression : Failed to obtain the size of : in (No such file or directory)\n"},
        FailureCase{"MissingInputUnpack", "unpack", nullptr,
                    "zarvopak: in: Lzrw1 (de)compression : Failed to open input file : in (No such file or directory)\n"},
        FailureCase{"ShortHeader", "unpack", [] { return std::string("WRZL\x10\0", 6); },
                    "zarvopak: in: Lzrw1 : Error reading from input file : in\n"},
        FailureCase{"TruncatedFast", "unpack", [] { return PackedPaper4(true).substr(0, 3000); }, ""},
        FailureCase{"TruncatedGood", "unpack", [] { return PackedPaper4(false).substr(0, 3000); }, ""},
        FailureCase{"WrongSize", "unpack", [] { return PackedPaper4(true).replace(4, 1, "\x01"); },
                    "zarvopak: in: Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !\n"}),
    [](const auto& info) { return info.param.Name; });

TEST(Failure, KeepsAnOlderOutputThatForceWouldHaveReplaced)
{
    TempDir dir;
    WriteText(dir.Path("in"), "no header here");
    WriteText(dir.Path("out"), "precious");
    // -f would allow replacing "out", but since unpacking fails the old file must survive and no
    // temporary file may remain.
    const RunResult r = Cli({"unpack", "-f", dir.Path("in"), "-o", dir.Path("out")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(ReadText(dir.Path("out")), "precious");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in", "out"}));
}

// The missing input is the news, not the existing output; and the output
// stays as it was.
TEST(Failure, AMissingInputIsReportedBeforeAnExistingOutput)
{
    TempDir dir;
    WriteText(dir.Path("out"), "keep");
    // Both commands share the same existing "out"; each one must report the missing input and
    // leave "keep" untouched.
    for (const std::string command : {"pack", "unpack"}) {
        RunSpec run;
        run.Args = {command, "missing", "-o", "out"};
        run.Cwd = dir.Path("");
        const RunResult r = Cli(run);
        EXPECT_EQ(r.Status, 1);
        const std::string reason = " (No such file or directory)\n";
        EXPECT_EQ(r.Err, command == "pack"
                             ? "zarvopak: missing: Lzrw1 compression : Failed to obtain the size of : missing" + reason
                             : "zarvopak: missing: Lzrw1 (de)compression : Failed to open input file : missing" + reason);
        EXPECT_EQ(ReadText(dir.Path("out")), "keep");
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"});
}

TEST(Failure, ADirectoryIsNoInput)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path("d"));
    // Every command that reads a FILE gives the same message and exit status 1 for a folder.
    for (const std::string command : {"pack", "unpack", "cat", "test", "info", "advise"}) {
        const RunResult r = Cli({command, dir.Path("d")});
        EXPECT_EQ(r.Status, 1) << command;
        EXPECT_EQ(r.Err, "zarvopak: " + dir.Path("d") + ": is a directory; give a file\n") << command;
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"d"});
}

// ------------------------------------------------------------------ advise

struct AdviseCase {
    std::string Sample;
    std::string Threshold; // "" for the default
    std::string Word;
    // For example, "Lzrw1 recommends FAST compression : " is a prefix, and the line must end with
    // "%."; otherwise the whole line is compared.
    std::string Caption; // the caption, or its start when it ends with ": "
    friend void PrintTo(const AdviseCase& c, std::ostream* os) { *os << c.Sample << " -t " << c.Threshold; }
};

class Advise : public ::testing::TestWithParam<AdviseCase> {};

TEST_P(Advise, PrintsTheAdviceAndTheComponentsCaption)
{
    const auto& c = GetParam();
    std::vector<std::string> args{"advise"};
    if (!c.Threshold.empty())
        args.insert(args.end(), {"--threshold", c.Threshold});
    args.push_back(DataFile(c.Sample));
    // Each case runs twice, first with the file's path and then with "-" and the same bytes
    // through a pipe; both must give the same advice.
    for (const bool throughPipe : {false, true}) {
        if (throughPipe)
            args.back() = "-";
        // Giving Cli an input sets StdinPipe, so the child reads the sample from the pipe.
        const RunResult r =
            throughPipe ? Cli(args, ReadText(DataFile(c.Sample))) : Cli(args);
        ASSERT_EQ(r.Status, 0) << Describe(r);
        EXPECT_EQ(r.Err, "");
        // The first line holds the advice word alone; everything after it is the caption.
        const auto newline = r.Out.find('\n');
        ASSERT_NE(newline, std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.substr(0, newline), c.Word) << (throughPipe ? "through a pipe" : "from the file");
        const std::string caption = r.Out.substr(newline + 1);
        if (c.Caption.ends_with(": "))
            EXPECT_TRUE(caption.starts_with(c.Caption) && caption.ends_with("%.\n")) << caption;
        else
            EXPECT_EQ(caption, c.Caption + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Advise,
    ::testing::Values(AdviseCase{"xargs.1", "", "good", "Lzrw1 recommends GOOD compression :  small file !!"},
                      AdviseCase{"alphabet.txt", "", "fast", "Lzrw1 recommends FAST compression : "},
                      AdviseCase{"random.txt", "", "good", "Lzrw1 recommends GOOD compression : "},
                      // Stored samples count 32769 bytes each: over 100 % is needed to pick Fast.
                      AdviseCase{"random.txt", "101", "fast", "Lzrw1 recommends FAST compression : "},
                      AdviseCase{"alphabet.txt", "0", "good", "Lzrw1 recommends GOOD compression : "}),
    [](const auto& info) {
        // Gives names such as "xargs_1_tdefault" and "random_txt_t101".
        std::string name = info.param.Sample + "_t" + (info.param.Threshold.empty() ? "default" : info.param.Threshold);
        for (auto& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// ------------------------------------------------------------------ -v, -q and warnings

TEST(Verbose, PrintsALinePerFileWithSizesAndRatio)
{
    TempDir dir;
    const RunResult packed = Cli({"-v", "pack", "-m", "fast", DataFile("xargs.1"), "-o", dir.Path("x.ZarvoPak")});
    ASSERT_EQ(packed.Status, 0) << Describe(packed);
    // The packed size is read back from the file so the expected verbose line matches whatever
    // size pack wrote.
    const std::string packedSize = std::to_string(ReadText(dir.Path("x.ZarvoPak")).size());
    // "*" absorbs the leading folder part of each path and each "%d" one or more digits of the
    // ratio; the line must show the sample's 4227 bytes.
    EXPECT_TRUE(Like(packed.Err, "*xargs.1: 4227 -> " + packedSize + " bytes, %d.%d% (LZRW1/KH), to *x.ZarvoPak\n"))
        << packed.Err;

    // -v may also follow the command.
    const RunResult unpacked = Cli({"unpack", "-v", dir.Path("x.ZarvoPak"), "-o", dir.Path("x.txt")});
    ASSERT_EQ(unpacked.Status, 0) << Describe(unpacked);
    EXPECT_TRUE(Like(unpacked.Err, "*x.ZarvoPak: " + packedSize + " -> 4227 bytes (LZRW1/KH), to *x.txt\n"))
        << unpacked.Err;
}

TEST(Quiet, SilencesWarnings)
{
    TempDir dir;
    // --threshold with -m fast still succeeds, but prints a warning.
    const RunResult warned = Cli({"pack", "-m", "fast", "--threshold", "50", DataFile("xargs.1"), "-o", dir.Path("a")});
    EXPECT_EQ(warned.Status, 0);
    EXPECT_EQ(warned.Err, "zarvopak: warning: --threshold only matters with -m auto; ignored\n");
    // The same run with -q: status 0 and nothing on standard error.
    const RunResult quiet =
        Cli({"pack", "-q", "-m", "fast", "--threshold", "50", DataFile("xargs.1"), "-o", dir.Path("b")});
    EXPECT_EQ(quiet.Status, 0);
    EXPECT_EQ(quiet.Err, "");
}

// ------------------------------------------------------------------ the command line

TEST(CommandLine, HelpAndVersionGoToStandardOutput)
{
    // The top-level help and a command's own help both print the same usage to standard output.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"pack", "--help"}, {"info", "-h"}}) {
        const RunResult r = Cli(args);
        EXPECT_EQ(r.Status, 0) << args[0];
        EXPECT_TRUE(r.Out.starts_with("Usage: zarvopak COMMAND")) << r.Out;
        EXPECT_EQ(r.Err, "");
    }
    for (const std::string flag : {"--version", "-V"}) {
        const RunResult r = Cli({flag});
        EXPECT_EQ(r.Status, 0);
        // The version is three dot-separated runs of digits.
        EXPECT_TRUE(Like(r.Out, "zarvopak (ZarvoPaker) %d.%d.%d\n")) << r.Out;
        EXPECT_EQ(r.Err, "");
    }
    // A text that cannot be written fails like any other output.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    // If /dev/full cannot be opened, the write-error checks are skipped.
    if (full >= 0) {
        for (const std::string flag : {"--help", "--version"}) {
            RunSpec run;
            run.Args = {flag};
            run.StdoutFd = full;
            const RunResult r = Cli(run);
            EXPECT_EQ(r.Status, 1) << flag;
            EXPECT_EQ(r.Err, "zarvopak: stdout: write error (No space left on device)\n") << flag;
        }
        ::close(full);
    }
}

TEST(CommandLine, UsageErrorsExitTwoWithAShortUsageOnStandardError)
{
    // Each case pairs the arguments with the exact first line of standard error.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"pack", "-m", "slow", "x"}, "zarvopak: -m takes good, fast or auto, not 'slow'"},
        {{"pack", "--threshold", "many", "x"}, "zarvopak: --threshold takes a whole number from 0 to 1000, not 'many'"},
        {{"pack", "-x", "a"}, "zarvopak: unknown option '-x'"},
        {{"pack", "--frobnicate", "a"}, "zarvopak: unknown option '--frobnicate'"},
        {{"unpack", "-m", "fast", "a"}, "zarvopak: -m does not go with unpack"},
        {{"cat", "--json", "a"}, "zarvopak: --json does not go with cat"},
        {{"advise", "a", "b"}, "zarvopak: advise takes one FILE"},
        {{"-v", "-q", "test", "a"}, "zarvopak: -v and -q exclude each other"},
    };
    for (const auto& [args, first] : cases) {
        // The arguments joined with spaces, so a failing case shows which command line it was.
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        const RunResult r = Cli(args);
        EXPECT_EQ(r.Status, 2) << shown << Describe(r);
        EXPECT_EQ(r.Out, "") << shown;
        // The message must be the whole first line; an empty expectation would check only the
        // "zarvopak: " prefix.
        EXPECT_TRUE(r.Err.starts_with(first.empty() ? "zarvopak: " : first + "\n")) << shown << r.Err;
        // After the message comes a short usage that starts a new line, then the hint pointing to
        // --help.
        EXPECT_NE(r.Err.find("\nUsage: zarvopak pack"), std::string::npos) << shown << r.Err;
        EXPECT_NE(r.Err.find("Try 'zarvopak --help'"), std::string::npos) << shown;
    }
}
