/*
 * Gives tests a private folder that lives as long as its TempDir, and reads, writes and lists
 * files as raw bytes.
 */
#include "support/TempFiles.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace dorvik::test {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("dorvik-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::error_code ec;
        // True only when the folder was newly made, so one that already exists is never taken
        // over; the next attempt draws another name.
        if (std::filesystem::create_directory(candidate, ec)) {
            // Resolves links in the temporary path, so it compares equal to paths the tested code
            // has resolved.
            path_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away its folder's permissions, which would block the removal. Errors
    // go into ec because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> listing(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        // Links are checked first because is_directory() follows them and would report a link to a
        // folder as a folder.
        if (entry.is_symlink())
            entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "/";
        else
            entries[name] = readFile(entry.path());
    }
    return entries;
}

}  // namespace dorvik::test
