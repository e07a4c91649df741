// Turns zarvopak's arguments into a command and its Options, by the table of
// OptionTable.h. Short options cluster (-dc, -T4, -ofile), long ones take
// their value after '=' or as the next argument. An argument that starts
// with '-' is an option, never a file, unless it follows "--"; "-" alone is
// standard input. The command is the first word, or one of -z, -d, -t, -l.
#pragma once

#include "cli/Commands.h"
#include "cli/OptionTable.h"

#include <string>

namespace zarvo::cli {

struct TCommandLine {
    enum class TOutcome : std::uint8_t { Run, Help, Version, Usage };
    TOutcome Outcome = TOutcome::Run;
    TCommand Command = TCommand::None;
    Options Opts;
    std::string Error; // for Usage: what was wrong, without "zarvopak: "
};

// `stdinIsTerminal`: without FILE operands, standard input is the input only
// when it is not a terminal.
TCommandLine ParseCommandLine(int argc, const char* const* argv, bool stdinIsTerminal);

// What a digit option -1 to -9 sets: -1 is fast at level 1 (the quickest),
// -9 good at level 9 (the smallest file); -2 to -8 set only the level, in
// whatever mode is chosen.
void DigitOption(int digit, TCompressMode& mode, std::int32_t& level);

} // namespace zarvo::cli
