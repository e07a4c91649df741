// A one-line progress bar on standard error: percentage, bytes and speed.
// It is the view of the component's panel, so it hears of every step the
// component shows in its caption (one per 32 KB moved); it draws only once
// the operation has run for a second, and a few times a second after that.
#pragma once

#include "cli/Packer.h"
#include "platform/Panel.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace zarvo::cli {

class TProgressBar : public IPanelView {
public:
    // `total` is what the component's input count will reach (-1: unknown).
    // Without `enabled` or a terminal on standard error the bar stays away
    // and the component is made invisible, so it composes no captions.
    TProgressBar(TCliPacker& packer, std::string name, std::int64_t total, bool enabled);
    ~TProgressBar() override;
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    void CaptionChanged(const std::string&) override {}
    void VisibleChanged(bool) override {}
    void RepaintNow() override;

private:
    using Clock = std::chrono::steady_clock;

    TCliPacker& FPacker;
    std::string FName;
    std::int64_t FTotal;
    bool FAttached = false;
    bool FDrawn = false;
    Clock::time_point FStart;
    Clock::time_point FLastDraw;
};

// Standard error is a terminal and -q was not given; and when the data goes
// to standard output, that is not the same screen, where the bar would
// land in the middle of the text.
bool ProgressWanted(bool quiet, bool dataToStdout = false);

} // namespace zarvo::cli
