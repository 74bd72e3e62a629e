/*
 * Builds the message of a failed read or write from verb, path and reason, and keeps the reason
 * alone beside it.
 */
#include "platform/base/FileError.h"

namespace dorvik {
namespace {

std::string reasonFor(FileError::Kind kind, std::error_code code) {
    switch (kind) {
        case FileError::Kind::notRegularFile: return "Not a regular file";
        case FileError::Kind::tooLarge: return "File too large";
        case FileError::Kind::readFailed:
        case FileError::Kind::writeFailed: break;
    }
    return code.message();
}

std::string sentence(FileError::Kind kind, const std::filesystem::path& path, const std::string& reason) {
    // Every kind but writeFailed reads as a failed read: notRegularFile for /tmp/x gives "Failed
    // to read /tmp/x: Not a regular file".
    const char* verb = kind == FileError::Kind::writeFailed ? "Failed to write " : "Failed to read ";
    return verb + path.string() + ": " + reason;
}

}  // namespace

FileError::FileError(Kind kind, std::filesystem::path path, std::error_code code)
    : KindedError(kind, sentence(kind, path, reasonFor(kind, code))),
      path_(std::move(path)),
      code_(code),
      reason_(reasonFor(kind, code)) {}

// The base is initialised first, so sentence still sees path and reason whole before the members
// move from them.
FileError::FileError(Kind kind, std::filesystem::path path, std::error_code code, std::string reason)
    : KindedError(kind, sentence(kind, path, reason)), path_(std::move(path)), code_(code), reason_(std::move(reason)) {}

}  // namespace dorvik
