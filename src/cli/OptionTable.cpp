/*
 * Defines the static tables of options and commands that parsing, help and usage read, with
 * accessors that return spans over them and a lookup of a command's row. Row order matters: help
 * and usage list rows in that order, and the help's Flag takes the first option that selects a
 * command. Each option row names the commands that take it as a bit set.
 */
#include "cli/OptionTable.h"

#include <array>

namespace zarvo::cli {

namespace {

// Shorthand sets for the rows; RunsComponent covers the commands that pack or unpack data, so info
// and advise do not take --threads.
constexpr TCommandSet PackUnpack = Bit(TCommand::Pack) | Bit(TCommand::Unpack);
constexpr TCommandSet RunsComponent = PackUnpack | Bit(TCommand::Cat) | Bit(TCommand::Test);
// Shortens the Selects field of rows that stand for no command.
constexpr TCommand None = TCommand::None;

// The element type and count are deduced from the rows. Only the first four rows set Selects,
// giving -z, -d, -t and -l. The Step rows carry only the ends of the ladder, '1' and '9', as two
// help entries. A null Choices, as for PERCENT and the thread count, leaves the value free for a
// shell.
constexpr std::array Options = {
    TOptionSpec{TOptionId::Compress, 'z', "compress", nullptr, nullptr, AnyCommand, TCommand::Pack,
                "the same as the command pack"},
    TOptionSpec{TOptionId::Decompress, 'd', "decompress", nullptr, nullptr, AnyCommand, TCommand::Unpack,
                "the same as the command unpack"},
    TOptionSpec{TOptionId::Test, 't', "test", nullptr, nullptr, AnyCommand, TCommand::Test,
                "the same as the command test"},
    TOptionSpec{TOptionId::List, 'l', "list", nullptr, nullptr, AnyCommand, TCommand::Info,
                "the same as the command info"},
    TOptionSpec{TOptionId::Mode, 'm', "mode", "MODE", "good fast auto", Bit(TCommand::Pack), None,
                "good: LZH, tighter (the default); fast: LZRW1/KH;"
                "\nauto: sample the input and choose one of the two"},
    TOptionSpec{TOptionId::Step, '1', nullptr, nullptr, nullptr, Bit(TCommand::Pack), None,
                "the quickest packing (fast at level 1); -1 to -9 are one"
                "\nladder over both codecs, each step smaller and slower"},
    TOptionSpec{TOptionId::Step, '9', nullptr, nullptr, nullptr, Bit(TCommand::Pack), None,
                "the smallest file (good at level 9); the default is the"
                "\nsixth step, good at level 1; after -m a digit is a level"},
    TOptionSpec{TOptionId::Level, '\0', "level", "N", "1 2 3 4 5 6 7 8 9", Bit(TCommand::Pack), None,
                "packing effort of the chosen mode, from 1 (the default)"
                "\nto 9; any level unpacks alike"},
    TOptionSpec{TOptionId::Best, '\0', "best", nullptr, nullptr, Bit(TCommand::Pack), None,
                "the same as --level 9"},
    TOptionSpec{TOptionId::Threshold, '\0', "threshold", "PERCENT", nullptr,
                Bit(TCommand::Pack) | Bit(TCommand::Advise), None,
                "with auto and advise: choose fast when two samples"
                "\npack below PERCENT of their size (0 to 1000, default 40)"},
    TOptionSpec{TOptionId::Threads, 'T', "threads", "N", nullptr, RunsComponent, None,
                "use up to N threads (0 to 64; 0, the default, is one"
                "\nper core); the output is the same for every N"},
    TOptionSpec{TOptionId::NoCheck, '\0', "no-check", nullptr, nullptr, Bit(TCommand::Pack), None,
                "leave out the checksum that unpacking verifies: the plain"
                "\nformat, byte for byte as earlier releases wrote it"},
    TOptionSpec{TOptionId::Stdout, 'c', "stdout", nullptr, nullptr, PackUnpack, None,
                "write every result to standard output"},
    TOptionSpec{TOptionId::Output, 'o', "output", "FILE", nullptr, PackUnpack, None,
                "write the result of the one input to FILE ('-' is"
                "\nstandard output)"},
    TOptionSpec{TOptionId::Force, 'f', "force", nullptr, nullptr, PackUnpack, None,
                "replace an existing output (a file, a link, a device or"
                "\na FIFO); write packed data even to a terminal"},
    TOptionSpec{TOptionId::Keep, 'k', "keep", nullptr, nullptr, PackUnpack, None,
                "keep the input (it is always kept; for gzip habits)"},
    TOptionSpec{TOptionId::Each, 'e', "each", nullptr, nullptr, PackUnpack, None,
                "accepted for older scripts: every FILE is an input"},
    TOptionSpec{TOptionId::Json, '\0', "json", nullptr, nullptr, Bit(TCommand::Info), None,
                "info: print a JSON array, for scripts"},
    TOptionSpec{TOptionId::Verbose, 'v', "verbose", nullptr, nullptr, AnyCommand, None,
                "print a line per file with its sizes and ratio, on"
                "\nstandard error"},
    TOptionSpec{TOptionId::Quiet, 'q', "quiet", nullptr, nullptr, AnyCommand, None,
                "print no warnings, no progress bar and no OK lines"},
    TOptionSpec{TOptionId::Help, 'h', "help", nullptr, nullptr, AnyCommand, None, "print this help and exit"},
    TOptionSpec{TOptionId::Version, 'V', "version", nullptr, nullptr, AnyCommand, None,
                "print the version and exit"},
};

// The first row's usage line starts with "Usage: "; advise alone shows exactly one FILE in its
// Operands.
constexpr std::array Commands = {
    TCommandSpec{TCommand::Pack, "pack", "[FILE...]",
                 "Pack each FILE: X.txt into X.ZarvoPak, X.ext into X.ext.ZarvoPak,\n"
                 "a name X without an extension into X.ZarvoPak."},
    TCommandSpec{TCommand::Unpack, "unpack", "[FILE...]",
                 "Unpack each FILE: X.ZarvoPak into X.txt, X.ext.ZarvoPak into X.ext,\n"
                 "any other name N into N.txt."},
    TCommandSpec{TCommand::Cat, "cat", "[FILE...]", "Unpack each FILE to standard output."},
    TCommandSpec{TCommand::Test, "test", "[FILE...]", "Unpack each FILE into nothing and report whether it is sound."},
    TCommandSpec{TCommand::Info, "info", "[FILE...]",
                 "Show the codec, unpacked size, packed size and ratio of each FILE."},
    TCommandSpec{TCommand::Advise, "advise", "FILE", "Print the mode that auto would choose (fast or good) and why."},
};

} // namespace

std::span<const TOptionSpec> OptionTable()
{
    // The span views the static array, so it stays valid for the whole run and needs no copy.
    return Options;
}

std::span<const TCommandSpec> CommandTable()
{
    return Commands;
}

const TCommandSpec* FindCommand(TCommand command)
{
    // A linear search over the rows, returning a pointer into the static array; a command without
    // a row, such as TCommand::None, gives nullptr.
    for (const auto& c : Commands)
        if (c.Command == command)
            return &c;
    return nullptr;
}

} // namespace zarvo::cli
