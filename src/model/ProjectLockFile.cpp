#include "model/ProjectLockFile.h"

#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileError.h"

#include <sys/stat.h>

#include <cerrno>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// The byte of the lock file that each turn locks.
LockFile::Region regionOf(ProjectLockFile::Turn turn) { return turn == ProjectLockFile::Turn::records ? 0 : 1; }

// Whether a lock could not be taken because the file system takes none.
bool locksRefused(const FileError& e) { return e.code() == std::errc::no_lock_available; }

// Text that holds no record: nothing, or only the newlines a drive that cannot shorten the file leaves.
bool blank(std::string_view text) { return text.find_first_not_of('\n') == std::string_view::npos; }

}  // namespace

fs::path ProjectLockFile::of(const fs::path& projectFile) {
    return projectFile.parent_path() / ("." + projectFile.filename().string() + ".lock");
}

fs::path ProjectLockFile::turnOf(const fs::path& projectFile) {
    return projectFile.parent_path() / ("." + projectFile.filename().string() + ".turn");
}

std::optional<std::string> ProjectLockFile::placeOf(const fs::path& projectFile) {
    const fs::path folder = projectFile.parent_path().empty() ? fs::path(".") : projectFile.parent_path();
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) != 0) return std::nullopt;
    return std::to_string(facts.st_dev) + ":" + std::to_string(facts.st_ino);
}

ProjectLockFile::ProjectLockFile(fs::path projectFile, Turn turn, std::optional<LockFile> lock,
                                 std::optional<TurnFile> turnFile)
    : file_(std::move(projectFile)), turn_(turn), lock_(std::move(lock)), turnFile_(std::move(turnFile)) {}

ProjectLockFile::ProjectLockFile(ProjectLockFile&& other) noexcept
    : file_(std::move(other.file_)),
      turn_(other.turn_),
      lock_(std::move(other.lock_)),
      turnFile_(std::move(other.turnFile_)) {
    other.lock_.reset();
    other.turnFile_.reset();
}

ProjectLockFile ProjectLockFile::take(const fs::path& projectFile, Turn turn, TurnFile::Limits limits) {
    try {
        return ProjectLockFile(projectFile, turn, LockFile::exclusive(of(projectFile), regionOf(turn)), std::nullopt);
    } catch (const FileError& e) {
        if (!locksRefused(e)) throw;
    }
    return ProjectLockFile(projectFile, turn, std::nullopt, TurnFile::take(turnOf(projectFile), limits));
}

ProjectLockFile::~ProjectLockFile() {
    // A save under locks holds `writers` alone: `records` too, to know that no instance records itself meanwhile. The
    // turn file stands for both turns.
    if (turn_ != Turn::writers || !lock_) return;
    try {
        lock_->alsoLock(regionOf(Turn::records));
        if (const std::optional<std::string> text = records(); text && blank(*text)) lock_->remove();
    } catch (const FileError&) {
    }
}

std::optional<std::string> ProjectLockFile::records() const {
    std::string text;
    if (lock_) {
        if (lock_->size() > maxRecordBytes) return std::nullopt;
        text = lock_->read(maxRecordBytes);
    } else {
        try {
            text = CappedFileReader::read(of(file_), maxRecordBytes);
        } catch (const FileError& e) {
            if (e.kind() == FileError::Kind::tooLarge) return std::nullopt;
            if (!e.isNotFound()) throw;
        }
    }
    if (blank(text)) text.clear();
    return text;
}

void ProjectLockFile::setRecords(std::string_view text) {
    if (lock_) {
        lock_->write(text);
        return;
    }
    AtomicFileWriter writer(of(file_));
    writer.write(text);
    writer.commit();
}

void ProjectLockFile::removeUnlessSaving() {
    if (!lock_) {
        std::error_code ec;
        fs::remove(of(file_), ec);
        return;
    }
    if (lock_->tryAlsoLock(regionOf(Turn::writers)))
        lock_->remove();
    else
        lock_->write({});
}

std::optional<std::int64_t> ProjectLockFile::fileSystemNow() noexcept {
    return lock_ ? lock_->fileSystemNow() : turnFile_ ? turnFile_->fileSystemNow() : std::nullopt;
}

}  // namespace dorvik
