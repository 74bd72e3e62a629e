#include "store/LogFormatBackfill.h"

#include "model/DetectedLogFormat.h"
#include "model/Project.h"
#include "platform/Background.h"
#include "platform/media/MediaType.h"
#include "store/ClipEdits.h"
#include "store/MediaSourceGuard.h"
#include "store/ProjectStore.h"

#include <QPointer>

#include <coroutine>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

using Detection = ProjectStoreServices::LogFormatDetection;
using clip_edits::LogFormatFinding;

struct Candidate {
    std::string id;
    std::string sourcePath;  // as it was when the run started
};

// Resumes the awaiting coroutine after a delay on the clock, on the calling thread's event loop. The wait is
// kept in `slot`, owned by the coroutine, so that the awaiter itself stays trivially copyable.
struct Pause {
    DebounceClock* clock;
    std::chrono::nanoseconds delay;
    std::unique_ptr<DebounceClock::Wait>* slot;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        *slot = clock->after(delay, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

bool isReadableVideo(const std::string& sourcePath) {
    if (sourcePath.empty() || sourcePath.find('\0') != std::string::npos) return false;
    const fs::path file(sourcePath);
    return MediaSourceGuard::isRegularFile(file) && media_type::isVideoFile(file);
}

QCoro::Task<> runBackfill(QPointer<ProjectStore> store, std::shared_ptr<Detection> detection,
                          std::shared_ptr<DebounceClock> clock, std::shared_ptr<std::set<std::string>> running,
                          std::string projectId, std::optional<fs::path> file, std::vector<Candidate> candidates) {
    // The id leaves the running set however the run ends, so that the next opening can start again.
    struct Leave {
        std::shared_ptr<std::set<std::string>> running;
        std::string id;
        ~Leave() { running->erase(id); }
    } leave{running, projectId};

    // Another project open (even one with the same id from another file) ends the run: its clips are not
    // ours to fill and its flag not ours to set.
    auto bound = [&] {
        return store && store->project() && store->project()->id == projectId && store->filePath() == file;
    };
    std::vector<LogFormatFinding> pending;
    std::unique_ptr<DebounceClock::Wait> pauseWait;
    for (const Candidate& candidate : candidates) {
        if (!bound()) co_return;
        if (!store->project()->videos.indexOf(candidate.id)) continue;  // deleted meanwhile
        if (!isReadableVideo(candidate.sourcePath)) continue;
        Detection::Guess guess{DetectedLogFormat::unknown, 0.0};
        try {
            guess = co_await detection->detect(fs::path(candidate.sourcePath));
        } catch (const std::exception&) {
            // The detector reports what it cannot read as unknown; anything thrown all the same is the same.
        }
        if (!bound()) co_return;
        pending.push_back({candidate.id, guess.first, guess.second});
        if (pending.size() == LogFormatBackfill::kBatchSize)
            store->apply(clip_edits::fillMissingLogFormats(std::exchange(pending, {})));
        const Pause pause{clock.get(), LogFormatBackfill::kPause, &pauseWait};
        co_await pause;
    }
    if (!bound()) co_return;
    store->apply(clip_edits::fillMissingLogFormats(std::move(pending)));
    // Skipped clips (missing files, not video) are not tried again on later openings.
    store->apply(clip_edits::markLogFormatBackfillCompleted());
}

}  // namespace

LogFormatBackfill::LogFormatBackfill(std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection,
                                     std::shared_ptr<DebounceClock> clock)
    : detection_(std::move(detection)), clock_(std::move(clock)) {}

void LogFormatBackfill::backfillIfNeeded(ProjectStore& store) {
    const Project* project = store.project();
    if (!project || project->logFormatBackfillCompleted.value_or(false) || running_->contains(project->id)) return;
    // Its edits could not be saved where the project lies: it runs once the project is opened somewhere writable.
    if (store.placeIsReadOnly()) return;
    std::vector<Candidate> candidates;
    for (const VideoItem& clip : project->videos)
        if (!clip.detectedLogFormat) candidates.push_back({clip.id, clip.sourcePath});
    if (candidates.empty()) {
        store.apply(clip_edits::markLogFormatBackfillCompleted());
        return;
    }
    running_->insert(project->id);
    background::detach(runBackfill(&store, detection_, clock_, running_, project->id, store.filePath(),
                                   std::move(candidates)),
                       "LogFormatBackfill");
}

}  // namespace dorvik
