// The command line as gzip and zstd users type it: every operand an input,
// -z/-d/-t/-l besides the command words, -c, -o, -k, -1/-9, "--", standard
// input without operands; names that come back as they were; outputs of one
// call that would share a name.
#include "cli/CliRun.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace {

// A folder with a.txt (xargs.1) and p.ZarvoPak (paper4 packed with LZH).
class Folder {
public:
    // Each Folder starts with exactly two entries: a.txt holding the xargs.1 text, and p.ZarvoPak
    // holding paper4 packed with the tool's default settings, so every case sees the same starting
    // state.
    Folder()
    {
        WriteText(dir.Path("a.txt"), Text());
        // The packed bytes come back through standard output, so packing writes nothing next to
        // the data file; they are then stored as p.ZarvoPak in the folder.
        const RunResult r = Cli({"pack", "-c", DataFile("paper4")});
        WriteText(dir.Path("p.ZarvoPak"), r.Out);
    }
    static std::string Text() { return ReadText(DataFile("xargs.1")); }
    static std::string Paper() { return ReadText(DataFile("paper4")); }

    // Runs the tool with the folder as working directory, so bare names such as "a.txt" in the
    // arguments resolve inside it; `input`, when given, is what the tool reads on standard input.
    RunResult Run(std::vector<std::string> args, const std::optional<std::string>& input = std::nullopt) const
    {
        RunSpec run;
        run.Args = std::move(args);
        // An empty name gives the folder itself.
        run.Cwd = dir.Path("");
        return Cli(std::move(run), input);
    }

    // Unpacks through `cat` on the full path and returns only standard output; the status is not
    // checked, so a missing or broken file shows up as a mismatch against the expected text.
    std::string Unpacked(const std::string& name) const { return Cli({"cat", dir.Path(name)}).Out; }

    // Each Folder has its own TempDir, so cases never see each other's outputs.
    TempDir dir;
};

struct HabitCase {
    std::string Name;
    std::vector<std::string> Args;
    bool PipePacked; // standard input: p.ZarvoPak through a pipe (else /dev/null)
    // A plain function pointer, so each table row can name the check that fits it; it gets the
    // folder as well, to look at the files the run left.
    void (*Check)(const Folder&, const RunResult&);
    // Lets gtest print a case by its name rather than as raw bytes.
    friend void PrintTo(const HabitCase& c, std::ostream* os) { *os << c.Name; }
};

class Habit : public ::testing::TestWithParam<HabitCase> {};

TEST_P(Habit, WorksAsGzipUsersExpect)
{
    const auto& c = GetParam();
    // A fresh Folder per case: checks that compare the folder's entries rely on it holding only
    // a.txt and p.ZarvoPak.
    Folder f;
    // With PipePacked the bytes of p.ZarvoPak are read from the folder just made and fed as
    // standard input.
    const RunResult r = c.PipePacked ? f.Run(c.Args, ReadText(f.dir.Path("p.ZarvoPak"))) : f.Run(c.Args);
    c.Check(f, r);
}

void PackedA(const Folder& f, const RunResult& r)
{
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_EQ(f.Unpacked("a.ZarvoPak"), Folder::Text());
    EXPECT_EQ(ReadText(f.dir.Path("a.txt")), Folder::Text()) << "the input is kept";
}

// p.ZarvoPak comes back as p.txt. EXPECT_TRUE on == is used for the large texts so that a failure
// does not print both of them in full.
void UnpackedP(const Folder& f, const RunResult& r)
{
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_TRUE(ReadText(f.dir.Path("p.txt")) == Folder::Paper());
    EXPECT_TRUE(Exists(f.dir.Path("p.ZarvoPak"))) << "the input is kept";
}

void PaperOnStdout(const Folder&, const RunResult& r)
{
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_TRUE(r.Out == Folder::Paper());
}

// Magic is the first byte of the packed output, which tells the codec apart. The size check comes
// before indexing Out[0]. The folder must still hold only its two files, proving that -c wrote
// nothing beside the input.
template <char Magic> void PackedAOnStdout(const Folder& f, const RunResult& r)
{
    ASSERT_EQ(r.Status, 0) << Describe(r);
    ASSERT_GT(r.Out.size(), 8u);
    EXPECT_EQ(r.Out[0], Magic) << "W: LZRW1/KH, !: LZH";
    EXPECT_TRUE(Cli({"unpack"}, r.Out).Out == Folder::Text());
    EXPECT_EQ(f.dir.Entries(), (std::vector<std::string>{"a.txt", "p.ZarvoPak"}));
}

