/*
 * Gathers finished byte copies under caller-chosen keys and lands them together in one background
 * job. Copies come in through add() or keep(), and small companion files are tied to them by key
 * through follow(). settle() takes both containers out of the object, flushes the copies first,
 * then names each copy followed by its companion, and syncs the folders last. That order puts
 * contents on disk before any name appears.
 */
#include "export/CopyBatch.h"

#include "platform/Background.h"
#include "platform/base/AtomicFileWriter.h"

#include <algorithm>
#include <functional>
#include <map>

namespace dorvik {

QCoro::Task<> CopyBatch::add(std::size_t key, std::filesystem::path source, std::filesystem::path destination,
                             ImportCopier::Progress progress, StopFlagPtr stop) {
    QCoro::Task<ImportCopier::PendingCopy> copying =
        ImportCopier::copyPendingAsync(std::move(source), std::move(destination), std::move(progress), std::move(stop));
    ImportCopier::PendingCopy copy = co_await std::move(copying);
    keep(key, std::move(copy));
}

void CopyBatch::keep(std::size_t key, ImportCopier::PendingCopy copy) { waiting_.push_back({key, std::move(copy)}); }

void CopyBatch::follow(std::size_t key, PendingFile file, NameFollower name) {
    // A second follower under the same key replaces the first, while `waiting_` accepts repeated
    // keys.
    followers_.insert_or_assign(key, Follower{std::move(file), std::move(name)});
}

bool CopyBatch::holds(std::size_t key) const {
    return std::any_of(waiting_.begin(), waiting_.end(), [key](const Waiting& w) { return w.key == key; });
}

QCoro::Task<std::vector<CopyBatch::Landed>> CopyBatch::settle(ImportCopier::Existing existing,
                                                             std::function<ImportCopier::NextName()> next) {
    // Both containers are emptied before the first suspension, so a copy added while the job runs
    // belongs to the next settle().
    std::vector<Waiting> batch = std::move(waiting_);
    waiting_.clear();
    std::map<std::size_t, Follower> followers = std::move(followers_);
    followers_.clear();
    if (batch.empty()) co_return std::vector<Landed>{};
    // The locals captured by reference live in the coroutine's frame, which stays suspended until
    // the job ends. `flush_` belongs to the object, so the batch must not be moved or destroyed
    // meanwhile.
    auto job = [&batch, &followers, existing, &next, &flush = flush_] {
        std::vector<ImportCopier::PendingCopy*> copies;
        for (Waiting& w : batch) copies.push_back(&w.copy);
        // One flush covers the copies and their followers alike: the followers were written before it.
        const std::vector<std::uint64_t> flushed = ImportCopier::PendingCopy::syncAll(copies, flush);
        std::map<std::size_t, std::string> unsynced;
        for (auto& [key, follower] : followers) {
            if (std::find(flushed.begin(), flushed.end(), follower.file.fileSystem()) != flushed.end()) {
                follower.file.syncedWithFileSystem();
                continue;
            }
            try {
                follower.file.sync();
            } catch (const std::exception& e) {
                // Kept by key instead of thrown, so one follower's failure does not stop the rest
                // of the batch.
                unsynced[key] = e.what();
            }
        }
        std::vector<Landed> out;
        // One file named in each folder, through which the folder is synced.
        std::map<std::filesystem::path, std::function<void()>> folders;
        for (Waiting& w : batch) {
            Landed landed{w.key, std::nullopt, {}, std::nullopt, std::nullopt};
            try {
                landed.path = w.copy.settle(existing, next ? next() : ImportCopier::NextName());
                landed.identity = w.copy.landedIdentity();
            } catch (const ImportCopier::CopyError& e) {
                landed.error = e.what();
            }
            const auto follower = followers.find(w.key);
            // Only the first file landed in a folder registers its sync: three copies into one
            // folder give one entry and one syncFolder().
            if (landed.path) folders.try_emplace(landed.path->parent_path(), [&copy = w.copy] { copy.syncFolder(); });
            if (landed.path && follower != followers.end()) {
                if (const auto failed = unsynced.find(w.key); failed != unsynced.end()) {
                    landed.followerError = failed->second;
                } else {
                    try {
                        PendingFile& file = follower->second.file;
                        // name() runs as an argument, before try_emplace looks for the folder, so
                        // the follower is named even when its folder is already registered.
                        folders.try_emplace(follower->second.name(file, *landed.path).parent_path(),
                                            [&file] { file.syncFolder(); });
                    } catch (const std::exception& e) {
                        landed.followerError = e.what();
                    }
                }
            }
            // A follower left unnamed goes now, here, off the awaiting thread; one that stays is named.
            if (follower != followers.end() && !follower->second.file.temporaryName().empty()) {
                PendingFile& file = follower->second.file;
                const std::string name = file.temporaryName();
                // The leftover's words join the follower's own error if it has one, otherwise the
                // copy's error, as when the copy itself did not land.
                if (!file.abandon())
                    (landed.followerError ? *landed.followerError : landed.error) +=
                        "; " + AtomicFileWriter::leftBehind(name);
            }
            out.push_back(std::move(landed));
        }
        // The new names are durable only once their folders are.
        for (const auto& [folder, sync] : folders) sync();
        return out;
    };
    co_return co_await background::run(std::move(job));
}

}  // namespace dorvik
