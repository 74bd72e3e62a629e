#pragma once
// Byte copies that land together. Each copy writes its bytes into a hidden temporary file beside its destination
// and starts them towards the disk at once; settle() then syncs every waiting copy in one go on several threads,
// gives each its name in the order the copies were added (replacing what is there, or never, as the caller asks)
// and syncs each of their folders once. A small file that belongs beside a copy (a camera sidecar) follows it:
// written ahead as a PendingFile, flushed with the batch and named right after its copy, from the copy's final
// name. Every file is on stable storage before its name appears, and the flush is paid once for the batch rather
// than once per file. Dropped unsettled, the batch removes its temporary files.
// Lives on the thread that awaits it (the GUI thread); the copying and settling run on the background pool.
#include "import/ImportCopier.h"
#include "platform/base/FileSystemFlush.h"
#include "platform/base/PendingFile.h"
#include "platform/base/StopFlag.h"

#include <QCoro/QCoroTask>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class CopyBatch {
public:
    // Where one copy landed, or the text of its ImportCopier::CopyError; `key` is the one it was added with. A
    // landed copy's follower that could not land gives its sentence in `followerError`; `identity` is the landed
    // copy's (ImportCopier::PendingCopy::landedIdentity).
    struct Landed {
        std::size_t key = 0;
        std::optional<std::filesystem::path> path;
        std::string error;
        std::optional<std::string> followerError;
        std::optional<FileIdentity> identity;
    };

    // Names a follower once its copy has landed at `copy` and returns its path; throws an exception whose what()
    // says why it could not. Runs on the background pool.
    using NameFollower = std::function<std::filesystem::path(PendingFile& file, const std::filesystem::path& copy)>;

    // `flush` stands in for the system's flush of a file system (flushFileSystem) when given.
    explicit CopyBatch(FileSystemFlush flush = {}) : flush_(std::move(flush)) {}
    CopyBatch(CopyBatch&&) noexcept = default;
    CopyBatch& operator=(CopyBatch&&) noexcept = default;

    // Copies `source` into a temporary file beside `destination` and keeps it waiting under `key`. Progress,
    // cancellation and errors as ImportCopier::copyPending; a copy that throws is not kept.
    QCoro::Task<> add(std::size_t key, std::filesystem::path source, std::filesystem::path destination,
                      ImportCopier::Progress progress, StopFlagPtr stop = {});
    // Keeps a copy written elsewhere (ImportCopier::copyPending) waiting under `key`, as add() does.
    void keep(std::size_t key, ImportCopier::PendingCopy copy);

    // Keeps `file` waiting to land right after the copy kept under `key`, named by `name`. A copy that does not
    // land takes its follower with it.
    void follow(std::size_t key, PendingFile file, NameFollower name);
    // Whether the copy kept under `key` is still waiting.
    bool holds(std::size_t key) const;

    std::size_t size() const { return waiting_.size(); }
    bool empty() const { return waiting_.empty(); }

    // Lands every waiting copy, in the order added, and empties the batch. Not cancellable: a copy written is
    // kept. Never throws; a copy that could not be synced or named reports its error and leaves nothing behind.
    // With Existing::refuse a name found taken is never replaced: the copy takes the names a fresh `next()` offers
    // (on the background pool).
    QCoro::Task<std::vector<Landed>> settle(ImportCopier::Existing existing = ImportCopier::Existing::replace,
                                            std::function<ImportCopier::NextName()> next = {});

private:
    struct Waiting {
        std::size_t key;
        ImportCopier::PendingCopy copy;
    };
    struct Follower {
        PendingFile file;
        NameFollower name;
    };
    FileSystemFlush flush_;
    std::vector<Waiting> waiting_;
    std::map<std::size_t, Follower> followers_;  // by the key of the copy they follow
};

}  // namespace dorvik
