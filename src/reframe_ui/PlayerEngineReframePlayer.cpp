/*
 * Drives a shared player engine for the reframe workspace, forwarding the plain transport calls
 * and adding coroutines for the slower work. Loading a clip and recomposing the current item both
 * get their composition from the same helper before they touch the player. Measuring stays apart
 * from the engine: it opens the file in a background task and reads the first video track.
 */
#include "reframe_ui/PlayerEngineReframePlayer.h"

#include "platform/Background.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaError.h"
#include "review/PlayerEngine.h"

#include <QPointer>

namespace dorvik {

namespace {
// An unset rotation stays unset instead of becoming 0, so the composition maker can tell the two
// apart.
std::optional<int> rotationOf(const VideoItem& clip) {
    if (!clip.manualRotationDegrees) return std::nullopt;
    return static_cast<int>(*clip.manualRotationDegrees);
}
}  // namespace

PlayerEngineReframePlayer::PlayerEngineReframePlayer(PlayerEngine& engine, CompositionMaker compositions)
    : engine_(engine), compositions_(std::move(compositions)) {}

double PlayerEngineReframePlayer::currentTime() const { return engine_.currentTime().seconds(); }
double PlayerEngineReframePlayer::duration() const { return engine_.duration().seconds(); }
// Any rate other than 0 counts as playing, whatever its speed or direction.
bool PlayerEngineReframePlayer::playing() const { return engine_.rate() != 0; }
std::optional<std::filesystem::path> PlayerEngineReframePlayer::loadedPath() const { return engine_.path(); }
void PlayerEngineReframePlayer::seek(double seconds) { engine_.seek(seconds); }
void PlayerEngineReframePlayer::setPlaying(bool playing) { engine_.player().setRate(playing ? 1.0f : 0.0f); }
void PlayerEngineReframePlayer::setPlaybackConstraint(double in, double out) { engine_.setPlaybackConstraint(in, out); }
void PlayerEngineReframePlayer::clearPlaybackConstraint() { engine_.clearPlaybackConstraint(); }

// `clip` is held by reference while this runs, so the caller must keep it alive; load and
// recompose each own their copy and await this at once.
QCoro::Task<std::optional<VideoComposition>> PlayerEngineReframePlayer::composition(const VideoItem& clip) {
    if (!compositions_) co_return std::nullopt;
    std::filesystem::path source = clip.sourcePath;
    std::optional<ColorAdjustment> grade = clip.colorAdjustment;
    QCoro::Task<std::optional<VideoComposition>> making = compositions_(std::move(source), std::move(grade), rotationOf(clip));
    co_return co_await std::move(making);
}

QCoro::Task<> PlayerEngineReframePlayer::load(VideoItem clip) {
    // The project's window, with this adapter and its engine, may go while the clip opens.
    QPointer<PlayerEngine> engine(&engine_);
    std::optional<VideoComposition> made = co_await composition(clip);
    // From here on only the local pointer is used and no member, because `this` may have gone
    // together with the engine.
    if (!engine) co_return;
    std::filesystem::path source = clip.sourcePath;
    QCoro::Task<> loading = engine->load(std::move(source), std::move(made));
    co_await std::move(loading);
    // Loading suspends as well, so the engine is tested again before it is rewound.
    if (engine) engine->seek(0);
}

QCoro::Task<> PlayerEngineReframePlayer::recompose(VideoItem clip) {
    // Remembered before the wait, so that a clip loaded meanwhile is noticed and the late
    // composition is dropped.
    const auto item = engine_.player().currentItem();
    if (!item) co_return;
    std::optional<VideoComposition> made = co_await composition(clip);
    // Only onto the item it was made for.
    if (engine_.player().currentItem() == item) engine_.player().setVideoComposition(std::move(made));
}

std::optional<QSizeF> PlayerEngineReframePlayer::measureFile(const std::filesystem::path& path,
                                                             std::optional<int64_t> manualRotationDegrees) {
    std::optional<MediaAsset> asset;
    try {
        asset = MediaAsset::open(path);
    } catch (const MediaError&) {
        // Only a MediaError becomes "no size"; other exceptions reach the caller.
        return std::nullopt;
    }
    const MediaTrack* video = asset->firstVideoTrack();
    if (!video) return std::nullopt;
    const auto turned = video->preferredTransform.transformedBoundingSize(video->naturalWidth, video->naturalHeight);
    const QSizeF size =
        reframe_workspace::displaySize(video->naturalWidth, video->naturalHeight, turned, manualRotationDegrees);
    // Written as a negated `>` so that a NaN side is refused along with zero and negative ones.
    if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
    return size;
}

QCoro::Task<std::optional<QSizeF>> PlayerEngineReframePlayer::measure(VideoItem clip) {
    // The closure takes copies of the path and rotation and nothing of `this`, so the background
    // work doesn't depend on the player's lifetime.
    auto read = [path = std::filesystem::path(clip.sourcePath), rotation = clip.manualRotationDegrees] {
        return measureFile(path, rotation);
    };
    co_return co_await background::run(std::move(read));
}

}  // namespace dorvik