// What came through the pipe (p.ZarvoPak), packed once more.
void PackedOnStdout(const Folder& f, const RunResult& r)
{
    // The input was already packed, so one unpack must give back the bytes of p.ZarvoPak, not the
    // paper text: the tool packs what it is given without looking into it.
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_TRUE(Cli({"unpack"}, r.Out).Out == ReadText(f.dir.Path("p.ZarvoPak")));
}

void Listed(const Folder&, const RunResult& r)
{
    ASSERT_EQ(r.Status, 0) << Describe(r);
    // Like matches with '*' standing for any run of characters: a header row starting with
    // "codec", then one row with the codec, that number and the file's name.
    EXPECT_TRUE(Like(r.Out, "codec *\nLZH *13286 *p.ZarvoPak\n")) << r.Out;
}

void Tested(const Folder&, const RunResult& r)
{
    ASSERT_EQ(r.Status, 0) << Describe(r);
    // The whole line is compared, so any extra output from `test` fails the case.
    EXPECT_EQ(r.Out, "p.ZarvoPak: OK, verified by its checksum\n");
}

// Usage errors end with status 2, unlike the status 1 of failed files elsewhere. The usage text
// goes to standard error, and the folder must be left exactly as it was.
void UsageError(const Folder& f, const RunResult& r)
{
    EXPECT_EQ(r.Status, 2) << Describe(r);
    EXPECT_NE(r.Err.find("Usage: zarvopak pack"), std::string::npos) << r.Err;
    EXPECT_EQ(f.dir.Entries(), (std::vector<std::string>{"a.txt", "p.ZarvoPak"})) << "nothing written";
}

// Notable rows: "-d unpack" is accepted but "-d pack" and "-d -z" are refused. Options may follow
// operands, and short flags combine ("-zk", "-dc", "-z1c"). A step such as -5 with no -m picks a
// codec: -1 to -5 give LZRW1/KH and -9 gives LZH. A later --level keeps the mode chosen earlier.
// -t means test, so the old "-t 50" is a usage error. Case names double as test names through the
// lambda.
INSTANTIATE_TEST_SUITE_P(
    Table, Habit,
    ::testing::Values(
        HabitCase{"bare_file", {"a.txt"}, false, PackedA},
        HabitCase{"k", {"-k", "a.txt"}, false, PackedA},
        HabitCase{"v_before_a_file", {"-v", "a.txt"}, false, PackedA},
        HabitCase{"c", {"-c", "a.txt"}, false, PackedAOnStdout<'!'>},
        HabitCase{"a_pipe_alone", {}, true, PackedOnStdout},
        HabitCase{"z", {"-z", "a.txt"}, false, PackedA},
        HabitCase{"compress", {"--compress", "a.txt"}, false, PackedA},
        HabitCase{"zk", {"-zk", "a.txt"}, false, PackedA},
        HabitCase{"pack_keep", {"pack", "--keep", "a.txt"}, false, PackedA},
        HabitCase{"option_after_file", {"pack", "a.txt", "-m", "fast"}, false, PackedA},
        HabitCase{"d", {"-d", "p.ZarvoPak"}, false, UnpackedP},
        HabitCase{"decompress", {"--decompress", "p.ZarvoPak"}, false, UnpackedP},
        HabitCase{"d_and_its_word", {"-d", "unpack", "p.ZarvoPak"}, false, UnpackedP},
        HabitCase{"dc", {"-dc", "p.ZarvoPak"}, false, PaperOnStdout},
        HabitCase{"d_stdout", {"-d", "--stdout", "p.ZarvoPak"}, false, PaperOnStdout},
        HabitCase{"d_o_dash", {"unpack", "-o", "-", "p.ZarvoPak"}, false, PaperOnStdout},
        HabitCase{"d_from_a_pipe", {"-d"}, true, PaperOnStdout},
        HabitCase{"cat_from_a_pipe", {"cat"}, true, PaperOnStdout},
        HabitCase{"level1", {"-z1c", "a.txt"}, false, PackedAOnStdout<'W'>},
        HabitCase{"level9", {"pack", "-9", "-c", "a.txt"}, false, PackedAOnStdout<'!'>},
        HabitCase{"last_choice_wins", {"pack", "-1", "-m", "good", "-c", "a.txt"}, false, PackedAOnStdout<'!'>},
        HabitCase{"l", {"-l", "p.ZarvoPak"}, false, Listed},
        HabitCase{"list", {"--list", "p.ZarvoPak"}, false, Listed},
        HabitCase{"t", {"-t", "p.ZarvoPak"}, false, Tested},
        HabitCase{"test", {"--test", "p.ZarvoPak"}, false, Tested},
        HabitCase{"level5_keeps_the_mode", {"pack", "-m", "fast", "-5", "-c", "a.txt"}, false, PackedAOnStdout<'W'>},
        HabitCase{"step5_is_fast", {"-5", "-c", "a.txt"}, false, PackedAOnStdout<'W'>},
        HabitCase{"level_keeps_the_steps_mode", {"-2", "--level", "9", "-c", "a.txt"}, false, PackedAOnStdout<'W'>},
        HabitCase{"level_fast9", {"pack", "-m", "fast", "--level", "9", "-c", "a.txt"}, false, PackedAOnStdout<'W'>},
        HabitCase{"best", {"pack", "--best", "-c", "a.txt"}, false, PackedAOnStdout<'!'>},
        HabitCase{"level_alone_packs", {"-9", "-c", "a.txt"}, false, PackedAOnStdout<'!'>},
        HabitCase{"level0", {"pack", "--level", "0", "a.txt"}, false, UsageError},
        HabitCase{"level10", {"pack", "--level=10", "a.txt"}, false, UsageError},
        HabitCase{"level_empty", {"pack", "--level", "", "a.txt"}, false, UsageError},
        HabitCase{"level_on_unpack", {"unpack", "--level", "5", "p.ZarvoPak"}, false, UsageError},
        HabitCase{"old_threshold", {"pack", "-t", "50", "a.txt"}, false, UsageError},
        HabitCase{"d_and_z", {"-d", "-z", "a.txt"}, false, UsageError},
        HabitCase{"d_and_pack", {"-d", "pack", "a.txt"}, false, UsageError},
        HabitCase{"dash_name_is_an_option", {"pack", "-a.txt"}, false, UsageError},
        HabitCase{"o_with_two_inputs", {"pack", "-o", "x", "a.txt", "p.ZarvoPak"}, false, UsageError},
        HabitCase{"o_dash_name", {"pack", "-o", "-x", "a.txt"}, false, UsageError},
        HabitCase{"c_and_o", {"pack", "-c", "-o", "x", "a.txt"}, false, UsageError}),
    [](const auto& info) { return info.param.Name; });

