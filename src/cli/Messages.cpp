/*
 * Formats the tool's error messages and percentages and writes them to standard error, taking the
 * file name and system reason from the last failed file operation when the component reports a
 * failure.
 */
#include "cli/Messages.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zarvo::cli {

FileError EmptyInputError(const std::string& file)
{
    return FileError(file, "is empty, and a .ZarvoPak file holds at least its header of 8 bytes");
}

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

std::string Reason(int error)
{
    return error ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

std::string ComponentFailure(const std::string& message, const std::string& input)
{
    const TFileFailure failure = LastFileFailure();
    // An empty failure name means the fault lies in the input's content, so the input's display
    // name is used; a message already starting "a.txt : " gets only the reason appended.
    const std::string file = failure.Name.empty() ? InputName(input) : failure.Name;
    // Some of the component's messages begin with the file's name already.
    if (message.starts_with(file + " : "))
        return message + Reason(failure.Error);
    return file + ": " + message + Reason(failure.Error);
}

void Report(const std::string& text)
{
    std::fprintf(stderr, "zarvopak: %s\n", text.c_str());
}

int FinishStdout(int status)
{
    // fflush pushes out what is buffered, and ferror also catches errors from earlier writes.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report("stdout: write error" + Reason(errno));
        return 1;
    }
    return status;
}

std::string Percent(std::int64_t part, std::int64_t whole)
{
    // Guards the division: a whole of 0 gives "-"; a part of 25 in a whole of 200 gives "12.5%".
    if (whole <= 0)
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", static_cast<double>(part) * 100.0 / static_cast<double>(whole));
    return buf;
}

} // namespace zarvo::cli
