#include "cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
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
                if (FOperands.empty())
                    FirstMayBeWord = !FAfterDashes;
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
    // The first operand came before "--", so it may be a command word.
    bool FirstMayBeWord = false;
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
                // The steps between -1 and -9 have no entries of their own.
                Note(*FindShort('1'), std::string("-") + c, "");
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

// The command: a word standing first, a flag that stands for one, the name
// the tool was called by (unzarvopak, zarvocat), or else pack, as gzip packs
// whatever it is given. A file named like a command goes after "--".
TCommand ChooseCommand(Parser& p, TCommand byName)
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
    // Under a link's name every operand is a file, as with gunzip.
    const TCommand word = byName == TCommand::None && p.FirstMayBeWord && !p.FOperands.empty()
                              ? CommandOfWord(p.FOperands.front())
                              : TCommand::None;
    if (word != TCommand::None)
        p.FOperands.erase(p.FOperands.begin());
    if (byFlag != TCommand::None) {
        // "zarvopak -d unpack x" reads well enough: a matching word goes.
        if (word != TCommand::None && word != byFlag) {
            if (byFlag == TCommand::Test && (word == TCommand::Pack || word == TCommand::Advise))
                throw TUsage{flag + " is --test; give the threshold as --threshold PERCENT"};
            throw TUsage{flag + " means " + WordOf(byFlag) + ", not " + WordOf(word)};
        }
        return byFlag;
    }
    if (word != TCommand::None)
        return word;
    return byName != TCommand::None ? byName : TCommand::Pack;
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

// What the options say of mode and level, each the last of its kind.
struct TPacking {
    std::optional<TCompressMode> Mode;
    std::optional<std::int32_t> Level;
    std::optional<int> Step;
};

void Apply(const TGiven& g, Options& o, TPacking& packing)
{
    switch (g.Entry->Id) {
    case TOptionId::Mode:
        packing.Mode = ModeOfWord(g);
        break;
    case TOptionId::Step:
        packing.Step = g.Shown.back() - '0';
        break;
    case TOptionId::Level:
        packing.Level = Number(g, 1, 9);
        break;
    case TOptionId::Best:
        packing.Level = 9;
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

// A step of -1 to -9 chooses mode and level together; an explicit --mode
// makes the digit a level of that mode, and --level or --best always set
// the level.
void ResolvePacking(const TPacking& packing, TCompressMode& mode, std::int32_t& level)
{
    if (packing.Step && !packing.Mode) {
        const TLadderStep& step = Ladder()[static_cast<std::size_t>(*packing.Step - 1)];
        mode = step.Mode;
        level = step.Level;
    } else if (packing.Step) {
        level = *packing.Step;
    }
    if (packing.Mode)
        mode = *packing.Mode;
    if (packing.Level)
        level = *packing.Level;
}

// The command a link to the tool stands for, as unzstd and zstdcat do.
TCommand CommandOfName(const char* argv0)
{
    const std::string name = argv0 ? std::filesystem::path(argv0).filename().string() : std::string();
    if (name == "unzarvopak")
        return TCommand::Unpack;
    if (name == "zarvocat")
        return TCommand::Cat;
    return TCommand::None;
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
    line.Command = ChooseCommand(p, CommandOfName(argc > 0 ? argv[0] : nullptr));
    Options& o = line.Opts;
    o.Threads = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    TPacking packing;
    for (const auto& g : p.Given) {
        if (!(g.Entry->Commands & Bit(line.Command)))
            throw TUsage{g.Shown + " does not go with " + WordOf(line.Command)};
        Apply(g, o, packing);
    }
    ResolvePacking(packing, o.Mode, o.Level);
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

std::span<const TLadderStep> Ladder()
{
    // Chosen from all eighteen modes and levels packing bible.txt (4 MB) on
    // one thread: every step packs smaller than the one before and takes
    // longer, in time and in instructions. The levels left out are beaten
    // by a step or fall between two; good levels 2 to 5 pack smaller than
    // good level 1 in fewer instructions, but the default stays good at
    // level 1 (step 6), whose bytes every earlier release wrote. The table
    // is in zarvopak(1) and the README (bench/levels/ladder.sh).
    static constexpr TLadderStep Steps[] = {
        {TCompressMode::Fast, 1}, {TCompressMode::Fast, 4}, {TCompressMode::Fast, 6},
        {TCompressMode::Fast, 7}, {TCompressMode::Fast, 9}, {TCompressMode::Good, 1},
        {TCompressMode::Good, 6}, {TCompressMode::Good, 7}, {TCompressMode::Good, 9},
    };
    return Steps;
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
