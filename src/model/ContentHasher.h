#pragma once
// Content hashes of media files as 64 lower-case hex characters: the full SHA-256, and the quick fingerprint
// (the whole file up to 2 MiB, else its first and last MiB, followed by the size) used to spot re-imports.
#include "platform/base/KindedError.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace dorvik {

class ContentHasher {
public:
    using Digest = std::array<std::uint8_t, 32>;

    enum class HashErrorKind { statFailed, readFailed };
    class HashError : public KindedError<HashErrorKind> {
    public:
        // `reason` is the description of the underlying error.
        HashError(Kind kind, std::filesystem::path path, std::error_code code, const std::string& reason);
        const std::filesystem::path& path() const { return path_; }
        std::error_code code() const { return code_; }

    private:
        std::filesystem::path path_;
        std::error_code code_;
    };

    static constexpr std::uint64_t chunkSize = 1024 * 1024;
    static constexpr std::uint64_t wholeFileLimit = 2 * chunkSize;

    // SHA-256 of every byte of a regular file. Any failure, also one after part of the file was read, throws
    // readFailed: a hash of partial content is never returned.
    static std::string sha256Hex(const std::filesystem::path& path);

    // SHA-256 of the whole file when it holds at most 2 MiB, else of its first and its last MiB, followed in
    // both cases by the size as 8 bytes unsigned little-endian. Throws statFailed or readFailed.
    static std::string quickFingerprint(const std::filesystem::path& path);
    // The quick fingerprint with the size it was taken at, both of the one file opened.
    struct Measured {
        std::uint64_t sizeBytes = 0;
        std::string fingerprint;
    };
    static Measured measure(const std::filesystem::path& path);
    // The same of a file already open for reading; `path` names it in errors. Throws statFailed or readFailed.
    static Measured measure(int fd, const std::filesystem::path& path);

    // SHA-256 of bytes in memory.
    static Digest sha256(std::string_view bytes);

    // One two-digit lower-case hex text per digest byte, in order.
    static std::vector<std::string> hexByteStrings(const Digest& digest);
    // The 64-character hex text of a digest (the strings above joined).
    static std::string hex(const Digest& digest);
};

}  // namespace dorvik
