/*
 * Builds the --help, short usage and --version texts as strings from the option and command tables
 * and the packing ladder. Label and Brief format single options, AppendWrapped and AppendIndented
 * lay text into lines, and Flag finds the letter that stands for a command. Rows keep table order,
 * so reordering a table reorders the help.
 */
#include "cli/Help.h"

#include "cli/CommandLine.h"
#include "cli/OptionTable.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zarvo::cli {

namespace {

// "-m, --mode MODE", "-1", "    --json": the option as help lists it.
std::string Label(const TOptionSpec& o)
{
    // A missing short letter becomes two spaces, so every "--" starts at the fifth character: "-m,
    // --mode MODE" and "    --json" line up.
    std::string label = o.Short ? std::string("-") + o.Short : std::string("  ");
    if (o.Long)
        label += std::string(o.Short ? ", " : "  ") + "--" + o.Long;
    if (o.Value)
        label += std::string(" ") + o.Value;
    return label;
}

// "[-m MODE]", as the short usage shows it.
std::string Brief(const TOptionSpec& o)
{
    // The short letter wins; only options without one, like --level, show their long name, as
    // "[--level N]".
    std::string text = o.Short ? std::string("-") + o.Short : std::string("--") + o.Long;
    if (o.Value)
        text += std::string(" ") + o.Value;
    return "[" + text + "]";
}

// Lines of at most 79 columns, continued under `indent`.
void AppendWrapped(std::string& out, const std::string& head, const std::vector<std::string>& words,
                   std::size_t indent)
{
    std::string line = head;
    for (const auto& w : words) {
        // A break needs text beyond the indent, so a word too long for 79 columns still goes on a
        // line rather than leaving a line of bare indent; after a break no separator is added,
        // since the fresh line ends in spaces.
        if (line.size() + 1 + w.size() > 79 && line.size() > indent) {
            out += line + "\n";
            line = std::string(indent, ' ');
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
        line += w;
    }
    out += line + "\n";
}

void AppendIndented(std::string& out, const std::string& text, std::size_t indent)
{
    std::size_t start = 0;
    // `<=` makes empty text give one indented blank line; on the last piece find returns npos and
    // substr takes the rest, so "a\nb" at indent 8 gives two lines, each led by 8 spaces.
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        out += std::string(indent, ' ') + text.substr(start, end - start) + "\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

std::string Flag(TCommand c)
{
    // The first matching option wins; cat and advise have no such option and get "", so they show
    // no bracketed flag.
    for (const auto& o : OptionTable())
        if (o.Selects == c)
            return std::string("-") + o.Short;
    return "";
}

} // namespace

std::string HelpText()
{
    std::string out = "Usage: zarvopak COMMAND [OPTIONS] [FILE...]\n"
                      "   or: zarvopak -z|-d|-t|-l [OPTIONS] [FILE...]\n"
                      "   or: zarvopak [OPTIONS] [FILE...]      (pack)\n"
                      "   or: unzarvopak [OPTIONS] [FILE...]    (unpack)\n"
                      "   or: zarvocat [OPTIONS] [FILE...]      (cat)\n"
                      "Pack and unpack text files in the .ZarvoPak format of ZarvoPaker.\n\n"
                      "Commands (or the option in brackets):\n";
    for (const auto& c : CommandTable()) {
        std::string head = std::string("  ") + c.Word + " " + c.Operands;
        const std::string flag = Flag(c.Command);
        // Pads to 22 with at least one space: "  unpack [FILE...]" is 18 long and gets 4, so
        // "(-d)" lines up with the option help.
        if (!flag.empty())
            head += std::string(22 - std::min<std::size_t>(head.size(), 21), ' ') + "(" + flag + ")";
        out += head + "\n";
        AppendIndented(out, c.Help, 8);
    }
    out += "\nOptions:\n";
    for (const auto& o : OptionTable()) {
        std::string head = "  " + Label(o);
        // A head over 20 characters, such as "      --threshold PERCENT" at 25, stands alone, and
        // its help starts on the next line after 22 spaces; shorter heads are padded to 22 by
        // resize.
        if (head.size() > 20) {
            out += head + "\n";
            head.clear();
        }
        head.resize(22, ' ');
        const std::string help = o.Help;
        const auto nl = help.find('\n');
        out += head + help.substr(0, nl) + "\n";
        if (nl != std::string::npos)
            AppendIndented(out, help.substr(nl + 1), 22);
    }
    // The steps as the parser takes them, so the help cannot drift.
    std::vector<std::string> steps;
    for (std::size_t i = 0; i < Ladder().size(); ++i) {
        const TLadderStep& step = Ladder()[i];
        // The default mark follows the mode and level of a default-constructed Options, so it
        // tracks any change to those defaults.
        const bool isDefault = step.Mode == Options{}.Mode && step.Level == Options{}.Level;
        std::string item(1, '-');
        item += std::to_string(i + 1);
        // Any mode other than Fast prints as good; a fast step at level 1 in first place reads "-1
        // fast 1,", and the last step ends with a period.
        item += step.Mode == TCompressMode::Fast ? " fast " : " good ";
        item += std::to_string(step.Level);
        item += isDefault ? " (the default)" : "";
        item += i + 1 < Ladder().size() ? "," : ".";
        steps.push_back(std::move(item));
    }
    out += "\n";
    AppendWrapped(out, "The steps, in mode and level:", steps, 0);
    out += R"(
Every FILE is an input, handled in turn: a failure is reported and the
others go on. '-' is standard input; without FILE, standard input is read
when it is not a terminal, and its result goes to standard output. An
argument that starts with '-' is an option unless it follows '--'. Short
options may be joined (-dc is -d -c), and a value may follow directly
(-T4, --threads=4). Without a command word every operand is a file to
pack, as with gzip: 'zarvopak FILE' is 'zarvopak pack FILE'; a file named
like a command goes after '--'. -1 to -9 are steps from the quickest
packing to the smallest file over both codecs (see zarvopak(1)).
Outputs of one call that would share a name are refused before any work.

An existing output is replaced only with -f, and then by a new regular
file, whatever stood there: a link's target, a FIFO or a device is never
written into. Only an output named with -o that is a device or a FIFO
(-o /dev/null) is written through. The output is written under a hidden
name beside it and renamed into place, so after a failure or an
interruption no partial output remains, and a file that appears there
meanwhile is kept unless -f was given. The output takes the input's
permission bits, times and, where permitted, owner and group. An input
is never changed or deleted; inputs of 2 GiB or more cannot be packed.

A packed file records the size of its data up front, so packing from a
pipe first copies standard input into an unnamed temporary file in $TMPDIR
(else /tmp). Unpacking reads straight through and never buffers. On a
terminal a progress bar shows on standard error for files that take
longer than a second.

Exit status: 0 success; 1 a file failed; 2 usage error; 130 after SIGINT,
143 after SIGTERM (128 + the signal's number).
See zarvopak(1) for the file format.
)";
    return out;
}

std::string UsageText()
{
    std::string out;
    bool first = true;
    for (const auto& c : CommandTable()) {
        std::vector<std::string> words;
        // Options every command takes go under "Anywhere:" instead, so each command's line holds
        // only its own options and then its operands.
        for (const auto& o : OptionTable())
            if ((o.Commands & Bit(c.Command)) && o.Commands != AnyCommand)
                words.push_back(Brief(o));
        words.emplace_back(c.Operands);
        // Later lines start with seven spaces so "zarvopak" lines up under the first.
        AppendWrapped(out, std::string(first ? "Usage: " : "       ") + "zarvopak " + c.Word, words, 16);
        first = false;
    }
    std::string flags;
    std::string words;
    std::vector<std::string> anywhere;
    for (const auto& o : OptionTable()) {
        // Selecting flags are checked first because they too are taken by every command, which
        // keeps them out of Anywhere; each Selects in the table names a listed command, so
        // FindCommand finds it here.
        if (o.Selects != TCommand::None) {
            flags += flags.empty() ? "-" : "|-";
            flags += o.Short;
            if (!words.empty())
                words += ", ";
            words += FindCommand(o.Selects)->Word;
        } else if (o.Commands == AnyCommand) {
            anywhere.push_back(Brief(o));
        }
    }
    out += "       zarvopak " + flags + " ...: the same as " + words + "\n";
    AppendWrapped(out, "Anywhere:", anywhere, 10);
    out += "Try 'zarvopak --help' for more information.\n";
    return out;
}

std::string VersionText()
{
    return std::string("zarvopak (ZarvoPaker) ") + ZARVOPAK_VERSION + "\n";
}

} // namespace zarvo::cli
