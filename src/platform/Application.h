// The application object's message pump. The core library never knows which
// window system runs it: a client installs a pump (the desktop program installs
// Qt's event processing), and without one ProcessMessages does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zarvo {

class TApplication {
public:
    // Handles all waiting window messages, then returns.
    void ProcessMessages();

    // Installs the pump; an empty function removes it.
    void SetMessagePump(std::function<void()> pump);

    // How often ProcessMessages has run since the last reset (for tests and
    // for clients that want to know the pump is alive).
    std::uint64_t PumpCount() const noexcept { return FPumpCount; }
    void ResetPumpCount() noexcept { FPumpCount = 0; }

    std::string Title;

private:
    std::function<void()> FPump;
    std::uint64_t FPumpCount = 0;
};

extern TApplication Application;

} // namespace zarvo
