// Turns zarvopak's arguments into a command and its Options, by the table of
// OptionTable.h. Short options cluster (-dc, -T4, -ofile), long ones take
// their value after '=' or as the next argument. An argument that starts
// with '-' is an option, never a file, unless it follows "--"; "-" alone is
// standard input. The command is the first word, one of -z, -d, -t, -l, the
// name of a link (unzarvopak, zarvocat), or else pack.
#pragma once

#include "cli/Commands.h"
#include "cli/OptionTable.h"

#include <span>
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

// The steps -1 to -9, from the quickest packing to the smallest file, over
// both codecs: mode and level of each.
struct TLadderStep {
    TCompressMode Mode;
    std::int32_t Level;
};
std::span<const TLadderStep> Ladder();

} // namespace zarvo::cli
