// A fresh folder per test, removed with everything in it afterwards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zarvo::test {

// Owns one freshly created directory and deletes it, with everything inside, when destroyed;
// copying is deleted so that exactly one destructor removes it.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the trailing XXXXXX of this writable buffer in place with a unique
        // suffix and creates the directory, so pattern holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvopak-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~TempDir()
    {
        // The error_code overload of remove_all reports failure instead of throwing, so the
        // destructor never throws.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(const std::string& name) const { return (root / name).string(); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& data) const
    {
        // Truncates any existing file of that name; the full path is returned so callers can hand
        // it to file-mode APIs.
        std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return Path(name);
    }

    std::vector<std::uint8_t> Read(const std::string& name) const
    {
        std::ifstream f(Path(name), std::ios::binary);
        // If the file cannot be opened, the iterator range is empty and an empty vector comes
        // back.
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // Names in the folder, sorted; hidden files included.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root))
            names.push_back(e.path().filename().string());
        // directory_iterator yields entries in no fixed order; sorting makes comparisons against
        // expected lists stable.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path root;
};

} // namespace zarvo::test
