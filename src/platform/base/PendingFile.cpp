/*
 * Keeps a new file under a temporary name until it gets its final one or is removed. The order of
 * calls is construct, write, sync (alone or by a flush of the whole file system), name, then
 * syncFolder; name() does not look at synced_, so that order is the caller's to keep. A non-empty
 * temporary_ means there is still a file to remove, and the moves, abandon() and the destructor
 * all rely on this.
 */
#include "platform/base/PendingFile.h"

#include "platform/base/NoReplaceRename.h"
#include "platform/base/OpenFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dorvik {

PendingFile::PendingFile(FileDescriptor folder, std::string temporaryName, mode_t mode,
                         std::filesystem::path destination)
    : folder_(std::move(folder)), destination_(std::move(destination)) {
    if (!folder_)
        throw FileError(FileError::Kind::writeFailed, destination_, std::make_error_code(std::errc::bad_file_descriptor));
    file_ = FileDescriptor(::openat(folder_.get(), temporaryName.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file_) throw FileError(FileError::Kind::writeFailed, destination_, lastError());
    // Set only once the file exists, so a name that openat refused is never recorded as ours to
    // remove.
    temporary_ = std::move(temporaryName);
}

namespace {

FileDescriptor openFolder(const std::filesystem::path& folder, const std::filesystem::path& destination) {
    FileDescriptor fd = OpenFolder::descriptorFollowingLinks(folder);
    if (!fd) throw FileError(FileError::Kind::writeFailed, destination, lastError());
    return fd;
}

}  // namespace

PendingFile::PendingFile(const std::filesystem::path& folder, std::string temporaryName, mode_t mode,
                         std::filesystem::path destination)
    : PendingFile(openFolder(folder, destination), std::move(temporaryName), mode, std::move(destination)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      temporary_(std::move(other.temporary_)),
      destination_(std::move(other.destination_)),
      synced_(other.synced_),
      namedTimes_(other.namedTimes_) {
    // A moved-from string may keep its text, and the destructor of other would then remove the
    // file that now belongs here.
    other.temporary_.clear();
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        // This has to come before folder_ is replaced, since the old temporary file is removed
        // through the old folder's descriptor.
        discard();
        folder_ = std::move(other.folder_);
        file_ = std::move(other.file_);
        temporary_ = std::move(other.temporary_);
        other.temporary_.clear();
        destination_ = std::move(other.destination_);
        synced_ = other.synced_;
        namedTimes_ = other.namedTimes_;
    }
    return *this;
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() noexcept {
    abandon();
    temporary_.clear();
}

bool PendingFile::abandon() noexcept {
    file_.reset();
    if (temporary_.empty()) return true;
    // A file that is already gone counts as removed. After any other error the name is kept, so
    // the caller can report it or try again.
    const bool removed = folder_ && (::unlinkat(folder_.get(), temporary_.c_str(), 0) == 0 || errno == ENOENT);
    if (removed) temporary_.clear();
    return removed;
}

void PendingFile::write(std::string_view bytes) {
    // Cleared before writing, because even a write that fails midway may have changed the content.
    synced_ = false;
    if (!file_ || !writeFully(file_.get(), bytes.data(), bytes.size()))
        throw FileError(FileError::Kind::writeFailed, destination_, lastError());
}

std::uint64_t PendingFile::fileSystem() const noexcept {
    struct stat st {};
    if (!file_ || ::fstat(file_.get(), &st) != 0) return 0;
    return std::uint64_t(st.st_dev);
}

void PendingFile::sync() {
    if (!file_ || ::fsync(file_.get()) != 0) throw FileError(FileError::Kind::writeFailed, destination_, lastError());
    synced_ = true;
}

void PendingFile::takeTimesWhenNamed(const struct timespec& accessed, const struct timespec& modified) noexcept {
    namedTimes_ = std::array<struct timespec, 2>{accessed, modified};
}

std::error_code PendingFile::name(const std::string& name) {
    if (temporary_.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    // The times are set after the last write, which would change them again, and before the close,
    // which gives up the descriptor they are set through.
    if (namedTimes_ && file_ && ::futimens(file_.get(), namedTimes_->data()) != 0) return lastError();
    if (file_ && file_.reset() != 0) return lastError();
    // When the name is taken, temporary_ stays set, so the caller can try another name; the file
    // is closed by then and the steps above are skipped.
    if (const std::error_code refused = renameWithoutReplacing(folder_.get(), temporary_, name)) return refused;
    temporary_.clear();
    return {};
}

void PendingFile::syncFolder() const noexcept {
    if (folder_) ::fsync(folder_.get());
}

bool PendingFile::entryAt(const std::string& name, struct stat& facts) const noexcept {
    return folder_ && ::fstatat(folder_.get(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace dorvik
