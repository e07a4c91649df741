// The manual page documents what --help shows, and renders.
#include "cli/CliRun.h"

#include <gtest/gtest.h>

#include <set>

using namespace zarvo::test;

namespace {

std::string ManPage()
{
    return std::string(ZP_TEST_DATA) + "/../../doc/zarvopak.1";
}

// The page's source with roff's escaped hyphens made plain.
std::string ManSource()
{
    const std::string source = ReadText(ManPage());
    std::string text;
    for (std::size_t i = 0; i < source.size(); ++i)
        if (!(source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-'))
            text += source[i];
    return text;
}

// Every "-x" and "--word" that starts a word (after a blank, "[", "|", ","
// or "(").
std::set<std::string> OptionsIn(const std::string& text)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::set<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && std::string(" \t\n[|,(").find(text[i - 1]) == std::string::npos))
            continue;
        std::size_t end = i + (i + 1 < text.size() && text[i + 1] == '-' ? 2 : 1);
        if (end >= text.size() || !letter(text[end]))
            continue;
        while (end < text.size() && (letter(text[end]) || text[end] == '-'))
            ++end;
        found.insert(text.substr(i, end - i));
        i = end;
    }
    return found;
}

} // namespace

TEST(ManPage, DocumentsEveryOptionAndCommandOfTheHelp)
{
    const std::string help = Cli({"--help"}).Out;
    const std::string man = ManSource();
    ASSERT_FALSE(man.empty()) << "no manual page at " << ManPage();

    const auto helpOptions = OptionsIn(help);
    const auto manOptions = OptionsIn(man);
    EXPECT_GE(helpOptions.size(), 16u) << "the help lost its options";
    for (const auto& o : helpOptions)
        EXPECT_TRUE(manOptions.count(o)) << o << " is in --help but not in the manual page";
    for (const auto& o : manOptions)
        EXPECT_TRUE(helpOptions.count(o)) << o << " is in the manual page but not in --help";

    for (const std::string command : {"pack", "unpack", "cat", "test", "info", "advise"}) {
        EXPECT_NE(help.find("  " + command + " "), std::string::npos) << command << " missing from --help";
        EXPECT_NE(man.find(".TP\n.B " + command + "\n"), std::string::npos) << command << " has no entry";
    }
    for (const std::string status : {"0", "1", "2", "130, 143"})
        EXPECT_NE(man.find(".TP\n.B " + status + "\n"), std::string::npos) << "exit status " << status;
    for (const std::string magic : {"57 52 5A 4C", "21 48 5A 4C"})
        EXPECT_NE(man.find(magic), std::string::npos) << magic;
}

TEST(ManPage, RendersWithManWithoutWarnings)
{
    if (std::system("command -v man >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "man is not installed";
    TempDir dir;
    const std::string command = "MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l '" + ManPage() + "' >'" +
                                dir.Path("out") + "' 2>'" + dir.Path("err") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadText(dir.Path("err")), "");
    const std::string page = ReadText(dir.Path("out"));
    for (const std::string heading : {"NAME", "SYNOPSIS", "COMMANDS", "OPTIONS", "EXIT STATUS", "FILE FORMAT"})
        EXPECT_NE(page.find("\n" + heading + "\n"), std::string::npos) << heading;
}
