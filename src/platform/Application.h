// The application object's message pump. The core library never knows which
// window system runs it: a client installs a pump (the desktop program installs
// Qt's event processing), and without one ProcessMessages does nothing.
#pragma once

#include <atomic>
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
    std::uint64_t PumpCount() const noexcept { return FPumpCount.load(std::memory_order_relaxed); }
    void ResetPumpCount() noexcept { FPumpCount.store(0, std::memory_order_relaxed); }

    std::string Title;

private:
    std::function<void()> FPump;
    // Counted atomically, so components on several threads may pump while
    // no pump is installed.
    std::atomic<std::uint64_t> FPumpCount{0};
};

extern TApplication Application;

} // namespace zarvo
