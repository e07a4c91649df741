// SIGINT, SIGTERM and SIGHUP end the tool cleanly: the handler only records
// the signal; the component's message pump (after every 32 KB moved) and our
// own blocked reads and writes notice it and throw Interrupted, so every
// half-written output file is removed on the way out by whoever created it.
#pragma once

namespace zarvo::cli {

struct Interrupted {
    int Signal;
};

// Installs the handlers (a signal that was ignored when we started stays
// ignored, as nohup expects) and the message pump that checks the flag.
void InstallInterruptHandlers();

// The signal that arrived, or 0.
int PendingSignal() noexcept;

// Throws Interrupted when a signal arrived.
void ThrowIfInterrupted();

} // namespace zarvo::cli
