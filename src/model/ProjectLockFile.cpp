#include "model/ProjectLockFile.h"

#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileError.h"
#include "platform/base/FittedName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// The bytes of the lock file a holder locks: byte 1, then byte 0, in the order in which earlier versions' saves took
// theirs, so that nobody waits for a byte while holding the one another waits for.
constexpr LockFile::Region kSaving = 1;
constexpr LockFile::Region kRecording = 0;

// Text that holds no record: nothing, or only the newlines a drive that cannot shorten the file leaves.
bool blank(std::string_view text) { return text.find_first_not_of('\n') == std::string_view::npos; }

// The permissions of the project file, which its lock and turn files take; none for a project not written yet.
std::optional<mode_t> permissionsOf(const fs::path& projectFile) {
    struct stat facts {};
    if (::stat(projectFile.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
    return facts.st_mode & 0666;
}

// Tells `limits.onWait` of a wait for the bytes another holder locked, as TurnFile tells a wait for its file: whom, as
// the turn file `turn` names its holder, once the wait has lasted `noticeAfter`, and its end.
class BytesWait {
public:
    BytesWait(const TurnFile::Limits& limits, fs::path turn)
        : limits_(limits), turn_(std::move(turn)), since_(std::chrono::steady_clock::now()) {}
    ~BytesWait() {
        if (told_) limits_.onWait(std::nullopt);
    }
    BytesWait(const BytesWait&) = delete;
    BytesWait& operator=(const BytesWait&) = delete;

    // LockFile::Waiting: asked again until the wait is told.
    bool waiting() {
        if (std::chrono::steady_clock::now() - since_ < limits_.noticeAfter) return true;
        told_ = true;
        limits_.onWait(TurnFile::holderAt(turn_, limits_));
        return false;
    }

private:
    const TurnFile::Limits& limits_;
    fs::path turn_;
    std::chrono::steady_clock::time_point since_;
    bool told_ = false;
};

// The lock file opened and its bytes locked; none where that cannot be had: the drive refuses locks (ENOLCK), this
// account may not write the file another made (EACCES), or something else stands at its name. The turn file alone
// is the turn then. A wait for the bytes is told as a wait for the turn file `turn` is.
std::optional<LockFile> lockedBytes(const fs::path& lockFile, std::optional<mode_t> mode, const fs::path& turn,
                                    const TurnFile::Limits& limits) {
    BytesWait wait(limits, turn);
    LockFile::Waiting waiting;
    if (limits.onWait) waiting = [&wait] { return wait.waiting(); };
    try {
        LockFile lock = LockFile::exclusive(lockFile, kSaving, mode, waiting);
        lock.alsoLock(kRecording, waiting);
        return lock;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// ".<project file name><suffix>" beside the project file, fitted to a file name's length.
fs::path besideProject(const fs::path& projectFile, std::string_view suffix) {
    return projectFile.parent_path() / fitted_name::withSuffix("." + projectFile.filename().string(), suffix);
}

}  // namespace

fs::path ProjectLockFile::of(const fs::path& projectFile) { return besideProject(projectFile, ".lock"); }

fs::path ProjectLockFile::turnOf(const fs::path& projectFile) { return besideProject(projectFile, ".turn"); }

std::optional<std::string> ProjectLockFile::placeOf(const fs::path& projectFile) {
    const fs::path folder = projectFile.parent_path().empty() ? fs::path(".") : projectFile.parent_path();
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) != 0) return std::nullopt;
    return std::to_string(facts.st_dev) + ":" + std::to_string(facts.st_ino);
}

ProjectLockFile::ProjectLockFile(fs::path projectFile, std::optional<LockFile> lock, TurnFile turnFile)
    : file_(std::move(projectFile)), lock_(std::move(lock)), turnFile_(std::move(turnFile)) {}

ProjectLockFile::ProjectLockFile(ProjectLockFile&& other) noexcept
    : file_(std::move(other.file_)), lock_(std::move(other.lock_)), turnFile_(std::move(other.turnFile_)) {
    other.lock_.reset();
    other.turnFile_.reset();
}

ProjectLockFile ProjectLockFile::take(const fs::path& projectFile, TurnFile::Limits limits) {
    const std::optional<mode_t> mode = permissionsOf(projectFile);
    for (;;) {
        std::optional<LockFile> lock = lockedBytes(of(projectFile), mode, turnOf(projectFile), limits);
        TurnFile turn = TurnFile::take(turnOf(projectFile), limits, mode);
        // An instance without locks may have replaced the lock file while this one waited for the turn file: the
        // bytes locked are then another file's, which no later holder locks.
        if (!lock || lock->stillAtPath()) return ProjectLockFile(projectFile, std::move(lock), std::move(turn));
    }
}

ProjectLockFile::~ProjectLockFile() {
    if (!turnFile_) return;
    try {
        if (const std::optional<std::string> text = records(); text && text->empty() && fs::exists(of(file_)))
            remove();
    } catch (const std::exception&) {
    }
}

std::optional<std::string> ProjectLockFile::records() const {
    std::string text;
    try {
        text = CappedFileReader::read(of(file_), maxRecordBytes);
    } catch (const FileError& e) {
        if (e.kind() == FileError::Kind::tooLarge) return std::nullopt;
        if (!e.isNotFound()) throw;
    }
    if (blank(text)) text.clear();
    return text;
}

void ProjectLockFile::setRecords(std::string_view text) {
    AtomicFileWriter writer(of(file_));
    writer.write(text);
    if (const std::optional<mode_t> mode = permissionsOf(file_)) writer.setMode(*mode);
    writer.commit();
}

void ProjectLockFile::remove() noexcept {
    // Under locks the name is removed only while it leads to the file locked; the turn file keeps every other
    // writer of the name off meanwhile.
    if (lock_) {
        try {
            lock_->remove();
        } catch (const std::exception&) {
        }
        return;
    }
    ::unlink(of(file_).c_str());
}

std::optional<std::int64_t> ProjectLockFile::fileSystemNow() noexcept {
    return turnFile_ ? turnFile_->fileSystemNow() : std::nullopt;
}

}  // namespace dorvik
