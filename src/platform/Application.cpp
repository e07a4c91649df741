/*
 * Counts every ProcessMessages call atomically, whether or not a pump is installed, then runs the
 * pump.
 */
#include "platform/Application.h"

namespace zarvo {

TApplication Application;

void TApplication::ProcessMessages()
{
    FPumpCount.fetch_add(1, std::memory_order_relaxed);
    if (FPump)
        FPump();
}

void TApplication::SetMessagePump(std::function<void()> pump)
{
    FPump = std::move(pump);
}

} // namespace zarvo
