/*
 * Draws a one-line progress bar on standard error for a TCliPacker run. The constructor makes the
 * bar the packer's view and the destructor detaches it. In between, each RepaintNow call is
 * throttled by time, then reads BytesIn, builds the line with Bytes and fits it to TerminalWidth.
 * The line is written with Put, starting with "\r" so each draw overwrites the last.
 */
#include "cli/Progress.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zarvo::cli {

namespace {

constexpr auto FirstDraw = std::chrono::seconds(1);
constexpr auto Redraw = std::chrono::milliseconds(200);

// Divides by 1024 until below 1024 or at GiB: 900 gives "900 B", 1536 gives "1.5 KiB".
std::string Bytes(double n)
{
    static const char* const units[] = {"B", "KiB", "MiB", "GiB"};
    int u = 0;
    while (n >= 1024.0 && u < 3) {
        n /= 1024.0;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", n, units[u]);
    return buf;
}

int TerminalWidth()
{
    struct winsize ws {};
    // A failed query or a width of 20 or fewer falls back to 80 columns.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20)
        return ws.ws_col;
    return 80;
}

void Put(const std::string& text)
{
    // Straight to the descriptor: the bar must appear now, between the
    // component's blocks, whatever stdio buffers.
    for (std::size_t done = 0; done < text.size();) {
        // write may take only part of the text, so loop; an error or zero return gives up
        // silently.
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

bool ProgressWanted(bool quiet, bool dataToStdout)
{
    if (quiet || ::isatty(STDERR_FILENO) != 1)
        return false;
    // With data on standard output, the bar is shown only if standard output is not a terminal.
    return !dataToStdout || ::isatty(STDOUT_FILENO) != 1;
}

TProgressBar::TProgressBar(TCliPacker& packer, std::string name, std::int64_t total, bool enabled)
    : FPacker(packer), FName(std::move(name)), FTotal(total), FStart(Clock::now()), FLastDraw(FStart)
{
    if (!enabled) {
        FPacker.SetVisible(false);
        return;
    }
    FPacker.SetVisible(true);
    FPacker.SetView(this);
    FAttached = true;
}

TProgressBar::~TProgressBar()
{
    if (FAttached)
        FPacker.SetView(nullptr);
    // Erases the drawn line so later output starts on a clean row.
    if (FDrawn)
        Put("\r\033[K");
}

void TProgressBar::RepaintNow()
{
    const auto now = Clock::now();
    // The first-draw wait also guarantees seconds is at least one below, so speed never divides by
    // zero.
    if (now - FStart < FirstDraw || (FDrawn && now - FLastDraw < Redraw))
        return;
    FLastDraw = now;
    FDrawn = true;

    const std::int64_t done = FPacker.BytesIn();
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    const std::string speed = Bytes(static_cast<double>(done) / seconds) + "/s";

    std::string line;
    if (FTotal > 0) {
        // For example, done 512 and total 2048 give 25% and 5 of 20 marks; both are clamped when
        // input passes total.
        const int percent = static_cast<int>(done * 100 / FTotal);
        const int filled = static_cast<int>(done * 20 / FTotal);
        char head[16];
        std::snprintf(head, sizeof head, "%3d%% [", percent > 100 ? 100 : percent);
        line = head + std::string(filled > 20 ? 20 : filled, '#') + std::string(filled >= 20 ? 0 : 20 - filled, ' ') +
               "] " + Bytes(static_cast<double>(done)) + " / " + Bytes(static_cast<double>(FTotal)) + "  " + speed;
    } else {
        line = Bytes(static_cast<double>(done)) + "  " + speed;
    }

    // The name gives way first when the terminal is narrow.
    const int room = TerminalWidth() - 1 - static_cast<int>(line.size()) - 2;
    // Room leaves one column spare and two for the gap: a width of 80 and a 50-character line
    // leave 27.
    std::string name = FName;
    if (room < 4)
        name.clear();
    else if (static_cast<int>(name.size()) > room)
        name = std::string("...").append(name, name.size() - static_cast<std::size_t>(room - 3));
    std::string text = "\r";
    if (!name.empty())
        text.append(name).append("  ");
    text.append(line).append("\033[K");
    Put(text);
}

} // namespace zarvo::cli
