#include "review/PlayerEngine.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/PreviewCompositor.h"
#include "platform/Background.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaError.h"
#include "store/AppPreferences.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace dorvik {

namespace {
// How often the published time follows the player: 30 times a second.
constexpr MediaTime kTimeInterval{20, MediaTime::kDefaultTimescale};
}  // namespace

PlayerEngine::PlayerEngine(MediaPlayer::Options playerOptions, QObject* parent)
    : QObject(parent), player_(new MediaPlayer(playerOptions, this)) {
    QPointer<PlayerEngine> self(this);
    // The player's own time, not the one reported: a seek that lands after a later one was asked for
    // reports where it landed, and the position is still where the later one goes.
    timeObserverToken_ = player_->addPeriodicTimeObserver(kTimeInterval, [self](MediaTime) {
        if (self) self->publishTime();
    });
    rate_ = player_->rate();
    connect(player_, &MediaPlayer::rateChanged, this, [this](float rate) {
        // Without a clip (one the source check refused) there is nothing to play, and no clock to run.
        if (rate != 0 && !player_->currentItem()) {
            player_->setRate(0);
            return;
        }
        // A pause holds the time where the clock stood, which the last tick may not have published yet.
        publishTime();
        assign(rate_, rate, &PlayerEngine::rateChanged);
    });
    // The player reports only on its current item, so a failure here is the installed clip's.
    connect(player_, &MediaPlayer::statusChanged, this, [this](MediaPlayer::Status status) {
        if (status == MediaPlayer::Status::failed) fail(player_->error());
    });
}

PlayerEngine::~PlayerEngine() {
    if (timeObserverToken_) player_->removeTimeObserver(*timeObserverToken_);
    if (boundaryObserverToken_) player_->removeTimeObserver(*boundaryObserverToken_);
}

template <class T>
void PlayerEngine::assign(T& field, T value, void (PlayerEngine::*changed)()) {
    if (field == value) return;
    field = std::move(value);
    emit(this->*changed)();
}

void PlayerEngine::resetFacts() {
    assign(isReady_, false, &PlayerEngine::isReadyChanged);
    assign(failure_, std::optional<std::string>(), &PlayerEngine::failureChanged);
    assign(currentTime_, MediaTime::zero(), &PlayerEngine::currentTimeChanged);
    assign(duration_, MediaTime::zero(), &PlayerEngine::durationChanged);
    assign(fps_, 30.0, &PlayerEngine::fpsChanged);
    assign(naturalSize_, QSizeF(0, 0), &PlayerEngine::naturalSizeChanged);
}

void PlayerEngine::fail(std::string why) {
    assign(isReady_, false, &PlayerEngine::isReadyChanged);
    // The first reason stands: the facts and the player often fail on the same file, one after the other.
    if (!failure_) assign(failure_, std::optional<std::string>(std::move(why)), &PlayerEngine::failureChanged);
}

QCoro::Task<std::optional<VideoComposition>> PlayerEngine::makePreviewComposition(
    std::filesystem::path path, std::optional<ColorAdjustment> adjustment, std::optional<int> rotation,
    const AppPreferences& preferences, ColorRenderService& colors) {
    const bool graded = preferences.colorPreviewEnabled();
    if (!rotation && (!graded || !adjustment || adjustment->isNeutral())) co_return std::nullopt;
    if (!graded) adjustment.reset();
    // Opening the file and baking the grade read from disk: keep them off the GUI thread.
    auto build = [path = std::move(path), adjustment = std::move(adjustment), rotation,
                  &colors]() -> std::optional<VideoComposition> {
        const MediaAsset asset = MediaAsset::open(path);
        if (!rotation) return colors.makeVideoComposition(asset, *adjustment);
        return makeColorPreviewComposition(colors, asset, rotation, adjustment);
    };
    try {
        co_return co_await background::run(std::move(build));
    } catch (const std::exception&) {
        // Without a composition the clip plays as it is stored.
        co_return std::nullopt;
    }
}

