/*
 * Wraps POSIX descriptors as handles kept above 2 and keeps a process-wide registry, under one
 * mutex, of what each handle names; FileOpen's handles also record device, inode and the stat
 * taken at open, so FileCreate and FileCreateBeside fail with EBUSY on a file being read, whatever
 * name reaches it, and FileTakeMetadata sees times from before any read. An output runs
 * FileCreateBeside, then its writes, optionally FileTakeMetadata, then FileCommit, which renames
 * the hidden file onto the target as TExisting allows or removes it on failure. Failing calls
 * store the name and errno in one shared last-failure slot that callers read to word their
 * messages.
 */
#include "platform/Files.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zarvo {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// Files held open for reading by FileOpen, by identity, with their handles.
struct HeldFiles {
    std::mutex lock;
    std::map<THandle, FileId> byHandle;
    std::map<THandle, std::string> names; // every handle opened here, for failure reports
    std::map<THandle, struct stat> opened; // FileOpen's view, before any read moved the access time

    // A linear scan over FileOpen's handles; a file opened twice stays held until both handles are
    // closed.
    bool Holds(const FileId& id)
    {
        for (const auto& [h, held] : byHandle)
            if (held == id)
                return true;
        return false;
    }
};

HeldFiles& Held()
{
    static HeldFiles held;
    return held;
}

// stat follows links, so any link to a held file is caught; a name that does not exist is not
// held.
bool IsHeld(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return false;
    auto& held = Held();
    std::lock_guard guard(held.lock);
    return held.Holds({st.st_dev, st.st_ino});
}

// Handle 0 means "none" to the callers, so never hand out descriptors 0..2.
THandle AboveStandard(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    // With standard input closed, open returns 0; this moves it to the lowest free descriptor from
    // 3, close-on-exec, or yields -1, which callers treat as a failed open.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

mode_t CurrentUmask()
{
    // The umask can only be read by setting it, so it is set to 0 and restored; the first result
    // is kept.
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

std::string DirectoryOf(const std::string& path)
{
    // Keeps the slash: "a/b/c" gives "a/b/", a bare "c" gives "".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The last failure, for messages; an operation may move its data on more
// than one thread.
struct LastFailure {
    std::mutex lock;
    TFileFailure failure;
};

LastFailure& Failure()
{
    static LastFailure last;
    return last;
}

// Records errno for `name` and returns `result`, so a failing path reads
// `return Failed(name, -1);`.
template <class T> T Failed(const std::string& name, T result, int error = errno)
{
    // The default argument takes errno before NoteFileFailure can change it, and errno is restored
    // for callers that print strerror(errno).
    NoteFileFailure(name, error);
    errno = error;
    return result;
}

void Remember(THandle fd, const std::string& name)
{
    auto& held = Held();
    std::lock_guard guard(held.lock);
    // Only the name is stored, not the identity: outputs are not held, but failures on them can
    // name the file.
    held.names[fd] = name;
}

std::string NameOf(THandle fd)
{
    auto& held = Held();
    std::lock_guard guard(held.lock);
    const auto it = held.names.find(fd);
    return it == held.names.end() ? std::string() : it->second;
}

} // namespace

TFileFailure LastFileFailure()
{
    auto& last = Failure();
    std::lock_guard guard(last.lock);
    return last.failure;
}

void ClearFileFailure() noexcept
{
    auto& last = Failure();
    std::lock_guard guard(last.lock);
    last.failure.Name.clear();
    last.failure.Error = 0;
}

void NoteFileFailure(const std::string& name, int error)
{
    if (error == 0)
        return;
    auto& last = Failure();
    std::lock_guard guard(last.lock);
    last.failure.Name = name;
    last.failure.Error = error;
}

THandle FileOpen(const std::string& name)
{
    const THandle fd = AboveStandard(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd < 0)
        return Failed(name, -1);
    struct stat st {};
    // fstat identifies the file actually opened; Linux lets O_RDONLY open a folder, so one is
    // refused here with EISDIR.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // After a failed fstat st is still zeroed, so errno is taken, before close can change it.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return Failed(name, -1, err);
    }
    auto& held = Held();
    std::lock_guard guard(held.lock);
    held.byHandle[fd] = {st.st_dev, st.st_ino};
    held.names[fd] = name;
    held.opened[fd] = st;
    return fd;
}

THandle FileCreate(const std::string& name)
{
    // Checked first because O_TRUNC would empty a file being read.
    if (IsHeld(name))
        return Failed(name, -1, EBUSY);
    const THandle fd = AboveStandard(::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd < 0)
        return Failed(name, -1);
    Remember(fd, name);
    return fd;
}

namespace {

// Where the output really goes: the file a symbolic link points at.
std::string ResolvedTarget(const std::string& target)
{
    struct stat lst {};
    if (::lstat(target.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode))
        return target;
    char buf[PATH_MAX];
    if (::realpath(target.c_str(), buf) == nullptr)
        return target; // dangling link: replace the link itself
    return buf;
}

// A hidden name beside `path`: ".NAME.XXXXXX", with NAME cut so that the
// whole stays within the 255 bytes a folder entry may have.
std::string HiddenPattern(const std::string& path)
{
    constexpr std::size_t MaxEntry = 255;
    const std::string suffix = ".XXXXXX";
    // The 7-byte suffix leaves at most 247 bytes for the base: "." + 247 + 7 = 255.
    const std::string base = BaseOf(path).substr(0, MaxEntry - 1 - suffix.size());
    return DirectoryOf(path) + "." + base + suffix;
}

// Opens a device or a pipe for writing. A FIFO is opened without waiting:
// with no reader yet the open fails (ENXIO) instead of blocking for good.
THandle OpenThrough(const std::string& target)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    // Clearing O_NONBLOCK after the open makes later writes block on a full pipe instead of
    // failing with EAGAIN.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return AboveStandard(fd);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

bool FileWritesThrough(const std::string& name)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))
        return false;
    if (!S_ISLNK(st.st_mode))
        return true;
    struct stat end {};
    // A link whose end exists and is neither a regular file nor a folder is written through.
    if (::stat(name.c_str(), &end) == 0 && !S_ISREG(end.st_mode) && !S_ISDIR(end.st_mode))
        return true;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(name.c_str(), buf, sizeof buf - 1);
    // readlink adds no NUL, so n gives the length; /dev/stdout still counts by its own name when
    // it leads to a regular file.
    const std::string to = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    return StartsWith(name, "/dev/") || StartsWith(name, "/proc/") || StartsWith(to, "/dev/") ||
           StartsWith(to, "/proc/");
}

