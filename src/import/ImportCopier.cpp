/*
 * Copies a file in two stages: copyPending puts all the bytes in a temporary file, and settle
 * gives that file its final name. copyBlocking runs both for one file and then syncs the folder,
 * while a batch keeps its PendingCopy objects and hands them to settleAll, which syncs them
 * together before naming them in order. A sync failure is stored in the copy and thrown when it is
 * settled. FileErrors from the layer below become CopyErrors whose kind tells the stage that
 * failed. The coroutines run the same blocking functions on the background pool.
 */
#include "import/ImportCopier.h"

#include "platform/base/AtomicFileWriter.h"
#include "platform/Background.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/NameClaim.h"
#include "platform/base/TaskCancelled.h"
#include "platform/base/TemporaryName.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <map>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dorvik::ImportCopier {

namespace {

// Shows the file name without its folder: a failed rename of /x/C0001.MP4 reads "Rename failed for
// C0001.MP4: " and then the underlying reason.
std::string describe(CopyError::Kind kind, const std::filesystem::path& path, const std::string& underlying) {
    const char* lead = "";
    switch (kind) {
        case CopyError::Kind::sourceUnreadable: lead = "Cannot read "; break;
        case CopyError::Kind::destinationUnwritable: lead = "Cannot write to "; break;
        case CopyError::Kind::writeFailed: lead = "Write failed for "; break;
        case CopyError::Kind::renameFailed: lead = "Rename failed for "; break;
    }
    return lead + path.filename().string() + ": " + underlying;
}

}  // namespace

// The base is built first, so describe sees both strings before the members take them over.
CopyError::CopyError(Kind kind, std::filesystem::path path, std::string underlying)
    : KindedError(kind, describe(kind, path, underlying)),
      path_(std::move(path)),
      underlying_(std::move(underlying)) {}

// "C0001.MP4" passes on "MP4"; a name without an extension passes an empty string.
std::string temporaryName(const std::filesystem::path& destination) {
    std::string ext = destination.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return temporary_name::forNewFile(ext);
}

PendingCopy::PendingCopy(std::unique_ptr<AtomicFileWriter> out) : out_(std::move(out)) {}
// The moves and the destructor are defined here because the header only forward-declares
// AtomicFileWriter, and unique_ptr needs the whole type to delete it.
PendingCopy::PendingCopy(PendingCopy&&) noexcept = default;
PendingCopy& PendingCopy::operator=(PendingCopy&&) noexcept = default;
PendingCopy::~PendingCopy() = default;

// An error kept by syncAll is thrown before any commit, so a copy that could not be synced never
// takes the destination's name.
std::filesystem::path PendingCopy::settle(Existing existing, const NextName& next) {
    if (!syncError_.empty()) throw CopyError(CopyError::Kind::renameFailed, out_->target(), syncError_);
    out_->setFolderSync(AtomicFileWriter::FolderSync::byCaller);
    try {
        if (existing == Existing::replace)
            out_->commit();
        else
            out_->commitWithoutReplacing(next);
    } catch (const FileError& e) {
        throw CopyError(CopyError::Kind::renameFailed, out_->target(), e.reason());
    }
    // Read after the commit, since with Existing::refuse the copy may have landed under a name
    // that next offered.
    return out_->target();
}

// A moved-from copy has no writer and answers with nothing. settle and measure make no such check
// and need a live copy.
std::optional<FileIdentity> PendingCopy::landedIdentity() const {
    return out_ ? out_->committedIdentity() : std::nullopt;
}

ContentHasher::Measured PendingCopy::measure() const { return ContentHasher::measure(out_->temporaryPath()); }

void PendingCopy::syncFolder() const noexcept {
    if (out_) out_->syncFolder();
}

// Without a writer there is nothing to remove, which counts as success.
bool PendingCopy::abandon() noexcept { return !out_ || out_->abandon(); }

std::string PendingCopy::temporaryName() const { return out_ ? out_->temporaryName() : std::string(); }

