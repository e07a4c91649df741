// File access by handle. A handle is greater than 0 when open; the functions
// that open return a negative value on failure.
//
// Linux has no exclusive open, so the promise is kept among ourselves: while a
// file is open through FileOpen, creating the same file (same device and inode,
// whatever name or link leads to it) fails and the file keeps its content.
#pragma once

#include "platform/Streams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zarvo {

using THandle = std::int32_t;

// Opens for reading, held against FileCreate until FileClose.
THandle FileOpen(const std::string& name);
// Creates or replaces a file for reading and writing.
THandle FileCreate(const std::string& name);
// What an output may do to an entry that already stands at its name.
enum class TExisting : std::uint8_t {
    // A symbolic link is followed and the file it names is replaced; a
    // device or a pipe is written through. The window saves this way.
    FollowAndReplace,
    // The entry itself is replaced: a symbolic link by the new file, its
    // target untouched. What FileWritesThrough names is written through.
    Replace,
    // The entry itself is replaced whatever it is (a file, a link, a FIFO,
    // a socket, a device node); nothing is written through. For a name the
    // program made up, where a FIFO or a link to a device may have been
    // planted by someone else.
    ReplaceAny,
    // Nothing is replaced, neither what stands there at the start nor a file
    // that appears while the output is written.
    Refuse,
};

// Whether an existing `name` is to be written through rather than replaced:
// a device, a FIFO or a socket, a link to one, or a link that stands for a
// descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N, whatever it leads
// to). Replacing such a name would break the system's, not the user's, file.
bool FileWritesThrough(const std::string& name);

// Opens the output of an operation that must not destroy `target` when it
// fails: creates a fresh, private file beside it (same folder, a hidden name
// that fits the folder's limit of 255 bytes whatever the length of the
// target's) and puts its name in `tempName`; FileCommit gives it its final
// mode and name, DeleteFile drops it. When `target` is a device or a pipe
// and `existing` allows writing it (/dev/null, /dev/stdout) it is opened for
// writing as it is, a FIFO without waiting for its reader, and `tempName` is
// left empty: nothing to commit or delete.
// Fails when `target` is held open by FileOpen, or is a folder, or stands
// there and `existing` is Refuse.
THandle FileCreateBeside(const std::string& target, std::string& tempName,
                         TExisting existing = TExisting::FollowAndReplace);
// Finishes the file made by FileCreateBeside and renames it onto `target`
// as `existing` allows: with Refuse the rename fails (EEXIST) when anything
// appeared at `target` meanwhile. Before the rename the file takes its final
// permission bits: `mode`, or a plain create's (0666 less the umask) when
// `mode` is negative. FileTakeMetadata may have given it others already;
// then pass the same. Closes `handle` (when above 0) in every outcome.
bool FileCommit(THandle handle, const std::string& tempName, const std::string& target,
                TExisting existing = TExisting::FollowAndReplace, int mode = -1);
// Gives the unfinished output `out` the permission bits, the access and
// modification times, and the owner and group (where the process may set
// them) of the open file `like`, as they were when FileOpen opened it (so
// our own reading does not move the access time). Best effort: returns the
// permission bits given, or -1 when `like` is no regular file.
int FileTakeMetadata(THandle out, int like);

// The last failure of a file operation of the process (whichever thread ran
// it): the name concerned (an output's target name, not its hidden one) and
// errno. Callers that report failures to people clear it before an
// operation and read it after, so that a message can name the file and the
// system's reason.
struct TFileFailure {
    std::string Name;
    int Error = 0;
};
TFileFailure LastFileFailure();
void ClearFileFailure() noexcept;
// Records a failure of the caller's own transfer (an errno of 0 is ignored).
void NoteFileFailure(const std::string& name, int error);

// Reads until `count` bytes or the end of the file; short only at the end.
std::int32_t FileRead(THandle handle, void* buffer, std::int32_t count);
// Writes all `count` bytes, or returns what was written before the failure
// (negative when nothing could be written).
std::int32_t FileWrite(THandle handle, const void* buffer, std::int32_t count);
std::int64_t FileSeek(THandle handle, std::int64_t offset, TSeekOrigin origin);
void FileClose(THandle handle);

bool DeleteFile(const std::string& name);
bool FileRename(const std::string& from, const std::string& to);
bool FileExists(const std::string& name);
// Length in bytes of the file that `name` names, or -1.
std::int64_t FileLength(const std::string& name);

// Whole-file helpers for the memory-stream users. Both raise Exception with a
// message that names the file. WriteWholeFile writes beside and renames; the
// file gets permission bits `mode` (negative: a plain create's).
std::vector<std::uint8_t> ReadWholeFile(const std::string& name);
void WriteWholeFile(const std::string& name, const void* data, std::size_t size, int mode = -1);

// The folder of the running program, with a trailing slash.
std::string ProgramDirectory();

} // namespace zarvo
