#pragma once
// What the hashing benchmarks share: a large file of pseudo-random bytes made at run time, and the digest
// `sha256sum` gives for a file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {

// Writes `size` bytes of an xorshift sequence started from `seed`.
inline void generatePseudoRandomFile(const std::filesystem::path& path, std::uint64_t size,
                                     std::uint64_t seed = 0x9E3779B97F4A7C15ull) {
    constexpr std::uint64_t blockSize = 8 * 1024 * 1024;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(blockSize, '\0');
    std::uint64_t x = seed;
    for (std::uint64_t written = 0; written < size;) {
        for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            std::memcpy(block.data() + i, &x, 8);
        }
        const auto n = std::min<std::uint64_t>(block.size(), size - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The 64 hex digits `sha256sum` prints for the file.
inline std::string sha256sum(const std::filesystem::path& path) {
    const std::string command = "sha256sum '" + path.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) throw std::runtime_error("cannot run sha256sum");
    char hex[65] = {};
    if (std::fread(hex, 1, 64, pipe.get()) != 64) throw std::runtime_error("sha256sum gave no hash");
    return hex;
}

}  // namespace bench
