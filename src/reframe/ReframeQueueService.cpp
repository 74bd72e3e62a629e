/*
 * Drives a list of render jobs as a chain: `append` starts `runNext` when idle, `runNext` detaches
 * one `runJob`, and the end of `runJob` calls `runNext` again until nothing is pending. `running_`
 * stays true across the whole chain, which is what keeps a second render from starting. Rows are
 * looked up by id after each wait, since the list may have grown or been trimmed meanwhile.
 * `currentToken_` belongs to the one running job and is replaced for the next.
 */
#include "reframe/ReframeQueueService.h"

#include "model/Project.h"
#include "platform/Background.h"
#include "platform/base/Uuid.h"
#include "reframe/ReframeDerivative.h"
#include "reframe/ReframePreferences.h"
#include "store/ClipFileResolver.h"
#include "store/MediaSourceGuard.h"
#include "store/ProjectStore.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace dorvik {

namespace {
constexpr const char* kLog = "ReframeQueueService";
}  // namespace

ReframeQueueService::ReframeQueueService(Renderer render, ReframePreferences& preferences, QObject* parent)
    : QObject(parent), render_(std::move(render)), preferences_(preferences) {}

// The detached `runJob` can outlive the queue. It holds its own share of the token, so the stop
// still reaches it, and its `self` pointer then reads null.
ReframeQueueService::~ReframeQueueService() {
    if (currentToken_) currentToken_->escalate(CancelStage::hard);
}

// The grade maker is built once here and each render is given a copy.
ReframeQueueService::Renderer ReframeQueueService::standardRenderer(ColorRenderService& colors) {
    return [grade = AVExportSession::engineGrade(colors)](ReframeExportService::Input input,
                                                          std::shared_ptr<CancelToken> token,
                                                          std::function<void(double)> progress) {
        return ReframeExportService::render(std::move(input), std::move(token), std::move(progress), grade);
    };
}

void ReframeQueueService::bindStore(ProjectStore* store) { store_ = store; }

// The pointer is good only until `jobs_` next grows or shrinks, so it must not be kept across a
// wait or a signal.
ReframeQueueService::Job* ReframeQueueService::find(const std::string& jobId) {
    const auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.id == jobId; });
    return it == jobs_.end() ? nullptr : &*it;
}

void ReframeQueueService::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    emit isRunningChanged(running);
}

void ReframeQueueService::append(std::vector<Job> jobs) {
    if (jobs.empty()) return;
    for (Job& job : jobs) {
        // One reservation is given up per job; from here `takenDestinations` reports the path
        // through the pending row instead.
        release(job.input.destination);
        jobs_.push_back(std::move(job));
    }
    emit jobsChanged();
    // While a job runs, its end picks up the new rows.
    if (!running_) runNext();
}

// Loops only to fail pending jobs when there is no store; otherwise it starts one job and returns.
void ReframeQueueService::runNext() {
    while (true) {
        const auto next = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.status == Job::Status::pending; });
        if (next == jobs_.end()) {
            setRunning(false);
            return;
        }
        if (!store_) {
            next->status = Job::Status::failed;
            next->errorMessage = kNoStoreText;
            next->input.folder = OpenFolder();
            emit jobsChanged();
            // The search begins afresh, because listeners of the signal may have changed the list.
            continue;
        }
        next->status = Job::Status::running;
        currentToken_ = std::make_shared<CancelToken>();
        // Copied before the signals below, so that `next` is not used once listeners have run and
        // may have changed the list.
        const Job job = *next;
        // The running render holds the folder from here until it ends; the list's row no longer does.
        next->input.folder = OpenFolder();
        emit jobsChanged();
        setRunning(true);
        background::detach(runJob(this, store_->binding(), job, currentToken_, render_, &preferences_), kLog);
        return;
    }
}

void ReframeQueueService::finishJob(const std::string& jobId, const std::function<void(Job&)>& change) {
    if (Job* job = find(jobId)) {
        change(*job);
        emit jobsChanged();
    }
}

