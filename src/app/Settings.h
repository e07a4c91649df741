// What the window remembers between runs, in the user's settings (QSettings
// under "ZarvoPaker"): the folder used last, where the file dialogs start,
// and a short list of the files packed or unpacked lately.
#pragma once

#include <string>
#include <vector>

namespace zarvo {

inline constexpr int MaxRecentFiles = 8;

// The folder used last, with a trailing slash. Before any was used (or when
// it is gone): the program's folder when the user may write there, as a
// program unpacked into a folder of its own is used, else the home folder.
std::string StartFolder();
// Remembers the file's folder as the one used last, and the file itself at
// the head of the recent files.
void RememberFile(const std::string& name);
// Remembers only the folder of `name`.
void RememberFolder(const std::string& name);
// The recent files, latest first.
std::vector<std::string> RecentFiles();
void ForgetRecentFile(const std::string& name);

// The folder part of a path, with its trailing slash (empty for a bare name).
std::string FolderOf(const std::string& name);

} // namespace zarvo
