/*
 * Adapts POSIX file descriptors to the stream interface the commands use. UniqueFd owns one
 * descriptor and closes it. TFdStream moves bytes through a given descriptor, counting them, and
 * gives positions relative to where a regular file stood when it was wrapped. TThroughStream opens
 * a non-regular path, or one of the process's own descriptors, at its first write or at Finish,
 * writes through a TFdStream, and closes in Finish. TNullStream only counts what it receives.
 * BufferToTempFile copies an input into an unlinked temporary file that can be seeked, and EINTR
 * anywhere leads to ThrowIfInterrupted, which may end the run.
 */
#include "cli/FdStream.h"

#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "platform/Files.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarvo::cli {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // The self-assignment guard keeps the descriptor from being closed and then adopted.
    if (this != &other) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (FFd >= 0)
        ::close(FFd);
}

// After this call the caller owns the descriptor and must close it.
int UniqueFd::Release() noexcept
{
    const int fd = FFd;
    FFd = -1;
    return fd;
}

// The stream is seekable only for a regular file whose offset can be read. FBase keeps that
// offset, so if standard input is a file already read to byte 100, Seek(0, soBeginning) lands on
// byte 100 and reports 0.
TFdStream::TFdStream(int fd, std::string name) : FFd(fd), FName(std::move(name))
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        if (here >= 0) {
            FSeekable = true;
            FBase = here;
        }
    }
}

namespace {

// read(2) or write(2), by `step(done)`, until `count` bytes have moved, the
// end comes (a step that moves nothing), or an error, which is noted under
// `name`. A signal asking the program to stop ends it; other signals retry.
template <typename Step>
std::int32_t Whole(std::int32_t count, const std::string& name, Step step)
{
    // A negative count fails before any system call.
    if (count < 0)
        return -1;
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR) {
                ThrowIfInterrupted();
                continue;
            }
            NoteFileFailure(name, errno);
            // If some bytes already moved, their count is returned instead of -1; the failure has
            // been noted in either case.
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

} // namespace

std::int32_t TFdStream::Read(void* buffer, std::int32_t count)
{
    auto* p = static_cast<char*>(buffer);
    const std::int32_t done = Whole(count, FName, [&](std::int32_t at) {
        return ::read(FFd, p + at, static_cast<std::size_t>(count - at));
    });
    // FMoved counts every byte moved, and Seek reports it when the descriptor is not seekable; a
    // failed call adds nothing.
    FMoved += std::max(done, 0);
    return done;
}

std::int32_t TFdStream::Write(const void* buffer, std::int32_t count)
{
    const auto* p = static_cast<const char*>(buffer);
    const std::int32_t done = Whole(count, FName, [&](std::int32_t at) {
        return ::write(FFd, p + at, static_cast<std::size_t>(count - at));
    });
    FMoved += std::max(done, 0);
    return done;
}

std::int64_t TFdStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    // An unseekable stream can only answer "where am I": after 4096 bytes written to a pipe,
    // Seek(0, soCurrent) gives 4096.
    if (!FSeekable) {
        if (offset == 0 && origin == TSeekOrigin::soCurrent)
            return FMoved;
        return -1;
    }
    off_t pos = -1;
    switch (origin) {
    case TSeekOrigin::soBeginning:
        pos = ::lseek(FFd, FBase + offset, SEEK_SET);
        break;
    case TSeekOrigin::soCurrent:
        pos = ::lseek(FFd, offset, SEEK_CUR);
        break;
    case TSeekOrigin::soEnd:
        pos = ::lseek(FFd, offset, SEEK_END);
        break;
    }
    return pos < 0 ? -1 : pos - FBase;
}

std::int64_t TFdStream::Size()
{
    struct stat st {};
    if (!FSeekable || ::fstat(FFd, &st) != 0)
        return -1;
    // A file that has shrunk below FBase reports size 0 rather than a negative one.
    return st.st_size > FBase ? st.st_size - FBase : 0;
}

namespace {

// 1 for /dev/stdout, N for /dev/fd/N or /proc/self/fd/N; -1 for any other name.
int OwnDescriptor(const std::string& path)
{
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size())
            continue;
        const std::string digits = path.substr(prefix.size());
        // At most six digits are accepted, so stoi cannot overflow; an empty suffix was skipped
        // above.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
            return -1;
        return std::stoi(digits);
    }
    return -1;
}

} // namespace