std::vector<std::uint64_t> PendingCopy::syncAll(const std::vector<PendingCopy*>& copies,
                                                const FileSystemFlush& flush) {
    // One flush of each filesystem the copies are on writes them all with one journal commit. Where it reports an
    // error the copies there take a sync each, so that only those that cannot be written fail.
    std::map<std::uint64_t, std::vector<PendingCopy*>> byFileSystem;
    // Copies already synced are passed over, so a batch synced early costs little when settleAll
    // calls this again. One that failed is not retried and keeps its first error.
    for (PendingCopy* copy : copies)
        if (copy->syncError_.empty() && !copy->out_->synced()) byFileSystem[copy->out_->fileSystem()].push_back(copy);
    std::vector<PendingCopy*> ownSync;
    std::vector<std::uint64_t> flushed;
    for (const auto& [fileSystem, members] : byFileSystem) {
        // Any member can stand for its group, as all share one filesystem. Group 0 is never
        // flushed as a whole. With two copies on filesystem 7 and one on 0, a good flush covers
        // the two, the third syncs alone, and {7} is returned.
        if (fileSystem != 0 && members.front()->out_->syncFileSystem(flush)) {
            flushed.push_back(fileSystem);
            for (PendingCopy* copy : members) copy->out_->syncedWithFileSystem();
        } else {
            ownSync.insert(ownSync.end(), members.begin(), members.end());
        }
    }
    // Each sync waits on the disk, so several run at once.
    forEach(ownSync.size(), 8, [&ownSync](std::size_t k) {
        // Caught inside the job so that one bad file does not stop the other syncs. Each job
        // writes only its own copy's error, which needs no lock as long as no copy is listed
        // twice.
        try {
            ownSync[k]->out_->sync();
        } catch (const FileError& e) {
            ownSync[k]->syncError_ = e.reason();
        }
    });
    return flushed;
}

std::vector<PendingCopy::Landed> PendingCopy::settleAll(std::vector<PendingCopy*> copies, Existing existing,
                                                       const std::function<NextName(std::size_t)>& nextName) {
    syncAll(copies);
    // Results keep the order of the input: landed[i] belongs to copies[i].
    std::vector<Landed> landed(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        try {
            // nextName(i) is asked only when copy i is about to settle, after the earlier ones
            // have taken their names.
            landed[i].path = copies[i]->settle(existing, nextName ? nextName(i) : NextName());
        } catch (const CopyError& e) {
            // A CopyError is recorded and the batch goes on; any other exception leaves the
            // function.
            landed[i].error = e.what();
        }
    }
    return landed;
}

PendingCopy copyPending(const std::filesystem::path& source, const std::filesystem::path& destination,
                        const Progress& progress, const StopFlagPtr& stop, Writeback writeback) {
    OpenFolder folder;
    try {
        folder = OpenFolder::makeFollowingLinks(destination.parent_path());
    } catch (const FileError& e) {
        throw CopyError(CopyError::Kind::destinationUnwritable, destination, e.reason());
    }
    return copyPending(source, folder, destination.filename().string(), progress, stop, writeback);
}

