#pragma once
// For readers that take only a path: a private folder for the whole run, and one file in it rewritten per input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace dorvik::fuzz {

// A fresh folder in memory (/dev/shm) where there is one, else under the temporary folder; removed when the
// process ends normally. On a disk shared with busy builds, rewriting the input file alone can stall past
// the one-second timeout.
inline const std::filesystem::path& runFolder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "dorvik-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(runFolder(), ec); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Replaces `file` with the input's bytes.
inline void writeInput(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

}  // namespace dorvik::fuzz
