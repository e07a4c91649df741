// What the tool says on standard error. Messages of the component keep their
// exact text; the tool's own name the file and say what to do.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zarvo::cli {

// The largest input the format records: the size field is signed 32-bit.
inline constexpr std::int64_t MaxInputSize = 0x7FFFFFFF;

// A failure of the tool's own about one file; what() reads "FILE: what".
class FileError : public std::runtime_error {
public:
    FileError(const std::string& file, const std::string& what) : std::runtime_error(file + ": " + what) {}
};

FileError TooLargeError(const std::string& file);
// What unpack, cat, test and info all say of an input of 0 bytes.
FileError EmptyInputError(const std::string& file);

// How a file argument appears in messages: "-" is stdin (or stdout).
std::string InputName(const std::string& arg);
std::string OutputName(const std::string& arg);

// A message of the component, kept exact, after the name of the file it
// concerns (unless it begins with that name) and followed by the system's
// reason, both taken from the last
// failed file operation (LastFileFailure); with none, the failure concerns
// the content of `input`.
std::string ComponentFailure(const std::string& message, const std::string& input);

// " (REASON)" for an errno, "" for 0.
std::string Reason(int error);

// "zarvopak: TEXT" on standard error.
void Report(const std::string& text);

// Standard output was written through stdio: makes sure it all got out
// (a full disk, /dev/full); `status`, or 1 after reporting a failure.
int FinishStdout(int status);

// Percentage of `part` in `whole` with one decimal, "-" when whole is 0.
std::string Percent(std::int64_t part, std::int64_t whole);

} // namespace zarvo::cli
