#include "platform/Application.h"

namespace zarvo {

TApplication Application;

void TApplication::ProcessMessages()
{
    ++FPumpCount;
    if (FPump)
        FPump();
}

void TApplication::SetMessagePump(std::function<void()> pump)
{
    FPump = std::move(pump);
}

} // namespace zarvo
