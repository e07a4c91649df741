#include "cli/Messages.h"

#include <cstdio>

namespace zarvo::cli {

FileError TooLargeError(const std::string& file)
{
    return FileError(file, "is 2 GiB or larger, and a .ZarvoPak file records sizes below 2 GiB; "
                           "split it first (split -b 1G)");
}

std::string InputName(const std::string& arg)
{
    return arg == "-" ? "stdin" : arg;
}

std::string OutputName(const std::string& arg)
{
    return arg == "-" ? "stdout" : arg;
}

namespace {

bool Names(const std::string& message, const std::string& file)
{
    if (file.empty() || file == "-")
        return false;
    // File-mode messages put the name first ("NAME : Lzrw1 ...") or last
    // ("... : NAME", sometimes followed by the codec's tag).
    return message.starts_with(file + " : ") || message.ends_with(": " + file) ||
           message.ends_with(": " + file + " (LZH)") || message.ends_with(": " + file + " (LZRW1/KH)");
}

} // namespace

std::string ComponentMessage(const std::string& message, const std::string& input, const std::string& output)
{
    if (Names(message, input) || Names(message, output))
        return message;
    return InputName(input) + ": " + message;
}

void Report(const std::string& text)
{
    std::fprintf(stderr, "zarvopak: %s\n", text.c_str());
}

std::string Percent(std::int64_t part, std::int64_t whole)
{
    if (whole <= 0)
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", static_cast<double>(part) * 100.0 / static_cast<double>(whole));
    return buf;
}

} // namespace zarvo::cli
