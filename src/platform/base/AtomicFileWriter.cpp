#include "platform/base/AtomicFileWriter.h"

#include "platform/base/DriveCalls.h"
#include "platform/base/NameClaim.h"
#include "platform/base/NoReplaceRename.h"
#include "platform/base/TemporaryName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace dorvik {
namespace {

// The process umask, read without changing it (umask() would race with other threads creating files).
mode_t readUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// Read once: the application never changes its umask, and a run of many small files would otherwise read
// /proc for each.
mode_t currentUmask() {
    static const mode_t mask = readUmask();
    return mask;
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

void AtomicFileWriter::syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor fd = OpenFolder::descriptorFollowingLinks(folder);
    if (!fd) return;  // the rename already happened; a folder we cannot open cannot be synced either
    ::fsync(fd.get());
}

// Hidden, and of the application's own shape: the process id tells a later run whether the file's writer may still
// be at work or left it behind.
AtomicFileWriter::AtomicFileWriter(std::filesystem::path target)
    : AtomicFileWriter(target, temporary_name::forReplacing(target)) {}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, const std::string& temporaryName)
    : target_(std::move(target)) {
    const std::filesystem::path temporary = folderOf(target_) / temporaryName;
    const int raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (raw < 0) throw creationError(target_, lastError());
    adopt(raw, temporary);
}

AtomicFileWriter::AtomicFileWriter(OpenFolder folder, const std::string& name, const std::string& temporaryName)
    : folder_(std::move(folder)), target_(folder_.path() / name) {
    const int raw =
        ::openat(folder_.fd(), temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0) {
        const std::error_code code = lastError();
        const std::string why = whyFailed(code);
        if (!why.empty()) throw FileError(FileError::Kind::writeFailed, target_, code, why);
        throw creationError(target_, code);
    }
    adopt(raw, temporaryName);
}

int AtomicFileWriter::folderFd() const noexcept { return folder_ ? folder_.fd() : AT_FDCWD; }

std::string AtomicFileWriter::targetName() const { return folder_ ? target_.filename().string() : target_.string(); }

std::filesystem::path AtomicFileWriter::temporaryPath() const {
    if (folder_ && fd_) return std::filesystem::path("/proc/self/fd") / std::to_string(fd_.get());
    return folder_ ? folder_.path() / temporary_ : temporary_;
}

