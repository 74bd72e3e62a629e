#pragma once
// Runs reframe renders one at a time in the order they were added, and records each finished file in the open
// project as a `reframe` derivative. Holds the list the queue panel shows: each job's status, progress and error.
// Lives on the GUI thread. Cancelling a running job stops its render at once (a render has no graceful stop).
// A render is bound to the project open when it started: its derivative is recorded only while
// that project is still open.
#include "platform/base/CancelToken.h"
#include "reframe/ReframeAspectPreset.h"
#include "reframe/ReframeExportService.h"
#include "store/ProjectBinding.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dorvik {

class ColorRenderService;
class ProjectStore;
class ReframePreferences;

class ReframeQueueService : public QObject {
    Q_OBJECT
public:
    struct Job {
        enum class Status { pending, running, done, cancelled, failed };

        std::string id;
        std::string sourceVideoId;
        std::string displayName;  // the queue panel's row text ("clip.mov → 9:16")
        ReframeAspectPreset aspectPreset = ReframeAspectPreset::vertical9x16;
        // Its folder is held while the job is pending or running, released when it ends (a held folder keeps its
        // drive busy).
        ReframeExportService::Input input;
        Status status = Status::pending;
        double progress = 0;
        std::optional<std::string> errorMessage;
        std::optional<std::filesystem::path> resolvedOutputFile;  // the file written, once done

        bool isActive() const { return status == Status::pending || status == Status::running; }
        friend bool operator==(const Job&, const Job&) = default;
    };

    // Renders one job: the input, the job's token (hard stops it) and fractions done on the calling thread.
    using Renderer = std::function<QCoro::Task<std::filesystem::path>(
        ReframeExportService::Input, std::shared_ptr<CancelToken>, std::function<void(double)>)>;

    // The renderer of the media layer, grading with `colors`, which must outlive the queue.
    static Renderer standardRenderer(ColorRenderService& colors);

    static inline const std::string kNoStoreText = "No project store bound to the queue.";

    // `preferences` must outlive the queue.
    ReframeQueueService(Renderer render, ReframePreferences& preferences, QObject* parent = nullptr);
    ~ReframeQueueService() override;

    const std::vector<Job>& jobs() const { return jobs_; }
    bool isRunning() const { return running_; }

    // The store whose open project receives the derivatives; held weakly.
    void bindStore(ProjectStore* store);

    // Appends pending jobs (their destinations stop being merely reserved) and starts the first when idle.
    void append(std::vector<Job> jobs);
    // Starts the first pending job, or marks the queue idle. Only for an idle queue: each job's end calls it again.
    void runNext();
    // A pending job is cancelled at once; a running one is stopped hard. Nothing for an unknown or
    // finished job.
    void cancel(const std::string& jobId);
    // Drops the done, cancelled and failed jobs.
    void clearCompleted();
    // Stops the running job hard and cancels every pending one.
    void cancelAll();

    // Output names: a destination chosen for a job not appended yet (its backup still running) is reserved, so
    // a second choice made meanwhile does not take it too. `append` releases it; so does `release`.
    void reserve(const std::filesystem::path& destination);
    void release(const std::filesystem::path& destination);
    // The destinations of pending and running jobs, and the reserved ones.
    std::set<std::filesystem::path> takenDestinations() const;

    // The token of the running job; empty when none runs.
    std::shared_ptr<CancelToken> currentCancelToken() const { return currentToken_; }

signals:
    void jobsChanged();
    void isRunningChanged(bool running);

private:
    static QCoro::Task<> runJob(QPointer<ReframeQueueService> self, ProjectBinding binding, Job job,
                                std::shared_ptr<CancelToken> token, Renderer render, ReframePreferences* preferences);
    Job* find(const std::string& jobId);
    void setRunning(bool running);
    void finishJob(const std::string& jobId, const std::function<void(Job&)>& change);

    Renderer render_;
    ReframePreferences& preferences_;
    std::vector<Job> jobs_;
    bool running_ = false;
    QPointer<ProjectStore> store_;
    std::shared_ptr<CancelToken> currentToken_;
    std::multiset<std::filesystem::path> reserved_;
};

}  // namespace dorvik