// ------------------------------------------------------------------ operands

// The old tool took the second operand for the output and replaced it.
TEST(Operands, EveryOperandIsAnInputAndNoneIsReplaced)
{
    Folder f;
    WriteText(f.dir.Path("b.txt"), Folder::Paper());
    WriteText(f.dir.Path("c.md"), "third");
    // With -f as well, b.txt is still read as an input and left untouched, never taken as the
    // output.
    const RunResult r = f.Run({"pack", "-f", "a.txt", "b.txt", "c.md"});
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_EQ(ReadText(f.dir.Path("b.txt")), Folder::Paper());
    EXPECT_EQ(f.Unpacked("a.ZarvoPak"), Folder::Text());
    EXPECT_EQ(f.Unpacked("b.ZarvoPak"), Folder::Paper());
    // ".md" is kept and the suffix appended, as in the NamesRoundTrip table.
    EXPECT_EQ(f.Unpacked("c.md.ZarvoPak"), "third");
}

TEST(Operands, AfterDashDashAnArgumentStartingWithADashIsAFile)
{
    Folder f;
    WriteText(f.dir.Path("-n.txt"), "dash");
    const RunResult r = f.Run({"pack", "--", "-n.txt"});
    ASSERT_EQ(r.Status, 0) << Describe(r);
    // Only ".txt" is replaced, so "-n.txt" gives "-n.ZarvoPak".
    EXPECT_EQ(f.Unpacked("-n.ZarvoPak"), "dash");
}

