#pragma once
// The failure of a low-level file read or write: what went wrong, the path and the system's reason.
#include "platform/base/KindedError.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace dorvik {

enum class FileErrorKind {
    readFailed,      // the file could not be opened or read
    notRegularFile,  // a FIFO, device, socket or folder where a regular file is required
    tooLarge,        // the file holds more bytes than the caller allows
    writeFailed,     // the file or its temporary copy could not be written or moved into place
};

class FileError : public KindedError<FileErrorKind> {
public:
    FileError(Kind kind, std::filesystem::path path, std::error_code code);
    // With a reason of its own in place of the system's, for a failure the system words in a way a user cannot act
    // on (a drive that answers a name it cannot hold with "No such file or directory").
    FileError(Kind kind, std::filesystem::path path, std::error_code code, std::string reason);

    const std::filesystem::path& path() const { return path_; }
    // The system error behind the failure; empty for notRegularFile and tooLarge.
    std::error_code code() const { return code_; }
    // The reason alone ("No such file or directory", "Not a regular file"), for callers that word their own sentence.
    const std::string& reason() const { return reason_; }
    // True when the file (or a folder on its path) does not exist.
    bool isNotFound() const { return code_ == std::errc::no_such_file_or_directory; }

private:
    std::filesystem::path path_;
    std::error_code code_;
    std::string reason_;
};

}  // namespace dorvik