namespace {

bool RenameNoReplace(const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE // C libraries without renameat2 take the hard link alone
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only an unsupported flag falls through to the hard link; EEXIST and other errors are final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // A file system without the flag: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

THandle FileCreateBeside(const std::string& target, std::string& tempName, TExisting existing)
{
    // An empty tempName tells FileCommit there is nothing to rename.
    tempName.clear();
    if (IsHeld(target))
        return Failed(target, -1, EBUSY);
    struct stat st {};
    // FollowAndReplace judges a link by what it leads to (a link to a folder gives EISDIR); the
    // other modes judge the entry itself, so under Refuse a dangling link counts as existing.
    const bool follow = existing == TExisting::FollowAndReplace;
    if ((follow ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st)) == 0) {
        if (existing == TExisting::Refuse)
            return Failed(target, -1, EEXIST);
        if (S_ISDIR(st.st_mode))
            return Failed(target, -1, EISDIR);
        // ReplaceAny never writes through; FileCommit's rename replaces a FIFO or device node
        // instead.
        if (existing != TExisting::ReplaceAny && FileWritesThrough(target)) {
            const THandle fd = OpenThrough(target);
            if (fd < 0)
                return Failed(target, -1);
            Remember(fd, target);
            return fd;
        }
    }
    // A followed link gets its hidden file beside the final target, keeping the rename in one
    // folder: "out" leading to "/data/r.bin" gives "/data/.r.bin.XXXXXX".
    std::string pattern = HiddenPattern(follow ? ResolvedTarget(target) : target);
    const int fd = AboveStandard(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd < 0)
        return Failed(target, -1);
    // The file stays private (mkstemp's 0600) until FileCommit gives it its
    // final mode, so a private input never shows in a readable copy.
    tempName = pattern;
    // The target's name is remembered so failures name the user's file.
    Remember(fd, target);
    return fd;
}

bool FileCommit(THandle handle, const std::string& tempName, const std::string& target, TExisting existing,
                int mode)
{
    if (tempName.empty()) {
        FileClose(handle);
        return true;
    }
    bool ok = true;
    int err = 0;
    // A handle of 0 or less goes straight to the rename.
    if (handle > 0) {
        // Example: umask 022 and mode -1 give 0666 & ~022 = 0644.
        if (::fchmod(handle, mode >= 0 ? static_cast<mode_t>(mode) : 0666 & ~CurrentUmask()) != 0)
            ok = false, err = errno;
        {
            auto& held = Held();
            std::lock_guard guard(held.lock);
            held.names.erase(handle);
        }
        // close can report a write error; the first error is the one kept.
        if (::close(handle) != 0 && ok)
            ok = false, err = errno;
    }
    if (ok) {
        switch (existing) {
        case TExisting::FollowAndReplace:
            // The link is resolved again now, so its current target is replaced and the link
            // stays.
            ok = ::rename(tempName.c_str(), ResolvedTarget(target).c_str()) == 0;
            break;
        case TExisting::Replace:
        case TExisting::ReplaceAny:
            ok = ::rename(tempName.c_str(), target.c_str()) == 0;
            break;
        case TExisting::Refuse:
            ok = RenameNoReplace(tempName, target);
            break;
        }
        if (!ok)
            err = errno;
    }
    // Any failure removes the hidden file, leaves the target untouched and records the error under
    // its name.
    if (!ok) {
        ::unlink(tempName.c_str());
        return Failed(target, false, err);
    }
    return true;
}

int FileTakeMetadata(THandle out, int like)
{
    struct stat st {};
    bool known = false;
    {
        auto& held = Held();
        std::lock_guard guard(held.lock);
        // FileOpen's stat is preferred; other handles fall back to an fstat of `like` now.
        const auto it = held.opened.find(like);
        if (it != held.opened.end()) {
            st = it->second;
            known = true;
        }
    }
    if (out <= 0 || like < 0 || (!known && ::fstat(like, &st) != 0) || !S_ISREG(st.st_mode))
        return -1;
    // Owner first: changing it may clear mode bits. A user who does not own
    // the input may still give the copy its group.
    if (::fchown(out, st.st_uid, st.st_gid) != 0 && ::fchown(out, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Neither: the copy stays the caller's, as any new file would.
    }
    // Only the nine permission bits carry over: 04755 gives 0755.
    const int mode = static_cast<int>(st.st_mode & 0777);
    ::fchmod(out, static_cast<mode_t>(mode));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    return mode;
}

std::int32_t FileRead(THandle handle, void* buffer, std::int32_t count)
{
    if (count < 0)
        return -1;
    auto* p = static_cast<char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(handle, p + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            NoteFileFailure(NameOf(handle), errno);
            // Asking 100 and getting 60 before an error returns 60; the error is recorded now, and
            // the next call returns -1 if it persists.
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

std::int32_t FileWrite(THandle handle, const void* buffer, std::int32_t count)
{
    if (count < 0)
        return -1;
    const auto* p = static_cast<const char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle, p + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            NoteFileFailure(NameOf(handle), errno);
            return done > 0 ? done : -1;
        }
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

std::int64_t FileSeek(THandle handle, std::int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    // Seek failures are not recorded as the last failure.
    return ::lseek(handle, offset, whence);
}

void FileClose(THandle handle)
{
    // Handles of 0 or less are ignored, so closing a failed open is harmless.
    if (handle <= 0)
        return;
    {
        auto& held = Held();
        std::lock_guard guard(held.lock);
        // Dropping byHandle releases the hold against FileCreate.
        held.byHandle.erase(handle);
        held.names.erase(handle);
        held.opened.erase(handle);
    }
    ::close(handle);
}

bool DeleteFile(const std::string& name)
{
    return ::unlink(name.c_str()) == 0;
}

bool FileRename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileExists(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
}

std::int64_t FileLength(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return Failed<std::int64_t>(name, -1);
    if (S_ISDIR(st.st_mode))
        return Failed<std::int64_t>(name, -1, EISDIR);
    // access checks readability with the real user's rights; an unreadable file gives -1 with its
    // errno recorded.
    if (::access(name.c_str(), R_OK) != 0)
        return Failed<std::int64_t>(name, -1);
    return static_cast<std::int64_t>(st.st_size);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& name)
{
    // FileOpen holds the file against our own creates while it is read.
    const THandle h = FileOpen(name);
    if (h <= 0)
        throw Exception("Cannot open file \"" + name + "\". " + std::strerror(errno));
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::int32_t n = FileRead(h, chunk, sizeof chunk);
        if (n < 0) {
            const int err = errno;
            FileClose(h);
            throw Exception("Cannot read file \"" + name + "\". " + std::strerror(err));
        }
        if (n == 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    FileClose(h);
    return data;
}

void WriteWholeFile(const std::string& name, const void* data, std::size_t size, int mode)
{
    // Cleared first so reason() names this call's failure, not an earlier one.
    ClearFileFailure();
    const auto reason = [] { return std::string(std::strerror(LastFileFailure().Error)); };
    std::string temp;
    const THandle h = FileCreateBeside(name, temp);
    if (h <= 0)
        throw Exception("Cannot create file \"" + name + "\". " + reason());
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        // Pieces of at most 1 MiB fit int32: 3 MiB plus 5 bytes goes out as four writes.
        const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(size - done, 1u << 20));
        ok = FileWrite(h, p + done, piece) == piece;
        done += static_cast<std::size_t>(piece);
    }
    // Only a hidden file, which FileCommit will rename into place, is synced first.
    if (ok && !temp.empty() && ::fsync(h) != 0)
        ok = Failed(name, false);
    // Cleanup happens here; the short-circuit below keeps FileCommit from running after it.
    if (!ok) {
        FileClose(h);
        if (!temp.empty())
            DeleteFile(temp);
    }
    if (!ok || !FileCommit(h, temp, name, TExisting::FollowAndReplace, mode))
        throw Exception("Cannot write file \"" + name + "\". " + reason());
}

std::string ProgramDirectory()
{
    char buf[PATH_MAX];
    // One byte stays free for the NUL that readlink omits; without /proc the current folder is
    // assumed.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    buf[n] = '\0';
    return DirectoryOf(buf);
}

} // namespace zarvo
