/*
 * Loads the selected clip into the player and keeps its filmstrip in step with the selection,
 * grade and rotation. Work starts from the hooks given to the view, or from selectionUpdated when
 * the project or selection changes. The slow parts are detached coroutines, so after each wait
 * they check that the controller still exists and that their result is still wanted. Loads use a
 * ticket for this, of which the newest wins; filmstrips use a stop flag kept in the shared
 * filmstrip state.
 */
#include "workspace/PlayerPaneController.h"

#include "model/CacheFiles.h"
#include "model/TranscriptSidecar.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/base/Uuid.h"
#include "review/FilmstripService.h"
#include "review/PlayerEngine.h"
#include "store/ProjectStore.h"
#include "workspace/FilmstripFrames.h"
#include "workspace/ProjectLoadedView.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <cmath>
#include <system_error>

namespace dorvik {

namespace {

std::optional<int> rotationOf(const VideoItem& clip) {
    if (!clip.manualRotationDegrees) return std::nullopt;
    return static_cast<int>(*clip.manualRotationDegrees);
}

// A clip can carry an adjustment that is switched off; it then counts as ungraded.
bool gradeIsOn(const VideoItem& clip) { return clip.colorAdjustment && clip.colorAdjustment->enabled; }

// The frames as shown: each replaced by its graded copy where the grade is on and the copy exists.
std::vector<std::filesystem::path> shownFrames(const std::vector<std::filesystem::path>& frames, bool gradeOn) {
    if (!gradeOn) return frames;
    std::vector<std::filesystem::path> shown;
    shown.reserve(frames.size());
    std::error_code ec;
    for (const auto& frame : frames) {
        auto graded = FilmstripService::colorCopy(frame);
        // A missing copy, or an error while looking for it, leaves the plain frame in place, so
        // the strip keeps its length and order.
        shown.push_back(std::filesystem::exists(graded, ec) ? std::move(graded) : frame);
    }
    return shown;
}

// Counts a load in for as long as it lives.
class InFlight {
public:
    // The count is shared, so a load that ends after the controller is gone still has a counter to
    // lower.
    explicit InFlight(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
    ~InFlight() { --*count_; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    std::shared_ptr<int> count_;
};

QCoro::Task<> timerPause(std::chrono::milliseconds interval) { co_await QCoro::sleepFor(interval); }

}  // namespace

PlayerPaneController::PlayerPaneController(ProjectLoadedView& view, CompositionMaker makeComposition,
                                           FilmstripFrames& frames, Pause pause, QObject* parent)
    : QObject(parent),
      view_(view),
      makeComposition_(std::move(makeComposition)),
      frames_(frames),
      pause_(pause ? std::move(pause) : Pause(&timerPause)) {
    // The hooks and the coroutines can outlive the controller; the guarded pointer turns null
    // then, and they do nothing.
    QPointer<PlayerPaneController> self(this);
    ProjectLoadedView::PlayerPaneHooks hooks;
    hooks.loadClipIntoPlayer = [self](const VideoItem& clip) {
        if (!self) return;
        background::detach(self->loadClipIntoPlayer(clip.sourcePath, clip), "workspace");
    };
    hooks.startFilmstrip = [self](const VideoItem& clip) {
        if (self) self->startFilmstrip(clip);
    };
    hooks.enterSubclipWhenReady = [self](const VideoItem& clip, const Subclip& subclip) {
        if (self) background::detach(self->enterSubclipWhenReady(clip, subclip), "workspace");
    };
    view_.setPlayerPaneHooks(std::move(hooks));
    // Queued, so that a selection made by the window has started its own load and filmstrip first.
    connect(&view_.store(), &ProjectStore::projectChanged, this, &PlayerPaneController::selectionUpdated,
            Qt::QueuedConnection);
    connect(&view_.reviewState(), &ReviewState::selectedVideoIdChanged, this,
            &PlayerPaneController::selectionUpdated, Qt::QueuedConnection);
}

PlayerPaneController::~PlayerPaneController() {
    // The view would otherwise keep hooks to a controller that is gone. Raising the flag then
    // tells a running filmstrip to stop.
    view_.setPlayerPaneHooks({});
    if (view_.filmstrip().task()) view_.filmstrip().task()->requestStop();
}

PlayerPaneController::CompositionMaker PlayerPaneController::previewCompositions(const AppPreferences& preferences,
                                                                                 ColorRenderService& colors) {
    // Both services are captured by reference and have to outlive the returned function.
    return [&preferences, &colors](std::filesystem::path path, std::optional<ColorAdjustment> grade,
                                   std::optional<int> rotation) {
        return PlayerEngine::makePreviewComposition(std::move(path), std::move(grade), rotation, preferences, colors);
    };
}

bool PlayerPaneController::isSelected(const std::string& clipId) const {
    return view_.reviewState().selectedVideoId() == clipId;
}

bool PlayerPaneController::isPlayerShowing(const std::string& clipId) const {
    // The id alone is not enough: the engine must also report that it is ready.
    return loadedVideoId_ == clipId && view_.engine().isReady();
}

QCoro::Task<> PlayerPaneController::loadClipIntoPlayer(std::filesystem::path path, VideoItem clip) {
    const InFlight counted(loadsInFlight_);
    QPointer<PlayerPaneController> self(this);
    // Each load takes the next number. If clip A has 1 and clip B then takes 2, A finds 2 after
    // its wait and gives up, however late it resumes.
    const std::uint64_t ticket = ++loadTicket_;
    std::optional<VideoComposition> composition =
        co_await makeComposition_(path, clip.colorAdjustment, rotationOf(clip));
    // The pointer is tested first, as the ticket and the selection are read through the
    // controller.
    if (!self || ticket != loadTicket_ || !isSelected(clip.id)) co_return;
    // Cleared before the engine changes its media, so that isPlayerShowing is false for the old
    // and the new clip until the load has finished.
    loadedVideoId_.reset();
    co_await view_.engine().load(std::move(path), std::move(composition));
    if (!self || ticket != loadTicket_) co_return;
    loadedVideoId_ = clip.id;
}

void PlayerPaneController::reloadPlayerAfterRotation() {
    background::detach(reloadSelectedClipKeepingTime(), "workspace");
}

QCoro::Task<> PlayerPaneController::reloadSelectedClipKeepingTime() {
    const ClipList::Ptr selected = view_.selectedVideo();
    if (!selected) co_return;
    // A copy, because the project may replace the clip during the waits below.
    const VideoItem clip = *selected;
    const InFlight counted(loadsInFlight_);
    QPointer<PlayerPaneController> self(this);
    const std::uint64_t ticket = ++loadTicket_;
    // Read before the first wait, while the engine still holds the old media; after the load this
    // position would be lost.
    const double time = view_.engine().player().currentTime().seconds();
    const std::filesystem::path path = clip.sourcePath;
    std::optional<VideoComposition> composition =
        co_await makeComposition_(path, clip.colorAdjustment, rotationOf(clip));
    if (!self || ticket != loadTicket_ || !isSelected(clip.id)) co_return;
    loadedVideoId_.reset();
    co_await view_.engine().load(path, std::move(composition));
    if (!self || ticket != loadTicket_) co_return;
    loadedVideoId_ = clip.id;
    // A time that is not a finite number is no position to return to, so the clip stays where the
    // load left it.
    if (std::isfinite(time)) view_.engine().seek(time);
}

QCoro::Task<> PlayerPaneController::enterSubclipWhenReady(VideoItem clip, Subclip subclip) {
    QPointer<PlayerPaneController> self(this);
    // Waits only while the clip is not yet showing. When the polls run out, the subclip is entered
    // anyway, provided its clip is still selected.
    for (int polls = 0; polls < kReadyPolls && !isPlayerShowing(clip.id); ++polls) {
        const std::chrono::milliseconds interval = kReadyPollInterval;
        try {
            co_await pause_(interval);
        } catch (...) {
            // A failed wait counts as a wait.
        }
        if (!self) co_return;
    }
    // The user may have moved to another clip during the wait, and the subclip belongs to this
    // one.
    if (!isSelected(clip.id)) co_return;
    view_.enterSubclip(subclip);
}

std::filesystem::path PlayerPaneController::cacheRoot() const {
    // An open project has its own cache folder; without one the application's is used, and the
    // temporary folder if that cannot be had.
    if (const Project* project = view_.store().project()) return transcript_sidecar::cacheFolder(project->filePath);
    try {
        return paths::cachesDirectory();
    } catch (const std::exception&) {
        std::error_code ec;
        return std::filesystem::temp_directory_path(ec);
    }
}

void PlayerPaneController::startFilmstrip(const VideoItem& clip) {
    // ensureFilmstripForSelection compares this id, so setting it first keeps the same selection
    // from starting a second strip.
    view_.filmstrip().videoId.set(clip.id);
    const std::filesystem::path source = clip.sourcePath;
    // The old task is stopped before its flag is replaced, since the state holds only the latest
    // one.
    if (view_.filmstrip().task()) view_.filmstrip().task()->requestStop();
    view_.filmstrip().framePaths.set({});
    view_.filmstrip().sourceFramePaths.set({});
    view_.filmstrip().generating.set(false);
    StopFlagPtr stop = StopFlag::make();
    view_.filmstrip().task.set(stop);
    background::detach(generateFilmstrip(clip, source, std::move(stop)), "workspace");
}

QCoro::Task<> PlayerPaneController::generateFilmstrip(VideoItem clip, std::filesystem::path source,
                                                      StopFlagPtr stop) {
    QPointer<PlayerPaneController> self(this);
    // Fixed before the first wait, so that the whole strip goes to the folder of the project open
    // at the start.
    const std::filesystem::path root = cacheRoot();
    // A cache folder that is a link takes no filmstrip, nor a file the player refuses (behind a link out of the
    // project).
    if (!cache_files::openFolder(root, {}, true) || !isUuidString(clip.id) || view_.refusalOfSource(source)) {
        // A clip id that is not a UUID ends here too. The state keeps the clip's id, so later
        // updates for the same selection do not try again.
        view_.filmstrip().generating.set(false);
        co_return;
    }
    view_.filmstrip().generating.set(true);
    std::vector<std::filesystem::path> frames;
    try {
        frames = co_await frames_.generateFrames(source, clip.id, root, stop);
    } catch (...) {
        // A cancelled task leaves the flag to the filmstrip that replaced it.
        if (self && !stop->stopRequested()) view_.filmstrip().generating.set(false);
        co_return;
    }
    if (!self) co_return;
    const bool gradeOn = gradeIsOn(clip);
    if (gradeOn) {
        co_await frames_.colorizeFrames(frames, clip.colorAdjustment, stop);
        if (!self) co_return;
    }
    // A stopped task touches nothing more, because the frames and the generating mark now belong
    // to its successor.
    if (stop->stopRequested()) co_return;
    if (isSelected(clip.id)) {
        // The shown list is built first, since the next line moves the frames away.
        view_.filmstrip().framePaths.set(shownFrames(frames, gradeOn));
        view_.filmstrip().sourceFramePaths.set(std::move(frames));
    }
    view_.filmstrip().generating.set(false);
}

void PlayerPaneController::ensureFilmstripForSelection() {
    const ClipList::Ptr selected = view_.selectedVideo();
    if (!selected) return;
    if (view_.filmstrip().videoId() != selected->id) startFilmstrip(*selected);
}

void PlayerPaneController::refreshFilmstripColor() {
    const ClipList::Ptr selected = view_.selectedVideo();
    if (!selected || view_.filmstrip().sourceFramePaths().empty()) return;
    // The grade is applied to the source frames, not to those shown, which may already be graded
    // copies.
    background::detach(applyFilmstripColor(gradeIsOn(*selected), *selected, view_.filmstrip().sourceFramePaths()),
                       "workspace");
}

QCoro::Task<> PlayerPaneController::applyFilmstripColor(bool gradeOn, VideoItem clip,
                                                        std::vector<std::filesystem::path> frames) {
    QPointer<PlayerPaneController> self(this);
    // With the grade off nothing is rendered, and the plain frames return at once.
    if (gradeOn && clip.colorAdjustment) {
        // The empty flag means a later selection does not stop this pass; the check below drops
        // its result instead.
        co_await frames_.colorizeFrames(frames, clip.colorAdjustment, StopFlagPtr());
        if (!self) co_return;
    }
    if (isSelected(clip.id)) view_.filmstrip().framePaths.set(shownFrames(frames, gradeOn));
}

void PlayerPaneController::selectionUpdated() {
    const ClipList::Ptr selected = view_.selectedVideo();
    Seen now;
    if (selected) {
        now.videoId = selected->id;
        now.colorAdjustment = selected->colorAdjustment;
        now.rotation = selected->manualRotationDegrees;
    }
    // The new state is stored before it is acted on, so a second signal for the same change finds
    // no difference.
    const std::optional<Seen> before = std::exchange(seen_, now);
    ensureFilmstripForSelection();
    // The first call only records what is there, as there is nothing earlier to compare with.
    if (!before) return;
    // This also holds on a move to a clip with another grade; if that clip's source frames are not
    // there yet, the refresh returns without work.
    if (before->colorAdjustment != now.colorAdjustment) refreshFilmstripColor();
    // A move to another clip loads that clip with its own rotation already; only a turn of the same clip
    // needs the reload.
    if (before->videoId == now.videoId && before->rotation != now.rotation) reloadPlayerAfterRotation();
}

}  // namespace dorvik
