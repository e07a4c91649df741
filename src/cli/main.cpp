// zarvopak: the command-line packer, a thin client of the component Tlzrw1.
// It turns arguments into component runs and the component's exceptions into
// messages and exit statuses: 0 success, 1 a file failed, 2 usage error,
// 128 + N after signal N.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace zarvo;
using namespace zarvo::cli;

namespace {

constexpr int ExitUsage = 2;

int Run(TCommand command, const Options& o)
{
    switch (command) {
    case TCommand::Pack:
        return Pack(o);
    case TCommand::Unpack:
        return Unpack(o);
    case TCommand::Cat:
        return Cat(o);
    case TCommand::Test:
        return Test(o);
    case TCommand::Info:
        return Info(o);
    default:
        return Advise(o);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const TCommandLine line = ParseCommandLine(argc, argv, ::isatty(STDIN_FILENO) == 1);
    switch (line.Outcome) {
    case TCommandLine::TOutcome::Help:
        std::fputs(HelpText().c_str(), stdout);
        return FinishStdout(0);
    case TCommandLine::TOutcome::Version:
        std::fputs(VersionText().c_str(), stdout);
        return FinishStdout(0);
    case TCommandLine::TOutcome::Usage:
        std::fprintf(stderr, "zarvopak: %s\n%s", line.Error.c_str(), UsageText().c_str());
        return ExitUsage;
    case TCommandLine::TOutcome::Run:
        break;
    }

    InstallInterruptHandlers();
    try {
        const int status = Run(line.Command, line.Opts);
        // A signal that came after the last file was done still ends the run
        // as an interruption.
        if (const int sig = PendingSignal())
            return 128 + sig;
        return status;
    } catch (const Interrupted& i) {
        return 128 + i.Signal;
    }
}
