#include "model/ContentHasher.h"

#include "platform/base/FileDescriptor.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace dorvik {
namespace {

using Kind = ContentHasher::HashError::Kind;

std::string sentence(Kind kind, const std::filesystem::path& path, const std::string& reason) {
    return std::string(kind == Kind::statFailed ? "Failed to stat " : "Failed to read ") + path.filename().string() +
           ": " + reason;
}

[[noreturn]] void fail(Kind kind, const std::filesystem::path& path, std::error_code code) {
    throw ContentHasher::HashError(kind, path, code, code.message());
}

class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available.");
    }
    void add(const void* data, std::size_t size) {
        if (size > 0 && EVP_DigestUpdate(ctx_.get(), data, size) != 1) throw std::runtime_error("SHA-256 failed.");
    }
    ContentHasher::Digest finish() {
        ContentHasher::Digest digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length) != 1 || length != digest.size())
            throw std::runtime_error("SHA-256 failed.");
        return digest;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

FileDescriptor openForHashing(const std::filesystem::path& path) {
    try {
        return FileDescriptor::openRegularForReading(path);
    } catch (const FileError& e) {
        throw ContentHasher::HashError(Kind::readFailed, path, e.code(), e.reason());
    }
}

// Reads until `size` bytes are in or the file ends; returns the count read. Throws readFailed.
std::size_t readFully(int fd, char* buffer, std::size_t size, off_t offset, const std::filesystem::path& path) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd, buffer + filled, size - filled, offset + static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(Kind::readFailed, path, lastError());
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

}  // namespace

ContentHasher::HashError::HashError(Kind kind, std::filesystem::path path, std::error_code code,
                                    const std::string& reason)
    : KindedError(kind, sentence(kind, path, reason)), path_(std::move(path)), code_(code) {}

std::string ContentHasher::sha256Hex(const std::filesystem::path& path) {
    const FileDescriptor fd = openForHashing(path);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256 sha;
    // One reused buffer: memory stays at one chunk whatever the file size.
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunkSize);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.get(), chunkSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(Kind::readFailed, path, lastError());
        }
        if (n == 0) break;
        sha.add(buffer.get(), static_cast<std::size_t>(n));
    }
    return hex(sha.finish());
}

ContentHasher::Measured ContentHasher::measure(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail(Kind::statFailed, path, lastError());
    const FileDescriptor fd = openForHashing(path);
    return measure(fd.get(), path);
}

ContentHasher::Measured ContentHasher::measure(int fd, const std::filesystem::path& path) {
    // The size of the file opened, not of what a name held a moment before: the two answers belong together.
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(Kind::statFailed, path, lastError());
    const auto size = static_cast<std::uint64_t>(st.st_size);
    Sha256 sha;
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunkSize);
    if (size > wholeFileLimit) {
        sha.add(buffer.get(), readFully(fd, buffer.get(), chunkSize, 0, path));
        const auto tail = static_cast<off_t>(size - chunkSize);
        sha.add(buffer.get(), readFully(fd, buffer.get(), chunkSize, tail, path));
    } else {
        off_t offset = 0;
        for (;;) {
            const std::size_t n = readFully(fd, buffer.get(), chunkSize, offset, path);
            sha.add(buffer.get(), n);
            if (n < chunkSize) break;
            offset += static_cast<off_t>(n);
        }
    }
    std::array<std::uint8_t, 8> sizeBytes{};
    for (std::size_t i = 0; i < sizeBytes.size(); ++i) sizeBytes[i] = static_cast<std::uint8_t>(size >> (8 * i));
    sha.add(sizeBytes.data(), sizeBytes.size());
    return {size, hex(sha.finish())};
}

std::string ContentHasher::quickFingerprint(const std::filesystem::path& path) { return measure(path).fingerprint; }

ContentHasher::Digest ContentHasher::sha256(std::string_view bytes) {
    Sha256 sha;
    sha.add(bytes.data(), bytes.size());
    return sha.finish();
}

std::vector<std::string> ContentHasher::hexByteStrings(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<std::string> out;
    out.reserve(digest.size());
    for (const std::uint8_t byte : digest) out.push_back({digits[byte >> 4], digits[byte & 0x0F]});
    return out;
}

std::string ContentHasher::hex(const Digest& digest) {
    std::string out;
    out.reserve(64);
    for (const auto& byte : hexByteStrings(digest)) out += byte;
    return out;
}

}  // namespace dorvik
