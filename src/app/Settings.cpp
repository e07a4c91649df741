/*
 * Each call opens the user's QSettings afresh through Store and keeps names as byte arrays, never
 * decoded. RememberFile records the folder, then rewrites the recent list with the name moved to
 * its head, any earlier copy dropped and the list cut to MaxRecentFiles. RecentFiles skips empty
 * entries, and ForgetRecentFile rewrites the list without the name.
 */
#include "app/Settings.h"

#include "platform/Files.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <unistd.h>

namespace zarvo {

namespace {

// File names are bytes in no particular character set: kept as bytes.
const QString FolderKey = QStringLiteral("dialogs/folder");
const QString RecentKey = QStringLiteral("recent/files");

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZarvoPaker"),
                     QStringLiteral("ZarvoPaker"));
}

bool IsFolder(const std::string& name)
{
    return !name.empty() && QFileInfo(QFile::decodeName(QByteArray::fromStdString(name))).isDir();
}

std::string WithSlash(std::string folder)
{
    // For example, "/home/a" becomes "/home/a/", and an empty string becomes "/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void SaveRecent(QSettings& store, const std::vector<std::string>& files)
{
    QVariantList list;
    for (const auto& f : files)
        list.append(QByteArray::fromStdString(f));
    store.setValue(RecentKey, list);
}

} // namespace

std::string FolderOf(const std::string& name)
{
    const auto slash = name.rfind('/');
    // "/a/b.txt" gives "/a/"; "b.txt", having no slash, gives an empty string, which
    // RememberFolder then does not store.
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string StartFolder()
{
    const std::string last = Store().value(FolderKey).toByteArray().toStdString();
    if (IsFolder(last))
        return WithSlash(last);
    const std::string program = ProgramDirectory();
    if (::access(program.c_str(), W_OK) == 0)
        return program;
    // The home path is encoded back to bytes, the form every other name here takes.
    return WithSlash(QFile::encodeName(QDir::homePath()).toStdString());
}

void RememberFolder(const std::string& name)
{
    const std::string folder = FolderOf(name);
    if (!folder.empty())
        Store().setValue(FolderKey, QByteArray::fromStdString(folder));
}

void RememberFile(const std::string& name)
{
    RememberFolder(name);
    std::vector<std::string> files = RecentFiles();
    // For example, [b, a] with a remembered becomes [a, b]: the name is erased first, so it is
    // held only once.
    files.erase(std::remove(files.begin(), files.end(), name), files.end());
    files.insert(files.begin(), name);
    // At MaxRecentFiles (8), a ninth entry, the oldest, falls off.
    if (files.size() > std::size_t(MaxRecentFiles))
        files.resize(std::size_t(MaxRecentFiles));
    QSettings store = Store();
    SaveRecent(store, files);
}

std::vector<std::string> RecentFiles()
{
    std::vector<std::string> files;
    for (const QVariant& v : Store().value(RecentKey).toList())
        if (const QByteArray name = v.toByteArray(); !name.isEmpty())
            files.push_back(name.toStdString());
    return files;
}

void ForgetRecentFile(const std::string& name)
{
    std::vector<std::string> files = RecentFiles();
    files.erase(std::remove(files.begin(), files.end(), name), files.end());
    QSettings store = Store();
    SaveRecent(store, files);
}

} // namespace zarvo
