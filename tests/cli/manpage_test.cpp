// The manual page documents what --help shows, and renders.
#include "cli/CliRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>

using namespace zarvo::test;

namespace {

// The page is looked for two folders above the test data, under doc; the first test asserts that
// the text read from here is not empty.
std::string ManPage()
{
    return std::string(ZP_TEST_DATA) + "/../../doc/zarvopak.1";
}

// The page's source with roff's escaped hyphens made plain.
std::string ManSource()
{
    // Each backslash that comes just before a hyphen is dropped and the hyphen kept, so roff's
    // "\-\-force" reads "--force" and OptionsIn can find it.
    const std::string source = ReadText(ManPage());
    std::string text;
    for (std::size_t i = 0; i < source.size(); ++i)
        if (!(source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-'))
            text += source[i];
    return text;
}

// Every "-x", "-1" and "--word" that starts a word (after a blank, "[",
// "{", "|", "," or "("); a file name such as "-notes.txt" is none.
std::set<std::string> OptionsIn(const std::string& text)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::set<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A hyphen counts only at the very start of the text or after one of these characters, the
        // single quote included for zsh's specs; the hyphen in "a-b" is skipped.
        if (text[i] != '-' || (i > 0 && std::string(" \t\n[{|,('").find(text[i - 1]) == std::string::npos))
            continue;
        // end now points past one or two leading hyphens; with three, it lands on the third
        // hyphen, which is not a letter, so the word is skipped.
        std::size_t end = i + (i + 1 < text.size() && text[i + 1] == '-' ? 2 : 1);
        // A digit may follow only a single hyphen: "-1" counts, "--1" does not.
        if (end >= text.size() || !(letter(text[end]) || (end == i + 1 && digit(text[end]))))
            continue;
        // Only one digit is taken, so "-19" yields "-1", and the skip at the loop's end passes
        // over the "9".
        if (digit(text[end])) {
            ++end;
        } else {
            // Letters and hyphens run on, so "--no-such-option" is one option, while a digit ends
            // it: "--foo2" yields "--foo".
            while (end < text.size() && (letter(text[end]) || text[end] == '-'))
                ++end;
        }
        // A dot followed by a letter marks a file name such as "-notes.txt"; "-o." ending a
        // sentence still counts as "-o".
        if (end + 1 < text.size() && text[end] == '.' && letter(text[end + 1]))
            continue;
        found.insert(text.substr(i, end - i));
        // The loop's ++i then also steps over the character after the option, which has already
        // been judged not to continue it.
        i = end;
    }
    return found;
}

std::string CompletionsDir()
{
    // The completions are looked for in the folder two levels above ZP_CLI.
    return std::filesystem::path(ZP_CLI).parent_path().parent_path().string() + "/completions";
}

// The options each completion script offers, read the way each shell
// spells them.
std::set<std::string> BashOptions(const std::string& script)
{
    std::set<std::string> found;
    for (std::size_t at = 0; (at = script.find("options='", at)) != std::string::npos;) {
        // 9 is the length of "options='"; the words up to the next quote are split on blanks, and
        // every such list in the script is merged into one set.
        at += 9;
        std::istringstream words(script.substr(at, script.find('\'', at) - at));
        for (std::string w; words >> w;)
            found.insert(w);
    }
    return found;
}

std::set<std::string> ZshOptions(const std::string& script)
{
    std::string heads;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("    '") && line.find('[') != std::string::npos)
            heads += line.substr(0, line.find('[')) + "\n";
    return OptionsIn(heads);
}

std::set<std::string> FishOptions(const std::string& script)
{
    std::set<std::string> found;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        // A word after -s gets one hyphen and a word after -l gets two; the scan stops at -d so a
        // description's text is never read as options.
        for (std::size_t i = 0; i + 1 < w.size() && w[i] != "-d"; ++i) {
            if (w[i] == "-s")
                found.insert("-" + w[i + 1]);
            if (w[i] == "-l")
                found.insert("--" + w[i + 1]);
        }
    }
    return found;
}