// Static, with its parameters held by value, so the coroutine does not need the queue to live.
// After the wait, `self` is tested before each use, and a render that outlives the queue can still
// record its file.
QCoro::Task<> ReframeQueueService::runJob(QPointer<ReframeQueueService> self, ProjectBinding binding, Job job,
                                          std::shared_ptr<CancelToken> token, Renderer render,
                                          ReframePreferences* preferences) {
    std::exception_ptr failure;
    std::filesystem::path written;
    try {
        // The source must lie in a folder approved for the project the render started for.
        ProjectStore* store = binding.store();
        // Stays empty when the store is gone or has no project open.
        std::vector<std::string> roots;
        if (store && store->project()) roots = store->approvedMediaRoots().roots(store->project()->filePath);
        if (store)
            if (auto refused = ClipFileResolver(*store).refusal(job.sourceVideoId, job.input.source.string(), job.displayName))
                throw *refused;
        if (!MediaSourceGuard::isUnderApprovedRoot(job.input.source, roots))
            throw MediaSourceGuard::refusalOfUnapproved(job.input.source, job.displayName);
        // Captures the id rather than the row, whose address changes when the list grows. An
        // unchanged fraction sends no signal.
        std::function<void(double)> progress = [self, id = job.id](double fraction) {
            if (!self) return;
            if (Job* j = self->find(id); j && j->progress != fraction) {
                j->progress = fraction;
                emit self->jobsChanged();
            }
        };
        QCoro::Task<std::filesystem::path> rendering = render(job.input, token, std::move(progress));
        written = co_await std::move(rendering);
    } catch (...) {
        // Kept for later so that refusals and render errors share one path below, after which the
        // next job still starts.
        failure = std::current_exception();
    }

    // A render that completes despite a late cancel comes through here and counts as done. The
    // derivative is recorded before the row turns to done, so listeners told of the end can
    // already find it.
    if (!failure) {
        // Recorded only in the project the render started for, while it is still open.
        if (ProjectStore* store = binding.store()) {
            store->apply(reframe_derivative::record(reframe_derivative::make(
                newUuidString(), job.sourceVideoId, job.aspectPreset, job.input, written,
                std::chrono::system_clock::now())));
        }
        preferences->addRecentDestination(job.input.destination.parent_path());
        if (self) {
            self->finishJob(job.id, [&](Job& j) {
                j.status = Job::Status::done;
                j.progress = 1.0;
                j.resolvedOutputFile = written;
            });
        }
    } else if (self) {
        // The text stays as set here only when what was thrown is not a `std::exception`.
        std::string text = "Cancelled";
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        // The token decides, not the error: whatever a render throws after a hard stop is shown as
        // cancelled, without a message.
        const bool hard = token->stage() == CancelStage::hard;
        self->finishJob(job.id, [&](Job& j) {
            j.status = hard ? Job::Status::cancelled : Job::Status::failed;
            if (!hard) j.errorMessage = text;
        });
    }
    if (self) {
        // Cleared before `runNext`, which sets a new token if another job is pending; otherwise
        // the queue is left with none.
        self->currentToken_.reset();
        self->runNext();
    }
}

void ReframeQueueService::cancel(const std::string& jobId) {
    Job* job = find(jobId);
    if (!job) return;
    if (job->status == Job::Status::pending) {
        job->status = Job::Status::cancelled;
        job->input.folder = OpenFolder();
        emit jobsChanged();
        return;
    }
    if (job->status != Job::Status::running || !currentToken_) return;
    // A render takes no notice of a graceful stop, so a first Cancel that only asked for one would let the
    // render run to its end: the user's Cancel stops its pictures at once.
    currentToken_->escalate(CancelStage::hard);
}

// The running row has to stay, since `finishJob` looks it up by id to store the result.
void ReframeQueueService::clearCompleted() {
    const auto removed = std::erase_if(jobs_, [](const Job& j) { return !j.isActive(); });
    if (removed) emit jobsChanged();
}

void ReframeQueueService::cancelAll() {
    // The running row is not touched here; it turns to cancelled when its render ends with an
    // error.
    if (currentToken_) currentToken_->escalate(CancelStage::hard);
    for (Job& job : jobs_) {
        if (job.status != Job::Status::pending) continue;
        job.status = Job::Status::cancelled;
        job.input.folder = OpenFolder();
        emit jobsChanged();
    }
}

void ReframeQueueService::reserve(const std::filesystem::path& destination) { reserved_.insert(destination); }

void ReframeQueueService::release(const std::filesystem::path& destination) {
    // Erasing by iterator drops a single reservation. Erasing by value would drop every equal one,
    // including a reservation made by another choice.
    if (const auto it = reserved_.find(destination); it != reserved_.end()) reserved_.erase(it);
}

std::set<std::filesystem::path> ReframeQueueService::takenDestinations() const {
    std::set<std::filesystem::path> taken(reserved_.begin(), reserved_.end());
    for (const Job& job : jobs_)
        if (job.isActive()) taken.insert(job.input.destination);
    return taken;
}

}  // namespace dorvik
