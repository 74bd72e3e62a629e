#pragma once
// The whole-clip byte copies of a hand-off run that wait to land together (see CopyBatch), with what their rows
// recorded meanwhile. A row whose copy waits counts as succeeded at once; landing turns it into a failure, in
// its place in row order, when its copy cannot take its name. What a row does only once its copy is in place
// (its cache carry-over) waits with it, and runs after the landing for the copies that landed, on several
// threads: each is many small files, paid in system calls rather than bytes, so the next rows go on meanwhile
// and the run awaits it once at its end (carriedOver). A copy's camera sidecar, written ahead, lands right after
// it with the same flush. Lives on the GUI thread with the run.
#include "export/CopyBatch.h"
#include "handoff/HandoffRowFailure.h"
#include "handoff/HandoffRowOutcome.h"
#include "model/VideoItem.h"

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class PackageCopies {
public:
    // Copies waiting at most; each holds its temporary file open.
    static constexpr std::size_t kMostWaiting = 64;

    bool empty() const { return batch_.empty(); }
    bool full() const { return batch_.size() >= kMostWaiting; }

    // Where a row's entries go: the sizes of the run's succeeded, package clip and failed lists before the row
    // records its success (and nothing else).
    struct Entries {
        std::size_t succeeded = 0;
        std::size_t packageClips = 0;
        std::size_t failed = 0;
    };

    // A file that lands right after a row's copy (see CopyBatch::follow); `ifLeftOut` runs on this thread with
    // the sentence why, when the copy landed but the file could not.
    struct Follower {
        PendingFile file;
        CopyBatch::NameFollower name;
        std::function<void(const std::string& why)> ifLeftOut;
    };

    // `flush` as CopyBatch's.
    explicit PackageCopies(FileSystemFlush flush = {}) : batch_(std::move(flush)) {}
    PackageCopies(PackageCopies&&) noexcept = default;
    PackageCopies& operator=(PackageCopies&&) = delete;
    // A carry-over still under way runs on by itself.
    ~PackageCopies();

    // What runs once a copy has landed, given the identity of the file that took its name (CopyBatch::Landed).
    using OnceLanded = std::function<void(const std::optional<FileIdentity>& landed)>;

    // Keeps a written, checked copy waiting for its row. `ifUnlanded` becomes the row's failure, with the
    // copier's sentence, if the copy cannot land; `onceLanded` runs on a worker thread once it has landed and
    // must not throw.
    void keep(ImportCopier::PendingCopy copy, HandoffRowFailure ifUnlanded, Entries at, OnceLanded onceLanded = {},
              std::optional<Follower> follower = std::nullopt);

    // Lands every waiting copy together and folds each one that could not land into its row's failure: its
    // outcome and package clip leave the lists and its failure takes its place among the failures, then starts
    // the landed rows' `onceLanded` without awaiting them. Call only between rows, when every waiting row has
    // recorded its success. Never throws.
    QCoro::Task<> land(std::vector<HandoffRowOutcome>& succeeded, std::vector<VideoItem>& packageClips,
                       std::vector<HandoffRowFailure>& failed);
    // Returns once every `onceLanded` started so far has run. A run awaits it before it ends.
    QCoro::Task<> carriedOver();

private:
    static QCoro::Task<> runTogether(std::vector<std::function<void()>> jobs);

    struct Row {
        HandoffRowFailure ifUnlanded;
        Entries at;
        OnceLanded onceLanded;
        std::function<void(const std::string&)> ifLeftOut;
    };
    CopyBatch batch_;
    std::vector<Row> rows_;                  // by the copy's key
    std::vector<QCoro::Task<>> carrying_;    // the onceLanded of earlier landings, under way
};

}  // namespace dorvik