PendingCopy copyPending(const std::filesystem::path& source, const OpenFolder& folder, const std::string& name,
                        const Progress& progress, const StopFlagPtr& stop, Writeback writeback) {
    // Used for error messages and for the temporary name's extension; the writing itself goes
    // through the open folder.
    const std::filesystem::path destination = folder / name;
    FileDescriptor in;
    try {
        in = FileDescriptor::openRegularForReading(source);
    } catch (const FileError& e) {
        throw CopyError(CopyError::Kind::sourceUnreadable, source, e.reason());
    }
    // A file its drive cannot hold is refused before the work, not when the drive refuses its last bytes.
    struct stat facts {};
    // The size comes from the open descriptor, so it is that of the file about to be read. A size
    // equal to the limit passes, and when there is no limit or fstat fails the check is skipped.
    if (const auto& limit = folder.fileSizeLimit();
        limit && ::fstat(in.get(), &facts) == 0 && std::uint64_t(facts.st_size) > limit->largest)
        throw CopyError(CopyError::Kind::destinationUnwritable, destination,
                        drive_limits::tooLargeReason(std::uint64_t(facts.st_size), *limit));
    // Every failure below leaves the writer uncommitted, which removes its temporary file.
    std::unique_ptr<AtomicFileWriter> out;
    try {
        tryName(folder.fd(), name, destination);  // a name the drive cannot hold is refused before any byte is copied
        out = std::make_unique<AtomicFileWriter>(folder, name, temporaryName(destination));
    } catch (const FileError& e) {
        // The temporary file is ours alone: the user is told of the destination and why its folder refused.
        const std::string why = folder.whyWriteFailed(-1, e.code());
        // When the folder offers no explanation, the error's own reason is used.
        throw CopyError(CopyError::Kind::destinationUnwritable, destination, why.empty() ? e.reason() : why);
    }
    // Without a stop flag the copy cannot be cancelled.
    const auto checkStop = [&] {
        if (stop && stop->stopRequested()) throw TaskCancelled();
    };

    uint64_t total = 0;
    checkStop();
    while (true) {
        std::size_t n = 0;
        try {
            n = out->appendFrom(in.get(), kChunkSize);
        } catch (const FileError& e) {
            // Any failure inside appendFrom is reported against the destination, as the call
            // covers both the reading and the writing.
            throw CopyError(CopyError::Kind::writeFailed, destination, e.reason());
        }
        // Zero bytes marks the end of the source. An empty source ends here on the first pass,
        // with no progress call, and still yields a pending copy.
        if (n == 0) break;
        // The disk starts on each chunk at once rather than all at the sync.
        if (writeback == Writeback::eachChunk) out->startWriteback(total, static_cast<uint64_t>(n));
        // Added only after the writeback call, which needs the chunk's starting offset: a third
        // full chunk starts at 2,097,152, and progress then reports 3,145,728.
        total += static_cast<uint64_t>(n);
        if (progress) progress(total);
        // Also runs after the last chunk, so a stop raised then still throws although every byte
        // has been written.
        checkStop();
    }
    return PendingCopy(std::move(out));
}

std::filesystem::path copyBlocking(const std::filesystem::path& source, const std::filesystem::path& destination,
                                   const Progress& progress, const StopFlagPtr& stop, Existing existing,
                                   const NextName& next) {
    PendingCopy copy = copyPending(source, destination, progress, stop);
    const std::filesystem::path landed = copy.settle(existing, next);
    // settle leaves the folder unsynced, so without this call the new name might not survive a
    // power loss.
    copy.syncFolder();
    return landed;
}

std::filesystem::path copyBlocking(const std::filesystem::path& source, const OpenFolder& folder,
                                   const std::string& name, const Progress& progress, const StopFlagPtr& stop,
                                   Existing existing, const NextName& next) {
    PendingCopy copy = copyPending(source, folder, name, progress, stop);
    const std::filesystem::path landed = copy.settle(existing, next);
    copy.syncFolder();
    return landed;
}

QCoro::Task<PendingCopy> copyPendingAsync(std::filesystem::path source, std::filesystem::path destination,
                                          Progress progress, StopFlagPtr stop, Writeback writeback) {
    // Captures by value, so the job owns its paths, callbacks and stop flag while it runs on
    // another thread.
    auto job = [=] { return copyPending(source, destination, progress, stop, writeback); };
    co_return co_await background::run(std::move(job));
}

QCoro::Task<PendingCopy> copyPendingAsync(std::filesystem::path source, OpenFolder folder, std::string name,
                                          Progress progress, StopFlagPtr stop, Writeback writeback) {
    // The job holds its own OpenFolder, so the caller's may go away meanwhile.
    auto job = [=] { return copyPending(source, folder, name, progress, stop, writeback); };
    co_return co_await background::run(std::move(job));
}

QCoro::Task<std::filesystem::path> copy(std::filesystem::path source, std::filesystem::path destination,
                                        Progress progress, StopFlagPtr stop, Existing existing, NextName next) {
    // Settling and the folder sync run on the pool as well, so the awaiting thread does not wait
    // on the disk.
    auto job = [=] { return copyBlocking(source, destination, progress, stop, existing, next); };
    co_return co_await background::run(std::move(job));
}

}  // namespace dorvik::ImportCopier
