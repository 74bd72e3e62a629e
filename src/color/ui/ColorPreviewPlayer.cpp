/*
 * Plays a clip and keeps its picture in step with a draft grade, doing the slow work in detached
 * coroutines. loadIfNeeded starts a load for a new clip, and rebuild turns a draft change into a
 * request for build. One build runs at a time while the newest request waits; a draft-quality bake
 * is shown first, and a full one follows once the edits pause. A finished build checks session_
 * and sequence_ before it touches the player, so late results are dropped.
 */
#include "color/ui/ColorPreviewPlayer.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/TrackComposition.h"
#include "platform/Background.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaPlayer.h"
#include "review/PlayerEngine.h"

namespace dorvik {

ColorPreviewPlayer::Builders ColorPreviewPlayer::engineBuilders(const AppPreferences& preferences,
                                                                ColorRenderService& colors) {
    // The builders keep references to both arguments, which must outlive the player and a bake
    // still running.
    Builders b;
    b.initial = [&preferences, &colors](std::filesystem::path path, std::optional<ColorAdjustment> grade,
                                        std::optional<int> rotation) {
        return PlayerEngine::makePreviewComposition(std::move(path), std::move(grade), rotation, preferences, colors);
    };
    b.shape = [](std::filesystem::path path, std::optional<int> rotation) -> QCoro::Task<std::optional<VideoComposition>> {
        auto open = [path = std::move(path), rotation]() -> std::optional<VideoComposition> {
            // A file that cannot be opened or has no video track gives an empty shape, which build
            // shows as no composition.
            const MediaAsset asset = MediaAsset::open(path);
            const MediaTrack* track = asset.firstVideoTrack();
            if (!track) return std::nullopt;
            return trackComposition(*track, rotation);
        };
        try {
            co_return co_await background::run(std::move(open));
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    };
    b.grade = [&colors](ColorAdjustment grade, bool draft, StopFlagPtr stop) -> QCoro::Task<FrameFilter> {
        const auto quality = draft ? ColorRenderService::Quality::draft : ColorRenderService::Quality::full;
        // The closure owns its grade and a share of the stop flag, so both last until the bake
        // ends.
        auto bake = [&colors, grade = std::move(grade), quality, stop = std::move(stop)] {
            return colors.makeGradeFilter(grade, quality, stop.get());
        };
        // A stopped bake ends as TaskCancelled, caught here with failures: nothing is shown for either.
        try {
            co_return co_await background::run(std::move(bake));
        } catch (const std::exception&) {
            co_return FrameFilter{};
        }
    };
    return b;
}

ColorPreviewPlayer::ColorPreviewPlayer(PlayerEngine& engine, Builders builders, bool previewEnabled, QObject* parent)
    : QObject(parent), engine_(engine), builders_(std::move(builders)), previewEnabled_(previewEnabled) {
    refine_.setSingleShot(true);
    connect(&refine_, &QTimer::timeout, this, &ColorPreviewPlayer::refine);
}

// Loads and builds may resume after this; they hold a copy of alive_ and test it after an await
// before using a member.
ColorPreviewPlayer::~ColorPreviewPlayer() { *alive_ = false; }

void ColorPreviewPlayer::loadIfNeeded(const VideoItem& clip, const ColorAdjustment& draft) {
    if (loadedVideoId_ == clip.id) {
        rebuild(clip, draft);
        return;
    }
    loadedVideoId_ = clip.id;
    // The new number makes loads and builds of the previous clip drop their results. A refine
    // timer still running finds a draft of an old session and does nothing.
    ++session_;
    pending_.reset();
    stopFullBake();
    background::detach(load(clip, draft, session_), "ColorPreviewPlayer");
}

// Clip and draft are taken by value because references could dangle after the first await. The
// first composition uses the stored grade; the closing rebuild brings in the current draft.
QCoro::Task<> ColorPreviewPlayer::load(VideoItem clip, ColorAdjustment draft, std::uint64_t session) {
    std::shared_ptr<bool> alive = alive_;
    std::optional<int> rotation;
    if (clip.manualRotationDegrees) rotation = static_cast<int>(*clip.manualRotationDegrees);
    std::optional<VideoComposition> initial;
    if (builders_.initial) {
        // The local copy keeps the builder's captures alive during the await, even when the player
        // is destroyed meanwhile.
        auto make = builders_.initial;
        initial = co_await make(clip.sourcePath, clip.colorAdjustment, rotation);
    }
    if (!*alive || session != session_) co_return;
    QCoro::Task<> loading = engine_.load(clip.sourcePath, std::move(initial));
    co_await std::move(loading);
    if (!*alive || session != session_) co_return;
    rebuild(clip, draftSource_ ? draftSource_() : draft);
}

void ColorPreviewPlayer::rebuild(const VideoItem& clip, const ColorAdjustment& draft) {
    const std::shared_ptr<MediaPlayerItem> item = engine_.player().currentItem();
    if (!item) return;
    std::optional<int> rotation;
    if (clip.manualRotationDegrees) rotation = static_cast<int>(*clip.manualRotationDegrees);
    const bool colour = previewEnabled_ && !draft.isNeutral();
    ++sequence_;
    refine_.stop();
    shownDraft_.reset();
    // A full grade being baked is of an older step now, and would only hold up this one's draft.
    stopFullBake();
    if (!rotation && !colour) {
        // Nothing to draw differently: the plain picture at once, and a bake still running shows nothing.
        pending_.reset();
        // If this is step 5, a build of step 4 is no longer newer than what is shown when it ends.
        shownSequence_ = sequence_;
        engine_.player().setVideoComposition(std::nullopt);
        ++compositionsApplied_;
        emit compositionApplied();
        return;
    }
    Request request{item, clip.sourcePath, rotation, colour ? std::optional(draft) : std::nullopt, session_, sequence_,
                    colour};
    // Only the latest request waits: when steps 5, 6 and 7 arrive during build 4, 7 is built next.
    if (building_) {
        pending_ = std::move(request);
        return;
    }
    start(std::move(request));
}

void ColorPreviewPlayer::start(Request request) {
    // Set before the build starts, since one with a cached shape and no grade has nothing to await
    // and can finish inside this call.
    building_ = true;
    buildingFull_ = request.grade && !request.draft;
    buildStop_ = StopFlag::make();
    ++buildsStarted_;
    background::detach(build(std::move(request), buildStop_), "ColorPreviewPlayer");
}

void ColorPreviewPlayer::stopFullBake() {
    // Draft bakes are left to finish, so a long drag still shows steps on the way.
    if (building_ && buildingFull_) buildStop_->requestStop();
}

QCoro::Task<> ColorPreviewPlayer::build(Request request, StopFlagPtr stop) {
    std::shared_ptr<bool> alive = alive_;
    // The shape is prepared once per clip and rotation; a draft change only bakes its grade.
    if (!shape_ || shape_->path != request.path || shape_->rotation != request.rotation) {
        auto makeShape = builders_.shape;
        std::optional<VideoComposition> made = co_await makeShape(request.path, request.rotation);
        if (!*alive) co_return;
        shape_ = Shape{request.path, request.rotation, std::move(made)};
    }
    FrameFilter filter;
    if (request.grade && builders_.grade) {
        auto makeGrade = builders_.grade;
        QCoro::Task<FrameFilter> baking = makeGrade(*request.grade, request.draft, stop);
        filter = co_await std::move(baking);
        if (!*alive) co_return;
    }
    // Cleared for discarded results too, or later requests would wait in pending_ for ever.
    building_ = false;
    // The full grade replaces the draft of its own step; any other bake only a shown older step.
    const bool newer = request.draft || !request.grade ? request.sequence > shownSequence_
                                                       : request.sequence == shownSequence_ && shownDraft_;
    // A full bake shares its draft's number: once draft 7 is shown, full 7 passes by equality,
    // while another draft must exceed 7. A vanished item locks to null and would equal a player
    // without an item, hence the expired test.
    const bool current = !stop->stopRequested() && request.session == session_ && newer &&
                         engine_.player().currentItem() == request.item.lock() && !request.item.expired();
    if (current) {
        std::optional<VideoComposition> composition = shape_->composition;
        if (composition) composition->picture.grade = std::move(filter);
        shownSequence_ = request.sequence;
        engine_.player().setVideoComposition(std::move(composition));
        ++compositionsApplied_;
        shownDraft_.reset();
        if (request.draft) shownDraft_ = std::move(request);
        emit compositionApplied();
    }
    // The request is taken out before start, because its own build ends here too and would
    // otherwise start it again.
    if (pending_)
        start(*std::exchange(pending_, std::nullopt));
    else if (shownDraft_)
        refine_.start(refineDelay_);
}

// Returning during a build loses nothing: with no request waiting, build restarts the timer while
// a draft is shown.
void ColorPreviewPlayer::refine() {
    if (building_ || !shownDraft_ || shownDraft_->session != session_ || shownDraft_->sequence != shownSequence_)
        return;
    Request full = *shownDraft_;
    full.draft = false;
    start(std::move(full));
}

// Forgetting the loaded id makes the next visit load even the same clip again. building_ is left
// to the running build, which clears it itself.
void ColorPreviewPlayer::endSession() {
    ++session_;
    pending_.reset();
    stopFullBake();
    refine_.stop();
    shownDraft_.reset();
    loadedVideoId_.reset();
}

void ColorPreviewPlayer::togglePlayback() {
    MediaPlayer& player = engine_.player();
    // Playing resumes at 1.0, whatever the rate was before the pause.
    player.setRate(engine_.rate() != 0 ? 0.0f : 1.0f);
}

}  // namespace dorvik