QCoro::Task<void> PlayerEngine::load(std::filesystem::path path, std::optional<VideoComposition> composition) {
    clearPlaybackConstraint();
    assign(path_, std::optional<std::filesystem::path>(path), &PlayerEngine::pathChanged);
    resetFacts();
    if (std::optional<std::string> refused = sourceCheck_ ? sourceCheck_(path) : std::nullopt) {
        player_->replaceCurrentItem(nullptr);
        player_->setRate(0);
        fail(std::move(*refused));
        co_return;
    }

    auto item = std::make_shared<MediaPlayerItem>(path, std::move(composition));
    player_->replaceCurrentItem(item);
    player_->setRate(0);

    QPointer<PlayerEngine> self(this);
    std::optional<MediaAsset> asset;
    std::string why;
    try {
        asset = co_await MediaAsset::load(path);
    } catch (const MediaError& e) {
        // The clip stays installed; it never becomes ready.
        why = e.what();
    }
    // A later load has replaced this clip: its facts would describe the wrong one.
    if (!self || player_->currentItem() != item) co_return;
    if (!asset) {
        fail(std::move(why));
        co_return;
    }
    assign(duration_, asset->duration(), &PlayerEngine::durationChanged);
    if (const MediaTrack* video = asset->firstVideoTrack()) {
        if (video->nominalFrameRate > 0) assign(fps_, static_cast<double>(video->nominalFrameRate), &PlayerEngine::fpsChanged);
        assign(naturalSize_, QSizeF(video->naturalWidth, video->naturalHeight), &PlayerEngine::naturalSizeChanged);
    }
    // The facts can be read from a file that the player still cannot open or decode.
    if (!failure_) assign(isReady_, true, &PlayerEngine::isReadyChanged);
}

void PlayerEngine::seek(double seconds) {
    double target = std::max(std::min(seconds, duration_.seconds()), 0.0);
    if (playbackConstraint_) target = std::max(std::min(target, playbackConstraint_->out), playbackConstraint_->in);
    const MediaTime time = MediaTime::fromSeconds(target);
    if (!time.isValid()) return;
    player_->seek(time);
    // The position is where the seek goes from the moment it is asked for: the next step, jump or mark
    // measures from there, however long the picture takes to arrive.
    publishTime();
}

void PlayerEngine::publishTime() { assign(currentTime_, player_->currentTime(), &PlayerEngine::currentTimeChanged); }

void PlayerEngine::stepFrames(int count) {
    if (!(fps_ > 0)) return;
    // Paused on the picture a seek showed, the player knows where its neighbours start: exact at any frame rate,
    // variable ones too, whose pictures do not lie 1/fps apart.
    if (count == 1 || count == -1) {
        if (const std::optional<MediaPlayer::FrameSteps> steps = player_->frameSteps()) {
            const MediaTime to = count > 0 ? steps->forward : steps->back;
            if (to.isValid()) {
                seek(to.seconds());
                return;
            }
        }
    }
    // Step from the frame on screen to its neighbour and land just inside that frame: at 29.97 fps a frame
    // lasts no whole number of 1/600 s ticks, so "now + 1/fps" rounded to a tick can fall back into the
    // frame already shown and the step would not move.
    const double frame = std::floor(player_->currentTime().seconds() * fps_ + 1e-6);
    if (!std::isfinite(frame)) return;
    const double start = (frame + count) / fps_;
    seek(std::ceil(start * MediaTime::kDefaultTimescale - 1e-6) / MediaTime::kDefaultTimescale);
}

void PlayerEngine::setPlaybackConstraint(double in, double out) {
    clearPlaybackConstraint();
    if (!(out > in)) return;
    playbackConstraint_ = PlaybackConstraint{in, out};
    emit playbackConstraintChanged();
    QPointer<PlayerEngine> self(this);
    boundaryObserverToken_ = player_->addBoundaryTimeObserver({MediaTime::fromSeconds(out)}, [self] {
        if (!self || !self->playbackConstraint_) return;
        self->player_->setRate(0);
        self->seek(self->playbackConstraint_->in);
    });
}

void PlayerEngine::clearPlaybackConstraint() {
    if (boundaryObserverToken_) {
        player_->removeTimeObserver(*boundaryObserverToken_);
        boundaryObserverToken_.reset();
    }
    playbackConstraint_.reset();
    emit playbackConstraintChanged();
}

}  // namespace dorvik
