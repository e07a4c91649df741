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
// Opens the output of an operation that must not destroy `target` when it
// fails: creates a fresh file beside it (same folder) and puts its name in
// `tempName`; FileCommit renames it into place, DeleteFile drops it. When
// `target` is a device or a pipe (/dev/null, /dev/stdout) it is opened for
// writing as it is and `tempName` is left empty: nothing to commit or delete.
// A symbolic link is followed, so the file it points at is replaced.
// Fails when `target` is held open by FileOpen, or is a folder.
THandle FileCreateBeside(const std::string& target, std::string& tempName);
// Renames the file made by FileCreateBeside onto `target` (following a link).
bool FileCommit(const std::string& tempName, const std::string& target);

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
// new file gets the permission bits `mode` (setuid, setgid and sticky bits
// dropped) when it is 0 or more, else the mode a plain create gives.
std::vector<std::uint8_t> ReadWholeFile(const std::string& name);
void WriteWholeFile(const std::string& name, const void* data, std::size_t size, int mode = -1);

// The folder of the running program, with a trailing slash.
std::string ProgramDirectory();

} // namespace zarvo
