#include "platform/Files.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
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
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

mode_t CurrentUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

std::string DirectoryOf(const std::string& path)
{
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

} // namespace

THandle FileOpen(const std::string& name)
{
    const THandle fd = AboveStandard(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    auto& held = Held();
    std::lock_guard guard(held.lock);
    held.byHandle[fd] = {st.st_dev, st.st_ino};
    return fd;
}

THandle FileCreate(const std::string& name)
{
    if (IsHeld(name))
        return -1;
    return AboveStandard(::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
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

} // namespace

THandle FileCreateBeside(const std::string& target, std::string& tempName)
{
    tempName.clear();
    if (IsHeld(target))
        return -1;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return -1;
        if (!S_ISREG(st.st_mode))
            return AboveStandard(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    }
    const std::string real = ResolvedTarget(target);
    std::string pattern = DirectoryOf(real) + "." + BaseOf(real) + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = AboveStandard(::mkostemp(buf.data(), O_CLOEXEC));
    if (fd < 0)
        return -1;
    // mkstemp makes the file private; give it the mode a plain create would.
    ::fchmod(fd, 0666 & ~CurrentUmask());
    tempName.assign(buf.data());
    return fd;
}

bool FileCommit(const std::string& tempName, const std::string& target)
{
    if (tempName.empty())
        return true;
    return FileRename(tempName, ResolvedTarget(target));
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
    return ::lseek(handle, offset, whence);
}

void FileClose(THandle handle)
{
    if (handle <= 0)
        return;
    {
        auto& held = Held();
        std::lock_guard guard(held.lock);
        held.byHandle.erase(handle);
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
    if (::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    if (::access(name.c_str(), R_OK) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& name)
{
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
    std::string temp;
    const THandle h = FileCreateBeside(name, temp);
    if (h <= 0)
        throw Exception("Cannot create file \"" + name + "\". " + std::strerror(errno));
    // Set before the rename, so the file never shows under its name with
    // looser permissions than asked for.
    if (mode >= 0 && !temp.empty())
        ::fchmod(h, static_cast<mode_t>(mode) & 0777);
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(size - done, 1u << 20));
        ok = FileWrite(h, p + done, piece) == piece;
        done += static_cast<std::size_t>(piece);
    }
    const int err = errno;
    ok = ok && (temp.empty() || ::fsync(h) == 0);
    ::close(h);
    if (!ok || !FileCommit(temp, name)) {
        if (!temp.empty())
            DeleteFile(temp);
        throw Exception("Cannot write file \"" + name + "\". " + std::strerror(ok ? errno : err));
    }
}

std::string ProgramDirectory()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    buf[n] = '\0';
    return DirectoryOf(buf);
}

} // namespace zarvo