// What bash offers for the words typed so far (the last one being completed),
// in the folder `cwd` (else the test's own).
std::string BashCompletes(const std::vector<std::string>& typed, const std::string& cwd = "")
{
    TempDir dir;
    std::string words;
    for (const auto& w : typed)
        words += " '" + w + "'";
    // The typed words become bash's positional parameters, with the script as $0, so for
    // {"zarvopak", "un"} $# is 2 and COMP_CWORD is 1, the index of "un". The reply goes to a file
    // in a fresh folder, and a failing bash yields a text that matches no expected answer.
    const std::string command = (cwd.empty() ? std::string() : "cd '" + cwd + "' && ") +
                                "bash --norc -c 'source \"$0\"; COMP_WORDS=(" + std::string("\"$@\"") +
                                "); COMP_CWORD=$(($# - 1)); _zarvopak; echo ${COMPREPLY[@]}' '" +
                                CompletionsDir() + "/zarvopak.bash'" + words + " >'" + dir.Path("out") + "'";
    if (std::system(command.c_str()) != 0)
        return "(bash failed)";
    std::string out = ReadText(dir.Path("out"));
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

TEST(ManPage, DocumentsEveryOptionAndCommandOfTheHelp)
{
    const std::string help = Cli({"--help"}).Out;
    const std::string man = ManSource();
    ASSERT_FALSE(man.empty()) << "no manual page at " << ManPage();

    const auto helpOptions = OptionsIn(help);
    const auto manOptions = OptionsIn(man);
    // Requiring at least 30 options guards against both sets being empty and so trivially equal.
    EXPECT_GE(helpOptions.size(), 30u) << "the help lost its options";
    for (const auto& o : helpOptions)
        EXPECT_TRUE(manOptions.count(o)) << o << " is in --help but not in the manual page";
    for (const auto& o : manOptions)
        EXPECT_TRUE(helpOptions.count(o)) << o << " is in the manual page but not in --help";

    for (const std::string command : {"pack", "unpack", "cat", "test", "info", "advise"}) {
        // A command must stand indented by two spaces with a space after it in the help, and as a
        // ".TP" entry in the page.
        EXPECT_NE(help.find("  " + command + " "), std::string::npos) << command << " missing from --help";
        EXPECT_NE(man.find(".TP\n.B " + command + "\n"), std::string::npos) << command << " has no entry";
    }
    for (const std::string status : {"0", "1", "2", "130, 143"})
        EXPECT_NE(man.find(".TP\n.B " + status + "\n"), std::string::npos) << "exit status " << status;
    for (const std::string magic : {"57 52 5A 4C", "21 48 5A 4C"})
        EXPECT_NE(man.find(magic), std::string::npos) << magic;
    EXPECT_NE(man.find(".SS Habits of gzip and zstd\n.TS\n"), std::string::npos) << "the table beside gzip's";
}

// The completions are written from the same table as --help; this keeps
// the two and the manual page in step.
TEST(Completions, OfferExactlyTheOptionsOfTheHelp)
{
    // The list of options of the help, from its heading to the blank line.
    const std::string help = Cli({"--help"}).Out;
    const auto start = help.find("\nOptions:\n");
    ASSERT_NE(start, std::string::npos);
    // Only the help's Options section, up to its first blank line, is read, so options mentioned
    // elsewhere in the help do not count here.
    const auto helpOptions = OptionsIn(help.substr(start, help.find("\n\n", start + 1) - start));
    const std::string dir = CompletionsDir();
    const std::vector<std::pair<std::string, std::set<std::string> (*)(const std::string&)>> shells = {
        {"zarvopak.bash", BashOptions}, {"_zarvopak", ZshOptions}, {"zarvopak.fish", FishOptions}};
    for (const auto& [file, read] : shells) {
        const std::string script = ReadText(dir + "/" + file);
        ASSERT_FALSE(script.empty()) << "no " << file << " in " << dir;
        // Each script must offer exactly the set the help lists, no more and no less.
        EXPECT_EQ(read(script), helpOptions) << file;
    }
    const std::string fish = ReadText(dir + "/zarvopak.fish");
    const std::string zsh = ReadText(dir + "/_zarvopak");
    for (const std::string command : {"pack", "unpack", "cat", "test", "info", "advise"}) {
        EXPECT_NE(fish.find("-a " + command + " "), std::string::npos) << command;
        EXPECT_NE(zsh.find("'" + command + ":"), std::string::npos) << command;
    }
}

TEST(Completions, BashCompletesCommandsOptionsAndValues)
{
    if (std::system("command -v bash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bash is not installed";
    // These answers are compared as whole strings, so the order in which bash offers the modes
    // matters.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"zarvopak", "un"}, "unpack"},
        {{"zarvopak", "pack", "--thresh"}, "--threshold"},
        {{"zarvopak", "pack", "-m", ""}, "good fast auto"},
        {{"zarvopak", "-d", "--th"}, "--threads"}, // no --threshold for unpacking
        {{"zarvopak", "info", "--j"}, "--json"},
    };
    for (const auto& [typed, offered] : cases)
        EXPECT_EQ(BashCompletes(typed), offered) << typed.back();
}

// After a command that reads packed files, only those (and folders) are
// offered; packing, or no command at all, takes any file.
TEST(Completions, BashOffersPackedFilesOnlyToCommandsThatReadThem)
{
    if (std::system("command -v bash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bash is not installed";
    TempDir dir;
    WriteText(dir.Path("a.txt"), "text");
    WriteText(dir.Path("b.ZarvoPak"), "packed");
    WriteText(dir.Path("c.zarvopak"), "packed, lower case");
    std::filesystem::create_directory(dir.Path("sub"));
    // Here the answer is split into a set, so order does not matter; the completion runs inside
    // dir, where the four entries were made.
    const auto offered = [&](const std::vector<std::string>& typed) {
        std::istringstream words(BashCompletes(typed, dir.Path("")));
        return std::set<std::string>{std::istream_iterator<std::string>(words), {}};
    };
    const std::set<std::string> packed{"b.ZarvoPak", "c.zarvopak", "sub"};
    const std::set<std::string> all{"a.txt", "b.ZarvoPak", "c.zarvopak", "sub"};
    const std::vector<std::pair<std::vector<std::string>, std::set<std::string>>> cases = {
        {{"zarvopak", "unpack", ""}, packed},  {{"zarvopak", "cat", ""}, packed},
        {{"zarvopak", "test", ""}, packed},    {{"zarvopak", "info", "-v", ""}, packed},
        {{"zarvopak", "-d", ""}, packed},      {{"unzarvopak", ""}, packed},
        {{"/usr/bin/zarvocat", ""}, packed},   {{"zarvopak", "pack", ""}, all},
        {{"zarvopak", "a"}, {"a.txt", "advise"}}, {{"zarvopak", "p"}, {"pack"}},
    };
    for (const auto& [typed, expected] : cases) {
        std::string shown;
        for (const auto& w : typed)
            shown += w + " ";
        EXPECT_EQ(offered(typed), expected) << shown;
    }
}

TEST(ManPage, RendersWithManWithoutWarnings)
{
    if (std::system("command -v man >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "man is not installed";
    TempDir dir;
    // MANWIDTH fixes the page's width, and --warnings makes any roff complaint show up on stderr,
    // which must stay empty.
    const std::string command = "MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l '" + ManPage() + "' >'" +
                                dir.Path("out") + "' 2>'" + dir.Path("err") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadText(dir.Path("err")), "");
    const std::string page = ReadText(dir.Path("out"));
    for (const std::string heading : {"NAME", "SYNOPSIS", "COMMANDS", "OPTIONS", "EXIT STATUS", "FILE FORMAT"})
        EXPECT_NE(page.find("\n" + heading + "\n"), std::string::npos) << heading;
}

// A usage error shows every option, each in its first spelling.
TEST(Usage, TheShortUsageShowsEveryOption)
{
    const std::string help = Cli({"--help"}).Out;
    const std::string usage = Cli({"pack", "--no-such-option"}).Err;
    // 10 is the length of "\nOptions:\n"; the lines are read up to the first blank one.
    std::istringstream lines(help.substr(help.find("\nOptions:\n") + 10));
    int seen = 0;
    for (std::string line; std::getline(lines, line) && line != "";) {
        const auto start = line.find_first_not_of(' ');
        // An option's line has its text starting at column 2 or 6; its first spelling runs up to a
        // space or a comma.
        if (start != 2 && start != 6)
            continue; // a continued help text
        const std::string option = line.substr(start, line.find_first_of(" ,", start) - start);
        // The usage must show that spelling after "[" or beside a "|".
        EXPECT_TRUE(usage.find("[" + option) != std::string::npos || usage.find(option + "|") != std::string::npos ||
                    usage.find("|" + option) != std::string::npos)
            << option << " is missing from the usage:\n" << usage;
        ++seen;
    }
    // 22 is the number of option lines the help is expected to hold.
    EXPECT_EQ(seen, 22);
}
