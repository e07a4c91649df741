// Streams over file descriptors, for the component's stream mode: standard
// input and output, pipes, and files the tool opened itself.
#pragma once

#include "platform/Streams.h"

#include <cstdint>
#include <string>
#include <utility>

namespace zarvo::cli {

// Closes its descriptor when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : FFd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : FFd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int Get() const noexcept { return FFd; }
    int Release() noexcept;

private:
    int FFd = -1;
};

// A stream over a descriptor it does not own.
//
// Read fills the whole count unless the input ends: the component takes a
// short read for the end of its input, and a pipe hands out what it has.
// On a regular file the stream begins where the descriptor stood, so
// `(skip; zarvopak pack - -) < file` packs the rest; Size and Seek count from
// there. Other descriptors cannot seek: Seek answers only (0, soCurrent),
// from the bytes moved, which is all the component asks of them while it
// unpacks or writes. A signal interrupts a blocked transfer (Interrupted).
// A failed transfer is noted (NoteFileFailure) under `name`, so that the
// message names the file and the system's reason.
class TFdStream : public TStream {
public:
    explicit TFdStream(int fd, std::string name = std::string());

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;

    bool Seekable() const noexcept { return FSeekable; }
    std::int64_t Moved() const noexcept { return FMoved; }

private:
    int FFd;
    std::string FName;
    bool FSeekable = false;
    std::int64_t FBase = 0;
    std::int64_t FMoved = 0;
};

// Writes through a device or a FIFO that is opened only when the first byte
// goes out (or at Finish, for empty data): by then the input has opened and
// its first block has been read, so a bad input never leaves the tool
// blocked on a FIFO that no reader opens. The wait for a reader ends with a
// signal (Interrupted).
class TThroughStream : public TStream {
public:
    explicit TThroughStream(std::string path) : FPath(std::move(path)) {}
    ~TThroughStream() override;
    TThroughStream(const TThroughStream&) = delete;
    TThroughStream& operator=(const TThroughStream&) = delete;

    std::int32_t Read(void*, std::int32_t) override { return -1; }
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return FMoved; }
    // Opens it if nothing was written, then closes it; false on failure.
    bool Finish();

private:
    bool Open();

    std::string FPath;
    int FFd = -1;
    std::int64_t FMoved = 0;
};

// Swallows what is written; `test` unpacks into it.
class TNullStream : public TStream {
public:
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void*, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return FMoved; }

private:
    std::int64_t FMoved = 0;
};

// Copies everything `fd` delivers into an anonymous temporary file in
// $TMPDIR (else /tmp) and returns it positioned at its start. The file has
// no name from the start, so nothing is left behind however the tool ends.
// Refuses input of more than `limit` bytes, naming `display` in the message.
UniqueFd BufferToTempFile(int fd, const std::string& display, std::int64_t limit);

} // namespace zarvo::cli
