#pragma once
// Qt-free test helpers: a temporary folder per test and whole-file reads and writes.
#include <filesystem>
#include <map>
#include <string>

namespace dorvik::test {

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Reads a whole file.
std::string readFile(const std::filesystem::path& path);

// Everything below `folder`, links not followed: each entry's path relative to the folder with its content (a
// folder's is "/", a link's "-> " and its target). For checking that a folder came through unchanged.
std::map<std::string, std::string> listing(const std::filesystem::path& folder);

}  // namespace dorvik::test
