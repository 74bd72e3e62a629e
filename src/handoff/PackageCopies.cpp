/*
 * Pairs each copy waiting in the batch with a record of its row, and settles the two together.
 * Keeping a copy adds to both under one key; landing looks each result up by that key, corrects
 * the run's three lists for copies that failed, and starts the follow-up jobs of those that
 * landed. Those jobs' tasks gather in a list that is awaited later or, at destruction, detached.
 */
#include "handoff/PackageCopies.h"

#include "platform/Background.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <iterator>

namespace dorvik {

// Runs every job on the background pool, on up to 8 threads; a job that throws is skipped.
QCoro::Task<> PackageCopies::runTogether(std::vector<std::function<void()>> jobs) {
    auto run = [jobs = std::move(jobs)] {
        forEach(jobs.size(), 8, [&jobs](std::size_t i) {
            try {
                jobs[i]();
            } catch (...) {
            }
        });
    };
    co_await background::run(std::move(run));
}

PackageCopies::~PackageCopies() {
    for (QCoro::Task<>& task : carrying_) background::detach(std::move(task), "handoff");
}

QCoro::Task<> PackageCopies::carriedOver() {
    // Taken into a local first: a landing during an await appends to the member, which would
    // invalidate this loop's iterators.
    std::vector<QCoro::Task<>> carrying = std::move(carrying_);
    carrying_.clear();
    for (QCoro::Task<>& task : carrying) co_await std::move(task);
}

void PackageCopies::keep(ImportCopier::PendingCopy copy, HandoffRowFailure ifUnlanded, Entries at,
                         OnceLanded onceLanded, std::optional<Follower> follower) {
    // The key is the row's index, so rows and batch must grow in step.
    const std::size_t key = rows_.size();
    batch_.keep(key, std::move(copy));
    std::function<void(const std::string&)> ifLeftOut;
    if (follower) {
        batch_.follow(key, std::move(follower->file), std::move(follower->name));
        ifLeftOut = std::move(follower->ifLeftOut);
    }
    rows_.push_back({std::move(ifUnlanded), at, std::move(onceLanded), std::move(ifLeftOut)});
}

QCoro::Task<> PackageCopies::land(std::vector<HandoffRowOutcome>& succeeded, std::vector<VideoItem>& packageClips,
                                  std::vector<HandoffRowFailure>& failed) {
    std::vector<Row> rows = std::move(rows_);
    // Emptying the list starts the next batch's keys at 0 again.
    rows_.clear();
    QCoro::Task<std::vector<CopyBatch::Landed>> settling = batch_.settle(ImportCopier::Existing::refuse);
    const std::vector<CopyBatch::Landed> landed = co_await std::move(settling);
    std::vector<Row*> unlanded;  // in row order, as the copies were kept
    std::vector<std::function<void()>> follow;
    for (const CopyBatch::Landed& copy : landed) {
        Row& row = rows[copy.key];
        if (copy.path) {
            // The job and identity move into the closure because it outlives this call's rows and
            // results.
            if (row.onceLanded)
                follow.push_back([job = std::move(row.onceLanded), identity = copy.identity] { job(identity); });
            if (copy.followerError && row.ifLeftOut) row.ifLeftOut(*copy.followerError);
            continue;
        }
        row.ifUnlanded.error = copy.error;
        unlanded.push_back(&row);
    }
    if (!follow.empty()) carrying_.push_back(runTogether(std::move(follow)));
    // From the last row back, so that the earlier rows' positions still hold.
    for (auto row = unlanded.rbegin(); row != unlanded.rend(); ++row) {
        // With failures at 3 and 5, erasing 5 first leaves 3 correct; the other way round, the
        // second would sit at 4.
        succeeded.erase(succeeded.begin() + std::ptrdiff_t((*row)->at.succeeded));
        packageClips.erase(packageClips.begin() + std::ptrdiff_t((*row)->at.packageClips));
    }
    // Each failure inserted moves the later rows' places one on.
    std::size_t inserted = 0;
    for (Row* row : unlanded) {
        // Two rows that both recorded 2 go in at 2 and 3, keeping row order.
        failed.insert(failed.begin() + std::ptrdiff_t(row->at.failed + inserted), std::move(row->ifUnlanded));
        ++inserted;
    }
}

}  // namespace dorvik
