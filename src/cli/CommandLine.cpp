#include "cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <thread>
#include <utility>
#include <vector>

namespace zarvo::cli {

namespace {

struct TUsage {
    std::string What;
};

// One option as it stood on the command line, with its value.
struct TGiven {
    const TOptionSpec* Entry;
    std::string Shown; // "-m" or "--mode", for messages
    std::string Value;
};

const TOptionSpec* FindShort(char c)
{
    for (const auto& o : OptionTable())
        if (o.Short == c)
            return &o;
    return nullptr;
}

const TOptionSpec* FindLong(const std::string& name)
{
    for (const auto& o : OptionTable())
        if (o.Long && name == o.Long)
            return &o;
    return nullptr;
}

const char* WordOf(TCommand c)
{
    const TCommandSpec* entry = FindCommand(c);
    return entry ? entry->Word : "";
}

TCommand CommandOfWord(const std::string& word)
{
    for (const auto& c : CommandTable())
        if (word == c.Word)
            return c.Command;
    return TCommand::None;
}

// A whole number from `low` to `high`: digits only, no sign, no blanks.
std::int32_t Number(const TGiven& g, std::int32_t low, std::int32_t high)
{
    std::int32_t value = 0;
    const char* first = g.Value.data();
    const char* last = first + g.Value.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    const bool digitsOnly = !g.Value.empty() && std::all_of(g.Value.begin(), g.Value.end(), [](unsigned char ch) {
        return std::isdigit(ch) != 0;
    });
    if (!digitsOnly || ec != std::errc() || end != last || value < low || value > high)
        throw TUsage{g.Shown + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not '" + g.Value + "'"};
    return value;
}

class Parser {
public:
    Parser(int argc, const char* const* argv) : FArgs(argv + 1, argv + std::max(argc, 1)) {}

    // Options and operands, in order; help and version are noted.
    void Scan()
    {
        for (std::size_t i = 0; i < FArgs.size(); ++i) {
            const std::string& arg = FArgs[i];
            if (FAfterDashes || arg == "-" || arg.empty() || arg[0] != '-') {
                FOperands.push_back(arg);
            } else if (arg == "--") {
                FAfterDashes = true;
            } else if (arg.starts_with("--")) {
                LongOption(arg, i);
            } else {
                ShortCluster(arg, i);
            }
        }
    }

    std::vector<TGiven> Given;
    std::vector<std::string> FOperands;
    bool WantsHelp = false;
    bool WantsVersion = false;

private:
    std::string NextValue(std::size_t& i, const std::string& shown)
    {
        if (i + 1 >= FArgs.size())
            throw TUsage{shown + " needs a value"};
        return FArgs[++i];
    }

    void Note(const TOptionSpec& entry, std::string shown, std::string value)
    {
        if (entry.Id == TOptionId::Help)
            WantsHelp = true;
        if (entry.Id == TOptionId::Version)
            WantsVersion = true;
        Given.push_back({&entry, std::move(shown), std::move(value)});
    }

    void LongOption(const std::string& arg, std::size_t& i)
    {
        const auto eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const TOptionSpec* entry = FindLong(name);
        if (!entry)
            throw TUsage{"unknown option '--" + name + "'"};
        const std::string shown = "--" + name;
        if (!entry->Value) {
            if (eq != std::string::npos)
                throw TUsage{shown + " takes no value"};
            Note(*entry, shown, "");
        } else {
            Note(*entry, shown, eq != std::string::npos ? arg.substr(eq + 1) : NextValue(i, shown));
        }
    }

    void ShortCluster(const std::string& arg, std::size_t& i)
    {
        for (std::size_t j = 1; j < arg.size(); ++j) {
            const char c = arg[j];
            const TOptionSpec* entry = FindShort(c);
            if (!entry && c >= '2' && c <= '8') {
                // A middle digit is a level in the mode otherwise chosen.
                Note(*FindLong("level"), std::string("-") + c, std::string(1, c));
                continue;
            }
            if (!entry)
                throw TUsage{std::string("unknown option '-") + c + "'"};
            const std::string shown = std::string("-") + c;
            if (!entry->Value) {
                Note(*entry, shown, "");
                continue;
            }
            Note(*entry, shown, j + 1 < arg.size() ? arg.substr(j + 1) : NextValue(i, shown));
            return;
        }
    }

    std::vector<std::string> FArgs;
    bool FAfterDashes = false;
};

// The command: the first operand, or a flag that stands for one.
TCommand ChooseCommand(Parser& p)
{
    TCommand byFlag = TCommand::None;
    std::string flag;
    for (const auto& g : p.Given) {
        if (g.Entry->Selects == TCommand::None)
            continue;
        if (byFlag != TCommand::None && byFlag != g.Entry->Selects)
            throw TUsage{flag + " and " + g.Shown + " exclude each other"};
        byFlag = g.Entry->Selects;
        flag = g.Shown;
    }
    if (byFlag != TCommand::None) {
        // "zarvopak -d unpack x" reads well enough: a matching word goes.
        if (!p.FOperands.empty() && CommandOfWord(p.FOperands.front()) != TCommand::None) {
            const TCommand word = CommandOfWord(p.FOperands.front());
            if (word != byFlag) {
                if (byFlag == TCommand::Test && (word == TCommand::Pack || word == TCommand::Advise))
                    throw TUsage{flag + " is --test; give the threshold as --threshold PERCENT"};
                throw TUsage{flag + " means " + WordOf(byFlag) + ", not " + WordOf(word)};
            }
            p.FOperands.erase(p.FOperands.begin());
        }
        return byFlag;
    }
    // "zarvopak -9 notes.txt" packs, as gzip -9 does: a level only goes
    // with packing.
    const bool levelGiven = std::any_of(p.Given.begin(), p.Given.end(), [](const TGiven& g) {
        const TOptionId id = g.Entry->Id;
        return id == TOptionId::Fast || id == TOptionId::Good || id == TOptionId::Level || id == TOptionId::Best;
    });
    if (levelGiven && (p.FOperands.empty() || CommandOfWord(p.FOperands.front()) == TCommand::None))
        return TCommand::Pack;
    if (p.FOperands.empty())
        throw TUsage{"no command given"};
    const TCommand word = CommandOfWord(p.FOperands.front());
    if (word == TCommand::None)
        throw TUsage{"unknown command '" + p.FOperands.front() + "'"};
    p.FOperands.erase(p.FOperands.begin());
    return word;
}

TCompressMode ModeOfWord(const TGiven& g)
{
    std::string text = g.Value;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "good")
        return TCompressMode::Good;
    if (text == "fast")
        return TCompressMode::Fast;
    if (text == "auto")
        return TCompressMode::Auto;
    throw TUsage{g.Shown + " takes good, fast or auto, not '" + g.Value + "'"};
}

void Apply(const TGiven& g, Options& o)
{
    switch (g.Entry->Id) {
    case TOptionId::Mode:
        o.Mode = ModeOfWord(g);
        break;
    case TOptionId::Fast:
    case TOptionId::Good:
        DigitOption(g.Entry->Short - '0', o.Mode, o.Level);
        break;
    case TOptionId::Level:
        o.Level = Number(g, 1, 9);
        break;
    case TOptionId::Best:
        o.Level = 9;
        break;
    case TOptionId::Threshold:
        o.Threshold = Number(g, 0, 1000);
        break;
    case TOptionId::Threads: {
        const std::int32_t n = Number(g, 0, 64);
        o.Threads = n > 0 ? n : static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
        break;
    }
    case TOptionId::Output:
        if (g.Value.empty())
            throw TUsage{g.Shown + " needs a file name"};
        if (g.Value != "-" && g.Value[0] == '-')
            throw TUsage{g.Shown + " " + g.Value + ": a name that starts with '-' is taken for an option; write ./" +
                         g.Value};
        o.Output = g.Value;
        break;
    case TOptionId::Stdout:
        o.ToStdout = true;
        break;
    case TOptionId::Force:
        o.Force = true;
        break;
    case TOptionId::Json:
        o.Json = true;
        break;
    case TOptionId::NoCheck:
        o.Checksum = false;
        break;
    case TOptionId::Verbose:
        o.Verbose = true;
        break;
    case TOptionId::Quiet:
        o.Quiet = true;
        break;
    default: // the command flags, -k and -e change nothing here
        break;
    }
}

TCommandLine Parse(int argc, const char* const* argv, bool stdinIsTerminal)
{
    TCommandLine line;
    Parser p(argc, argv);
    p.Scan();
    if (p.WantsHelp) {
        line.Outcome = TCommandLine::TOutcome::Help;
        return line;
    }
    if (p.WantsVersion) {
        line.Outcome = TCommandLine::TOutcome::Version;
        return line;
    }
    line.Command = ChooseCommand(p);
    Options& o = line.Opts;
    o.Threads = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    for (const auto& g : p.Given) {
        if (!(g.Entry->Commands & Bit(line.Command)))
            throw TUsage{g.Shown + " does not go with " + WordOf(line.Command)};
        Apply(g, o);
    }
    o.Files = std::move(p.FOperands);

    if (o.Verbose && o.Quiet)
        throw TUsage{"-v and -q exclude each other"};
    if (o.ToStdout && o.Output)
        throw TUsage{"-c and -o exclude each other"};
    if (o.Files.empty()) {
        if (stdinIsTerminal)
            throw TUsage{std::string("no FILE given, and standard input is a terminal; ") +
                         "name a FILE or pipe data in"};
        o.Files.push_back("-");
    }
    if (o.Output && o.Files.size() > 1)
        throw TUsage{"-o names the output of one input; " + std::to_string(o.Files.size()) +
                     " were given (without -o each gets its own name)"};
    if (line.Command == TCommand::Advise && o.Files.size() > 1)
        throw TUsage{"advise takes one FILE"};
    return line;
}

} // namespace

void DigitOption(int digit, TCompressMode& mode, std::int32_t& level)
{
    if (digit == 1)
        mode = TCompressMode::Fast;
    else if (digit == 9)
        mode = TCompressMode::Good;
    level = digit;
}

TCommandLine ParseCommandLine(int argc, const char* const* argv, bool stdinIsTerminal)
{
    try {
        return Parse(argc, argv, stdinIsTerminal);
    } catch (const TUsage& u) {
        TCommandLine line;
        line.Outcome = TCommandLine::TOutcome::Usage;
        line.Error = u.What;
        return line;
    }
}

} // namespace zarvo::cli
