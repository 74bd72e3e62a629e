#pragma once
// Byte-for-byte copy of one file in 1 MiB chunks through a hidden temporary file beside the destination,
// synced before it takes the destination's name: the destination is the old file or the whole new one.
// A run of many copies writes them all first (copyPending) and settles them afterwards: by then the disk has
// written most of the bytes, and the syncs and the folder's sync are paid once for the batch, not per file.
#include "model/ContentHasher.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/FileSystemFlush.h"
#include "platform/base/KindedError.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/StopFlag.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvik {

class AtomicFileWriter;

namespace ImportCopier {

inline constexpr std::size_t kChunkSize = 1'048'576;

// Whether the copy may take the place of a file already at the destination.
enum class Existing { replace, refuse };

enum class CopyErrorKind { sourceUnreadable, destinationUnwritable, writeFailed, renameFailed };

class CopyError : public KindedError<CopyErrorKind> {
public:
    CopyError(Kind kind, std::filesystem::path path, std::string underlying);
    const std::filesystem::path& path() const { return path_; }
    // The underlying error's description, the part after ": ".
    const std::string& underlying() const { return underlying_; }

private:
    std::filesystem::path path_;
    std::string underlying_;
};

using Progress = std::function<void(uint64_t bytesCopied)>;
// With Existing::refuse: another destination in the same folder to try when the name was taken at the last
// moment (someone else wrote it meanwhile); an empty path gives up.
using NextName = std::function<std::filesystem::path(const std::filesystem::path& taken)>;

// Copies on the calling thread. `progress` gets the running total after each chunk. A raised `stop` is
// honoured before the first chunk and after each one and throws TaskCancelled. With Existing::refuse an
// existing destination is never replaced: the copy takes the names `next` offers, and fails with renameFailed
// when none is free. Returns where the copy landed.
// Throws CopyError or TaskCancelled; every failure removes the temporary file.
std::filesystem::path copyBlocking(const std::filesystem::path& source, const std::filesystem::path& destination,
                                   const Progress& progress, const StopFlagPtr& stop = {},
                                   Existing existing = Existing::replace, const NextName& next = {});
// The same into the open `folder` as `name`, written through it (see copyPending).
std::filesystem::path copyBlocking(const std::filesystem::path& source, const OpenFolder& folder,
                                   const std::string& name, const Progress& progress, const StopFlagPtr& stop = {},
                                   Existing existing = Existing::replace, const NextName& next = {});

// When a pending copy's bytes start towards the disk. `eachChunk` starts each chunk as it is written, so that a
// settle soon after finds little left; the start waits for room in the disk's queue, so it stalls the copy.
// `atSync` leaves them to the kernel and the sync: for a caller that syncs earlier copies while it writes more.
enum class Writeback { eachChunk, atSync };

// A copy whose bytes are all in its temporary file and on their way to the disk, not yet in place. Dropped
// unsettled, it removes its temporary file.
class PendingCopy {
public:
    PendingCopy(PendingCopy&&) noexcept;
    PendingCopy& operator=(PendingCopy&&) noexcept;
    ~PendingCopy();

    // Syncs the copy to stable storage and then gives it its name, as copyBlocking does, except that the folder
    // is not synced: the caller syncs each folder once (syncFolder) after settling into it.
    // Returns where the copy landed. Throws CopyError renameFailed; the temporary file is then removed.
    std::filesystem::path settle(Existing existing = Existing::replace, const NextName& next = {});
    // Once settled: the identity of the file that took the name, from the file written (never looked up by its
    // name, which someone may have given another file since). Absent before, or when it could not be examined.
    std::optional<FileIdentity> landedIdentity() const;

    // Syncs every copy of `copies` not yet synced to stable storage, with one flush of their filesystem (a sync
    // per file where that flush fails) rather than one flush per file. Touches nothing but the copies, so it may
    // run while other copies are written. A copy that cannot be synced keeps the error for its settle, which
    // then fails with it. `flush` stands in for the system's flush when given. Returns the file systems flushed
    // without error, whose other files written before the call are on stable storage too.
    static std::vector<std::uint64_t> syncAll(const std::vector<PendingCopy*>& copies,
                                              const FileSystemFlush& flush = {});

    // Settles every copy of `copies` as settle(existing, nextName(i)) would, in order, after syncAll.
    // Returns, for each copy, where it landed or the text of its CopyError.
    struct Landed {
        std::optional<std::filesystem::path> path;
        std::string error;
    };
    static std::vector<Landed> settleAll(std::vector<PendingCopy*> copies, Existing existing,
                                         const std::function<NextName(std::size_t)>& nextName);

    // The size and quick fingerprint of the copy as written, read back from its temporary file before it is
    // settled: at most its first and last MiB, which the copy has just written. Throws ContentHasher::HashError.
    ContentHasher::Measured measure() const;

    // Makes the names in the copy's folder durable, through the folder it was written through.
    void syncFolder() const noexcept;

    // Removes the temporary file now, unsettled. False when it stays (its folder or drive gone): its name is then
    // temporaryName().
    bool abandon() noexcept;
    std::string temporaryName() const;

private:
    friend PendingCopy copyPending(const std::filesystem::path&, const OpenFolder&, const std::string&,
                                   const Progress&, const StopFlagPtr&, Writeback);
    explicit PendingCopy(std::unique_ptr<AtomicFileWriter> out);
    std::unique_ptr<AtomicFileWriter> out_;
    std::string syncError_;  // why syncAll could not sync it
};

// The copy up to its settling, on the calling thread: progress, cancellation and errors as copyBlocking. The
// destination's folder is made when missing and opened, and the copy written through it as below.
PendingCopy copyPending(const std::filesystem::path& source, const std::filesystem::path& destination,
                        const Progress& progress, const StopFlagPtr& stop = {},
                        Writeback writeback = Writeback::eachChunk);
// The copy into the open `folder` as `name`, written, named and removed through the folder's descriptor (see
// AtomicFileWriter): a folder renamed, swapped or gone mid-copy fails it, saying so. A source larger than the
// folder's drive holds (OpenFolder::fileSizeLimit) is refused before a byte is read.
PendingCopy copyPending(const std::filesystem::path& source, const OpenFolder& folder, const std::string& name,
                        const Progress& progress, const StopFlagPtr& stop = {},
                        Writeback writeback = Writeback::eachChunk);
// The same on the background pool.
QCoro::Task<PendingCopy> copyPendingAsync(std::filesystem::path source, std::filesystem::path destination,
                                          Progress progress, StopFlagPtr stop = {},
                                          Writeback writeback = Writeback::eachChunk);
QCoro::Task<PendingCopy> copyPendingAsync(std::filesystem::path source, OpenFolder folder, std::string name,
                                          Progress progress, StopFlagPtr stop = {},
                                          Writeback writeback = Writeback::eachChunk);

// The same on the background pool; `progress` and `next` are called on the pool's thread.
QCoro::Task<std::filesystem::path> copy(std::filesystem::path source, std::filesystem::path destination,
                                        Progress progress, StopFlagPtr stop = {},
                                        Existing existing = Existing::replace, NextName next = {});

// The temporary name: temporary_name::forNewFile with the destination's extension (without its dot).
std::string temporaryName(const std::filesystem::path& destination);

}  // namespace ImportCopier

}  // namespace dorvik
