// The one table of zarvopak's commands and options. The parser, --help, the
// short usage and the shell completions are all made from it, so they
// cannot disagree; the manual page is checked against --help by a test.
#pragma once

#include <cstdint>
#include <span>

namespace zarvo::cli {

enum class TCommand : std::uint8_t { None, Pack, Unpack, Cat, Test, Info, Advise };

// Where an option is taken: a set of commands.
using TCommandSet = unsigned;
constexpr TCommandSet Bit(TCommand c)
{
    return 1u << static_cast<unsigned>(c);
}
inline constexpr TCommandSet AnyCommand = Bit(TCommand::Pack) | Bit(TCommand::Unpack) | Bit(TCommand::Cat) |
                                          Bit(TCommand::Test) | Bit(TCommand::Info) | Bit(TCommand::Advise);

enum class TOptionId : std::uint8_t {
    Compress, Decompress, Test, List, // stand for a command word
    Mode, Step, Level, Best, Threshold, Threads,
    Stdout, Output, Force, Keep, Each, Json, NoCheck,
    Verbose, Quiet, Help, Version,
};

struct TOptionSpec {
    TOptionId Id;
    char Short;            // '\0': none
    const char* Long;      // without "--"; nullptr: none
    const char* Value;     // the value's name in help; nullptr: a flag
    const char* Choices;   // values a shell may offer, blank-separated; nullptr: free
    TCommandSet Commands;  // the commands that take it
    TCommand Selects;      // a flag that stands for a command word, else None
    const char* Help;      // for --help; lines after the first start with '\n'
};

struct TCommandSpec {
    TCommand Command;
    const char* Word;
    const char* Operands; // as the usage shows them
    const char* Help;     // for --help
};

std::span<const TOptionSpec> OptionTable();
std::span<const TCommandSpec> CommandTable();

const TCommandSpec* FindCommand(TCommand command);

} // namespace zarvo::cli