void AtomicFileWriter::adopt(int fd, std::filesystem::path temporary) {
    fd_ = FileDescriptor(fd);
    temporary_ = std::move(temporary);
    struct stat made {};
    if (::fstat(fd_.get(), &made) == 0) {
        temporaryDevice_ = made.st_dev;
        temporaryInode_ = made.st_ino;
    }
    // The file starts private; give it the mode the target has, or the usual mode of a new file. A link at the
    // target of an open folder lends it nothing.
    struct stat st {};
    const bool found = ::fstatat(folderFd(), targetName().c_str(), &st, folder_ ? AT_SYMLINK_NOFOLLOW : 0) == 0 &&
                       S_ISREG(st.st_mode);
    const mode_t mode = found ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    if (DriveCalls::changeMode(fd_.get(), mode) != 0) fail(lastError());
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::setMode(mode_t mode) {
    if (DriveCalls::changeMode(fd_.get(), mode) != 0) fail(lastError());
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (!fd_) fail(std::make_error_code(std::errc::bad_file_descriptor));
    synced_ = false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(lastError());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::size_t AtomicFileWriter::appendFrom(int source, std::size_t count) {
    if (!fd_) fail(std::make_error_code(std::errc::bad_file_descriptor));
    synced_ = false;
    std::size_t done = 0;
    while (kernelCopy_ && done < count) {
        const ssize_t n = ::copy_file_range(source, nullptr, fd_.get(), nullptr, count - done, 0);
        if (n == 0) return done;  // the end of the source
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        // Not between these two files (another file system, an old kernel, a special file): by hand from here.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) fail(lastError());
        kernelCopy_ = false;
    }
    if (done == count) return done;
    buffer_.resize(count - done);
    std::size_t filled = 0;
    while (filled < buffer_.size()) {
        const ssize_t n = ::read(source, buffer_.data() + filled, buffer_.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(lastError());
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    write(std::string_view(buffer_.data(), filled));
    return done + filled;
}

void AtomicFileWriter::startWriteback(uint64_t offset, uint64_t length) noexcept {
    if (fd_) ::sync_file_range(fd_.get(), off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE);
}

void AtomicFileWriter::sync() {
    if (!fd_) fail(std::make_error_code(std::errc::bad_file_descriptor));
    if (::fsync(fd_.get()) != 0) fail(lastError());
    synced_ = true;
}

bool AtomicFileWriter::syncFileSystem(const FileSystemFlush& flush) noexcept {
    if (!fd_) return false;
    if (!flush) return flushFileSystem(fd_.get());
    try {
        return flush(fd_.get());
    } catch (...) {
        return false;
    }
}

std::uint64_t AtomicFileWriter::fileSystem() const noexcept {
    struct stat st {};
    if (!fd_ || ::fstat(fd_.get(), &st) != 0) return 0;
    return std::uint64_t(st.st_dev);
}

void AtomicFileWriter::commit() { finish(true); }

void AtomicFileWriter::commitWithoutReplacing() { finish(false); }

void AtomicFileWriter::commitWithoutReplacing(
    const std::function<std::filesystem::path(const std::filesystem::path& taken)>& next) {
    finish(false, next);
}

void AtomicFileWriter::finish(bool replace, const std::function<std::filesystem::path(const std::filesystem::path&)>& next) {
    if (!fd_) fail(std::make_error_code(std::errc::bad_file_descriptor));
    if (!synced_ && ::fsync(fd_.get()) != 0) fail(lastError());
    // A rename keeps the inode, size and modification time.
    const auto written = FileIdentity::ofDescriptorAfresh(fd_.get());
    if (fd_.reset() != 0) fail(lastError());
    // The name is renamed only while it holds the file written: what someone else put there is not this writer's
    // to name, nor to remove.
    if (temporaryTaken()) {
        const std::string name = temporaryName();
        temporary_.clear();
        throw FileError(FileError::Kind::writeFailed, target_, std::make_error_code(std::errc::file_exists),
                        "something else took the place of its unfinished file \u201C" + name +
                            "\u201D before it was named");
    }
    const std::string temporary = temporary_.string();
    if (replace) {
        if (::renameat(folderFd(), temporary.c_str(), folderFd(), targetName().c_str()) != 0) failNaming(lastError());
    } else {
        while (const std::error_code refused = folder_ ? renameWithoutReplacing(folder_.fd(), temporary, targetName())
                                                       : renameWithoutReplacing(temporary_, target_)) {
            std::filesystem::path other;
            if (refused == std::errc::file_exists && next) other = next(target_);
            if (other.empty()) failNaming(refused);
            // Another name in the same open folder.
            target_ = folder_ ? folder_.path() / other.filename() : std::move(other);
        }
    }
    temporary_.clear();
    committed_ = written;
    if (folderSync_ == FolderSync::now) syncFolder();
}

void AtomicFileWriter::syncFolder() const noexcept {
    if (folder_)
        folder_.sync();
    else
        syncFolder(folderOf(target_));
}

void AtomicFileWriter::writeFile(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFileWriter writer(target);
    writer.write(bytes);
    writer.commit();
}

std::string AtomicFileWriter::whyFailed(std::optional<std::error_code> code) const {
    return folder_ ? folder_.whyWriteFailed(fd_ ? fd_.get() : -1, code) : std::string();
}

void AtomicFileWriter::fail(std::error_code code) {
    std::string why = whyFailed(code);
    const std::string temporary = temporaryName();
    if (!abandon()) why = (why.empty() ? code.message() : why) + "; " + leftBehind(temporary);
    if (why.empty()) throw FileError(FileError::Kind::writeFailed, target_, code);
    throw FileError(FileError::Kind::writeFailed, target_, code, std::move(why));
}

void AtomicFileWriter::failNaming(std::error_code code) {
    std::string why = whyFailed(code);
    const std::string temporary = temporaryName();
    if (!abandon()) why = (why.empty() ? code.message() : why) + "; " + leftBehind(temporary);
    if (why.empty()) throw creationError(target_, code);
    throw FileError(FileError::Kind::writeFailed, target_, code, std::move(why));
}

std::string AtomicFileWriter::leftBehind(const std::string& temporaryName) {
    return "the unfinished file \u201C" + temporaryName + "\u201D could not be removed from the folder";
}

bool AtomicFileWriter::abandon() noexcept {
    fd_.reset();
    if (temporary_.empty()) return true;
    // Taken by something else, the file is no longer there to remove: what took its place stays.
    const bool removed =
        temporaryTaken() || ::unlinkat(folderFd(), temporary_.c_str(), 0) == 0 || errno == ENOENT;
    if (removed) temporary_.clear();
    return removed;
}

bool AtomicFileWriter::temporaryTaken() const noexcept {
    struct stat found {};
    if (temporaryInode_ == 0 || ::fstatat(folderFd(), temporary_.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
        return false;  // gone, or not to be told: removing it says which
    return found.st_dev != temporaryDevice_ || found.st_ino != temporaryInode_;
}

void AtomicFileWriter::discard() noexcept {
    abandon();
    temporary_.clear();
}

}  // namespace dorvik
