#include "cli/Interrupt.h"

#include "platform/Application.h"

#include <csignal>

namespace zarvo::cli {

namespace {

volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnSignal(int sig)
{
    // Only an assignment: nothing else is safe inside a handler.
    if (gSignal == 0)
        gSignal = sig;
}

} // namespace

void InstallInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read or write blocked on a pipe or terminal returns
    // EINTR, so the flag is seen even when no data moves.
    action.sa_flags = 0;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
    Application.SetMessagePump([] { ThrowIfInterrupted(); });
}

int PendingSignal() noexcept
{
    return gSignal;
}

void ThrowIfInterrupted()
{
    if (const int sig = gSignal)
        throw Interrupted{sig};
}

} // namespace zarvo::cli