// Without a command word every operand is a file to pack, as gzip takes
// it; a file named like a command goes after "--".
TEST(Operands, WithoutACommandWordEveryOperandIsPacked)
{
    Folder f;
    WriteText(f.dir.Path("test"), "named like a command");
    WriteText(f.dir.Path("frobnicate"), "named like nothing");
    // "frobnicate" is no command word and is packed as a file. "test" would be read as the command
    // if it came first; here it follows "--", so it is a file too.
    const RunResult r = f.Run({"a.txt", "frobnicate", "--", "test"});
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_EQ(f.Unpacked("a.ZarvoPak"), Folder::Text());
    EXPECT_EQ(f.Unpacked("frobnicate.ZarvoPak"), "named like nothing");
    EXPECT_EQ(f.Unpacked("test.ZarvoPak"), "named like a command");

    // A missing operand is a file error with status 1, and the message starts with the program
    // name and the operand as typed.
    const RunResult missing = f.Run({"nothere.txt"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_TRUE(missing.Err.starts_with("zarvopak: nothere.txt: ")) << missing.Err;
}

struct LinkCase {
    std::string Name;
    std::string Program; // the link's name
    std::vector<std::string> Args;
    bool PipePacked;
    void (*Check)(const Folder&, const RunResult&);
    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }
};

class Link : public ::testing::TestWithParam<LinkCase> {};

// unzarvopak and zarvocat are the tool under other names, as unzstd and
// zstdcat are; every operand is a file to them.
TEST_P(Link, ActsAsItsNameSays)
{
    const auto& c = GetParam();
    Folder f;
    TempDir bin;
    // The link lives in its own TempDir, named c.Program and pointing at ZP_CLI, so the tool is
    // started under that name.
    std::filesystem::create_symlink(ZP_CLI, bin.Path(c.Program));
    RunSpec run;
    run.Program = bin.Path(c.Program);
    run.Args = c.Args;
    run.Cwd = f.dir.Path("");
    const RunResult r = c.PipePacked ? Cli(run, ReadText(f.dir.Path("p.ZarvoPak"))) : Cli(run);
    c.Check(f, r);
}

// Under unzarvopak the word "pack" is an operand: it fails as a missing file with status 1, not as
// a usage error, and the message still starts with "zarvopak:".
void NoFileNamedPack(const Folder&, const RunResult& r)
{
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.starts_with("zarvopak: pack: ")) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(Names, Link,
                         ::testing::Values(LinkCase{"unzarvopak", "unzarvopak", {"p.ZarvoPak"}, false, UnpackedP},
                                           LinkCase{"unzarvopak_c", "unzarvopak", {"-c", "p.ZarvoPak"}, false, PaperOnStdout},
                                           LinkCase{"unzarvopak_pipe", "unzarvopak", {}, true, PaperOnStdout},
                                           LinkCase{"unzarvopak_word_is_a_file", "unzarvopak", {"pack"}, false, NoFileNamedPack},
                                           LinkCase{"zarvocat", "zarvocat", {"p.ZarvoPak"}, false, PaperOnStdout},
                                           LinkCase{"zarvocat_pipe", "zarvocat", {}, true, PaperOnStdout},
                                           LinkCase{"zarvocat_t", "zarvocat", {"-t", "p.ZarvoPak"}, false, Tested}),
                         [](const auto& info) { return info.param.Name; });

// cat f | zarvopak pack > f.zp: no operand reads standard input, and the
// result goes to standard output.
TEST(Operands, WithoutOperandsStandardInputGoesToStandardOutput)
{
    // Both "pack" and no arguments at all pack standard input to standard output; the output is
    // checked by unpacking it through "-d" from a pipe.
    const std::string text = Folder::Text();
    for (const auto& args : std::vector<std::vector<std::string>>{{"pack"}, {}}) {
        const RunResult packed = Cli(args, text);
        ASSERT_EQ(packed.Status, 0) << Describe(packed);
        const RunResult back = Cli({"-d"}, packed.Out);
        ASSERT_EQ(back.Status, 0) << Describe(back);
        EXPECT_EQ(back.Out, text);
    }

    // ...but a terminal is no input.
    for (const auto& args : std::vector<std::vector<std::string>>{{"pack"}, {}, {"-d"}}) {
        // The pseudo-terminal's slave end as standard input makes it a terminal. Each of the three
        // forms, unpacking with -d as well, must refuse with status 2 rather than wait for typed
        // input.
        PseudoTerminal tty;
        RunSpec run;
        run.Args = args;
        run.StdinFd = tty.Slave();
        const RunResult refused = Cli(run);
        EXPECT_EQ(refused.Status, 2);
        EXPECT_TRUE(refused.Err.starts_with("zarvopak: no FILE given, and standard input is a terminal"))
            << refused.Err;
    }
}

// -T reaches every command that runs the component.
TEST(Operands, ThreadsGoWithEveryCommandThatRunsTheComponent)
{
    Folder f;
    // Order matters: the first run makes a.ZarvoPak, which the other three read. unpack uses -c so
    // it has no a.txt to write beside the one already there. "-T2" checks the joined form as well.
    for (const auto& args : std::vector<std::vector<std::string>>{{"pack", "-T", "2", "-1", "a.txt"},
                                                                  {"unpack", "-T", "2", "-c", "a.ZarvoPak"},
                                                                  {"cat", "-T", "2", "a.ZarvoPak"},
                                                                  {"test", "-T2", "a.ZarvoPak"}}) {
        const RunResult r = f.Run(args);
        EXPECT_EQ(r.Status, 0) << args[0] << " " << Describe(r);
    }
    // info runs no component, so -T there is a usage error.
    EXPECT_EQ(f.Run({"info", "-T", "2", "a.ZarvoPak"}).Status, 2);
}

// ------------------------------------------------------------------ names

struct RoundName {
    std::string Original;
    std::string Packed;
    // The name the file gets after unpacking; it differs from Original when that had no extension.
    std::string Back;
    friend void PrintTo(const RoundName& c, std::ostream* os) { *os << c.Original; }
};

class NamesRoundTrip : public ::testing::TestWithParam<RoundName> {};

TEST_P(NamesRoundTrip, PackThenUnpackGivesTheNameBack)
{
    const auto& c = GetParam();
    Folder f;
    WriteText(f.dir.Path(c.Original), "text of " + c.Original);
    ASSERT_EQ(f.Run({"pack", c.Original}).Status, 0);
    ASSERT_TRUE(Exists(f.dir.Path(c.Packed))) << c.Packed;
    // Removing the original makes sure the text read back can only have come from the packed file,
    // and that unpack has no file in its way.
    std::filesystem::remove(f.dir.Path(c.Original));
    const RunResult r = f.Run({"unpack", c.Packed});
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_EQ(ReadText(f.dir.Path(c.Back)), "text of " + c.Original);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesRoundTrip,
                         ::testing::Values(RoundName{"notes.txt", "notes.ZarvoPak", "notes.txt"},
                                           RoundName{"notes.md", "notes.md.ZarvoPak", "notes.md"},
                                           RoundName{"a.b.c", "a.b.c.ZarvoPak", "a.b.c"},
                                           // no extension (a leading dot starts none): the
                                           // suffix is added, and it comes back as text
                                           RoundName{"README", "README.ZarvoPak", "README.txt"},
                                           RoundName{".profile", ".profile.ZarvoPak", ".profile.txt"}));

// Message is the whole expected standard error, compared exactly.
struct SharedName {
    std::string Name;
    std::vector<std::string> Args;
    std::string Message;
    friend void PrintTo(const SharedName& c, std::ostream* os) { *os << c.Name; }
};

class SharedOutput : public ::testing::TestWithParam<SharedName> {};

// Refused before any work, with or without -f: nothing is written.
TEST_P(SharedOutput, IsRefusedBeforeAnyWork)
{
    const auto& c = GetParam();
    // Both runs use a fresh folder, so the -f run cannot see what the first run did.
    for (const bool force : {false, true}) {
        Folder f;
        // "a" has no extension and so also packs to a.ZarvoPak, clashing with a.txt.
        WriteText(f.dir.Path("a"), "no extension");
        // a.txt.ZarvoPak unpacks to a.txt. In the "unpack" row, a.ZarvoPak does not exist at all,
        // yet the clash is what is reported.
        WriteText(f.dir.Path("a.txt.ZarvoPak"), ReadText(f.dir.Path("p.ZarvoPak")));
        const auto before = f.dir.Entries();
        std::vector<std::string> args = c.Args;
        // -f goes right after the command word, which is always first in these rows.
        if (force)
            args.insert(args.begin() + 1, "-f");
        // The "x" on standard input gives the "-" operands something to read; the refusal must
        // still have status 1 and print nothing.
        const RunResult r = f.Run(args, std::string("x"));
        EXPECT_EQ(r.Status, 1) << Describe(r);
        EXPECT_EQ(r.Err, c.Message);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(f.dir.Entries(), before);
    }
}

// In messages the names appear as typed: "./a.txt" yields "./a.ZarvoPak" even though it is the
// same file as a.txt.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedOutput,
    ::testing::Values(
        SharedName{"pack", {"pack", "a.txt", "a"},
                   "zarvopak: a.ZarvoPak: would be written for both a.txt and a; nothing was done "
                   "(handle them in two calls, or give -o)\n"},
        SharedName{"same_file_twice", {"pack", "a.txt", "./a.txt"},
                   "zarvopak: ./a.ZarvoPak: would be written for both a.txt and ./a.txt; nothing was done "
                   "(handle them in two calls, or give -o)\n"},
        SharedName{"unpack", {"unpack", "p.ZarvoPak", "a.txt.ZarvoPak", "a.ZarvoPak"},
                   "zarvopak: a.txt: would be written for both a.txt.ZarvoPak and a.ZarvoPak; nothing was done "
                   "(handle them in two calls, or give -o)\n"},
        SharedName{"output_is_another_input", {"unpack", "a.txt.ZarvoPak", "a.txt"},
                   "zarvopak: a.txt: is the output of a.txt.ZarvoPak and also an input of this call; "
                   "nothing was done\n"},
        SharedName{"stdin_twice", {"pack", "-", "-"},
                   "zarvopak: stdin: is given more than once; it can be read only once\n"},
        SharedName{"packed_files_on_stdout", {"pack", "-c", "a.txt", "a"},
                   "zarvopak: stdout: would hold several packed files, which cannot be told apart when "
                   "unpacked; pack them one at a time\n"}),
    [](const auto& info) { return info.param.Name; });

