#pragma once
// Transcription jobs, one per clip. A job checks that the clip's media lies in a folder approved for the
// project, backs the project up, extracts the audio into a temporary WAV, runs the speech engine at the
// chosen tier, writes the transcript sidecar into the project's cache folder, records it on the clip
// through the store and, when asked, labels the speakers and rewrites the sidecar. Screens follow each
// clip's latest job in activeJobs(); the temporary audio is removed at every end.
//
// Engine work waits for a slot of the process-wide limits (JobSlots) and runs on the pool; everything else,
// the statuses included, lives on the GUI thread. A job holds its ProjectBinding: it is cancelled hard when
// its project closes or its clip leaves the project, and writes into the project only while both hold.
#include "import/TranscriptionQueue.h"
#include "jobs/JobSlots.h"
#include "speech/AudioExtraction.h"
#include "speech/DiarizationEngine.h"
#include "speech/TranscriptEngine.h"
#include "speech/TranscriptionJobStatus.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace dorvik {

class ProjectStore;
struct VideoItem;

class TranscriptionService : public QObject, public TranscriptionQueue {
    Q_OBJECT
public:
    using Phase = TranscriptionJobStatus::Phase;

    struct Services {
        std::shared_ptr<TranscriptEngine> engine;
        // Without one, jobs never label speakers.
        std::shared_ptr<DiarizationEngine> diarization;
        AudioExtraction extraction;
        // The process-wide limits on engine calls; without them the service makes its own of one each.
        std::shared_ptr<JobSlots> transcriptionSlots;
        std::shared_ptr<JobSlots> diarizationSlots;
    };

    explicit TranscriptionService(Services services, QObject* parent = nullptr);
    // Running jobs are cancelled hard; they end on their own without writing statuses.
    ~TranscriptionService() override;

    // Starts a job for the clip unless one is running for its id (then nothing changes). The clip's status
    // becomes extractingAudio, 0 at once.
    void enqueue(const VideoItem& clip, TranscriptionModelTier tier, ProjectStore& store, bool labelSpeakers) override;
    // One step further: none → graceful (the running step finishes, then the job ends cancelled),
    // graceful → hard (engine and extraction stop at their next check). Nothing without a running job.
    void cancel(const std::string& videoId);
    // Every running job hard.
    void cancelAll();

    bool hasJob(const std::string& videoId) const { return jobs_.contains(videoId); }
    std::size_t jobCount() const { return jobs_.size(); }
    // Each clip's latest status; an ended job's stays until a new job for the clip replaces it.
    const std::map<std::string, TranscriptionJobStatus>& activeJobs() const { return activeJobs_; }
    std::optional<TranscriptionJobStatus> status(const std::string& videoId) const;
    // Replaces the whole table; notifies only when it differs.
    void setActiveJobs(std::map<std::string, TranscriptionJobStatus> statuses);

signals:
    // Any status changed (the service's own writes always notify).
    void activeJobsChanged();

private:
    struct Job;
    struct Run;
    enum class EndKind { finished, cancelled, failed, quiet };
    struct Ending {
        EndKind kind = EndKind::finished;
        std::string text;  // the failure, or the speaker-label warning of a finished job
    };

    static QCoro::Task<> runJob(QPointer<TranscriptionService> self, std::shared_ptr<Run> run);
    static QCoro::Task<Ending> steps(QPointer<TranscriptionService> self, std::shared_ptr<Run> run);
    static QCoro::Task<Ending> labelSpeakers(QPointer<TranscriptionService> self, std::shared_ptr<Run> run);

    void writeStatus(const std::string& videoId, TranscriptionJobStatus status);
    void reportProgress(const std::string& videoId, double value);
    void watch(ProjectStore& store);
    void followProject(ProjectStore* store);
    void wakeCancelled();

    Services services_;
    std::map<std::string, std::shared_ptr<Job>> jobs_;
    std::map<std::string, TranscriptionJobStatus> activeJobs_;
    std::set<ProjectStore*> watched_;
};

}  // namespace dorvik
