#pragma once
// A name taken in a folder by creating a new empty file under it: created exclusively, so never over anything and
// never through a link. A drive that has neither a no-replace rename nor hard links can still place a file without
// replacing one: claim the name, then rename over the claim, which is the application's own empty file. Dropped
// unused, the claim removes its file, and only while that is still the file it made.
#include "platform/base/FileError.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace dorvik {

class NameClaim {
public:
    // Claims `name` in the open folder `folder` (AT_FDCWD for a path). See error() for the outcome.
    NameClaim(int folder, std::string name) noexcept;
    ~NameClaim();
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;

    // Empty when the name is claimed; file_exists when it is taken, or the drive's refusal.
    std::error_code error() const { return error_; }

    // Renames `from` in the open folder `fromFolder` over the claimed file, in one step. Returns the failure:
    // file_exists when the claim is no longer the file it made (nothing is then replaced), or the rename's error,
    // after which the claim is removed. Empty once placed.
    std::error_code placeOver(int fromFolder, const char* from) noexcept;

    // Removes the claimed file now, while it is still the empty file it made.
    void release() noexcept;

private:
    bool stillOurs() const noexcept;

    int folder_;
    std::string name_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool held_ = false;
    std::error_code error_;
};

// Claims `path` and releases it at once, so that a name its drive cannot hold is refused before the work that
// fills the file, not at its end. A name already taken passes: what to do about it is the placement's choice.
// Throws FileError writeFailed naming `path`, with the reason a user can act on where the drive refused the name.
void tryName(const std::filesystem::path& path);
// The same for `name` in the open folder `folder`, named `shown` in the error.
void tryName(int folder, const std::string& name, const std::filesystem::path& shown);

// The FileError writeFailed for `path`, whose creation or renaming failed with `code`: the reason names the
// character and the drive when the drive refused the name, else the system's reason.
FileError creationError(const std::filesystem::path& path, std::error_code code);

}  // namespace dorvik