TEST(SharedOutputs, UnpackingSeveralFilesToStandardOutputIsFine)
{
    Folder f;
    // Unlike packed files, unpacked texts can share standard output: they are written one after
    // another, in operand order.
    const RunResult r = f.Run({"-dc", "p.ZarvoPak", "p.ZarvoPak"});
    ASSERT_EQ(r.Status, 0) << Describe(r);
    EXPECT_TRUE(r.Out == Folder::Paper() + Folder::Paper());
}

} // namespace

// Higher levels make smaller files of the same format; -9 is the smallest the
// tool makes, -1 is fast at level 1, and after -m a digit is a level of it.
TEST(Levels, HigherLevelsPackSmallerAndUnpackAlike)
{
    const std::string text = ReadText(DataFile("alice29.txt"));
    // Packs `text` from standard input with the given options and checks that it unpacks back;
    // args[1] names the first option in failure messages.
    const auto packed = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "pack");
        args.push_back("-c");
        const RunResult r = Cli(args, text);
        EXPECT_EQ(r.Status, 0) << Describe(r);
        EXPECT_TRUE(Cli({"unpack"}, r.Out).Out == text) << args[1];
        return r.Out;
    };
    const std::string fast1 = packed({"-1"}), fast9 = packed({"-m", "fast", "--level", "9"});
    // good1 is "-m good" with no level, the mode's default.
    const std::string good1 = packed({"-m", "good"}), good5 = packed({"-m", "good", "-5"}), good9 = packed({"-9"});
    // "-m fast" with no level must produce the same bytes as -1.
    EXPECT_TRUE(fast1 == packed({"-m", "fast"})) << "level 1 is the default";
    // --best is another spelling of -9.
    EXPECT_TRUE(good9 == packed({"--best"}));
    EXPECT_LT(fast9.size(), fast1.size());
    EXPECT_LT(good5.size(), good1.size());
    EXPECT_LT(good9.size(), good5.size());
    // The last check holds the ordering across codecs: LZH at level 9 packs smaller than fast at
    // its own level 9.
    EXPECT_LT(good9.size(), fast9.size());
}

// -1 to -9 are one ladder over both codecs: each step packs smaller than the
// one before, and the default is one of them.
TEST(Levels, TheStepsPackSmallerOneAfterAnother)
{
    const std::string text = ReadText(DataFile("paper4"));
    const RunResult plain = Cli({"pack", "-c"}, text);
    ASSERT_EQ(plain.Status, 0) << Describe(plain);
    // SIZE_MAX lets step 1 pass the first size check whatever its size.
    std::size_t previous = SIZE_MAX;
    bool defaultSeen = false;
    for (int step = 1; step <= 9; ++step) {
        // Builds the options "-1" to "-9" from the loop counter.
        const std::string digit{'-', static_cast<char>('0' + step)};
        const RunResult r = Cli({digit, "-c"}, text);
        ASSERT_EQ(r.Status, 0) << digit << " " << Describe(r);
        EXPECT_LT(r.Out.size(), previous) << digit;
        EXPECT_TRUE(Cli({"unpack"}, r.Out).Out == text) << digit;
        previous = r.Out.size();
        // Set when any step gives exactly the bytes of a pack with no options.
        defaultSeen |= r.Out == plain.Out;
    }
    EXPECT_TRUE(defaultSeen) << "the default is none of the steps";
}