bool TThroughStream::Open()
{
    if (FFd >= 0)
        return true;
    // A name of one of our own descriptors is that descriptor, shared as the
    // shell shares it, whatever file it holds.
    int fd = -1;
    const int own = OwnDescriptor(FPath);
    if (own >= 0) {
        // The duplicate lands on descriptor 3 or above, so it never takes standard input, output
        // or error, and closing it leaves the original open.
        fd = ::fcntl(own, F_DUPFD_CLOEXEC, 3);
    } else {
        // There is no O_CREAT, so a path that does not exist fails instead of being created.
        while ((fd = ::open(FPath.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR)
            ThrowIfInterrupted();
    }
    if (fd < 0) {
        NoteFileFailure(FPath, errno);
        return false;
    }
    struct stat st {};
    if (own < 0 && (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        // A regular file took its place meanwhile: that one is not written through.
        ::close(fd);
        NoteFileFailure(FPath, EEXIST);
        return false;
    }
    FFd = fd;
    return true;
}

std::int32_t TThroughStream::Write(const void* buffer, std::int32_t count)
{
    // The path is opened at the first write; a stream never written is opened by Finish.
    if (!Open())
        return -1;
    TFdStream out(FFd, FPath);
    const std::int32_t done = out.Write(buffer, count);
    FMoved += std::max(done, 0);
    return done;
}

std::int64_t TThroughStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    if (offset == 0 && origin == TSeekOrigin::soCurrent)
        return FMoved;
    return -1;
}

bool TThroughStream::Finish()
{
    // Opening here even when nothing was written lets an empty output still reach its target, and
    // a failing close is reported.
    if (!Open())
        return false;
    const bool ok = ::close(FFd) == 0;
    if (!ok)
        NoteFileFailure(FPath, errno);
    FFd = -1;
    return ok;
}

TThroughStream::~TThroughStream()
{
    if (FFd >= 0)
        ::close(FFd);
}

std::int32_t TNullStream::Write(const void*, std::int32_t count)
{
    if (count < 0)
        return -1;
    FMoved += count;
    return count;
}

std::int64_t TNullStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    // Offset 0 from the current position or from the end gives the count, since a discarding sink
    // ends where it stands.
    if (offset == 0 && origin != TSeekOrigin::soBeginning)
        return FMoved;
    return -1;
}

namespace {

std::string TempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return dir && *dir ? dir : "/tmp";
}

} // namespace

UniqueFd BufferToTempFile(int fd, const std::string& display, std::int64_t limit)
{
    const std::string folder = TempFolder();
    std::string pattern = folder + "/zarvopak-XXXXXX";
    // mkostemp fills in the XXXXXX, and the name is unlinked at once so the file vanishes when its
    // descriptor closes.
    UniqueFd temp(::mkostemp(pattern.data(), O_CLOEXEC));
    if (temp.Get() < 0)
        throw FileError(display, "cannot create a temporary file in " + folder + " (" + std::strerror(errno) +
                                     "); set TMPDIR to a writable folder");
    ::unlink(pattern.c_str());

    std::vector<char> chunk(1 << 16);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) {
                ThrowIfInterrupted();
                continue;
            }
            throw FileError(display, std::string("cannot read it (") + std::strerror(errno) + ")");
        }
        if (n == 0)
            break;
        // The interruption check runs once per 64 KiB chunk, so a long copy from a pipe can still
        // stop.
        ThrowIfInterrupted();
        total += n;
        // The chunk that crosses the limit is never written: with a limit of 100000, the second
        // 65536-byte chunk brings the total to 131072 and throws.
        if (total > limit)
            throw TooLargeError(display);
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(temp.Get(), chunk.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) {
                    ThrowIfInterrupted();
                    continue;
                }
                throw FileError(display, "cannot buffer it in " + folder + " (" + std::strerror(errno) +
                                             "); free some space there or set TMPDIR to another folder");
            }
            done += w;
        }
    }
    // The copy is rewound so the reader starts at its first byte.
    if (::lseek(temp.Get(), 0, SEEK_SET) != 0)
        throw FileError(display, std::string("cannot read back its temporary copy (") + std::strerror(errno) + ")");
    return temp;
}

} // namespace zarvo::cli
