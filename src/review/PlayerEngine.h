#pragma once
// The one media player that the review, transcript, reframe and colour workspaces share, with the facts
// the screens show (clip, duration, time, rate, frame rate, size, readiness, failure), frame-exact seeks and steps,
// and an in/out range that playback stops at. One signal per property; a setter notifies only when the
// value changes, except the range, which notifies on every write. GUI thread only.
#include "model/ColorAdjustment.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoComposition.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSizeF>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace dorvik {

class AppPreferences;
class ColorRenderService;

class PlayerEngine : public QObject {
    Q_OBJECT

public:
    struct PlaybackConstraint {
        double in = 0;
        double out = 0;
    };

    // The player is made once here and never replaced; it pauses at the end of a clip.
    explicit PlayerEngine(MediaPlayer::Options playerOptions = {}, QObject* parent = nullptr);
    ~PlayerEngine() override;

    // The composition a clip is previewed with: graded while the colour preview is on, and turned whenever
    // the clip has a manual rotation (even 0), graded or not. Nothing when there is nothing to do or the
    // composition cannot be built; the clip then plays as it is stored.
    static QCoro::Task<std::optional<VideoComposition>> makePreviewComposition(
        std::filesystem::path path, std::optional<ColorAdjustment> adjustment, std::optional<int> rotation,
        const AppPreferences& preferences, ColorRenderService& colors);

    const std::optional<std::filesystem::path>& path() const { return path_; }
    MediaTime duration() const { return duration_; }
    MediaTime currentTime() const { return currentTime_; }
    float rate() const { return rate_; }
    double fps() const { return fps_; }
    QSizeF naturalSize() const { return naturalSize_; }
    bool isReady() const { return isReady_; }
    // Why the clip in the player cannot be played (its facts could not be read, or the player could not
    // open or decode it), as a sentence for the user; nothing while it loads or plays. Such a clip never
    // plays: the player keeps its rate at 0.
    const std::optional<std::string>& failure() const { return failure_; }
    const std::optional<PlaybackConstraint>& playbackConstraint() const { return playbackConstraint_; }
    MediaPlayer& player() const { return *player_; }

    // Asked before each load: a sentence refuses the file, which is then not opened; the sentence is the failure.
    using SourceCheck = std::function<std::optional<std::string>(const std::filesystem::path& file)>;
    void setSourceCheck(SourceCheck check) { sourceCheck_ = std::move(check); }

    // Installs the clip paused at its start and returns when its facts have arrived or failed to. A load
    // that a later load has overtaken returns without publishing anything.
    QCoro::Task<void> load(std::filesystem::path path, std::optional<VideoComposition> composition = {});
    // Moves to `seconds`, clamped to the clip and then to the in/out range, frame-exactly. `currentTime`
    // is the target at once, while the picture is still on its way, until playback or a later seek moves it.
    void seek(double seconds);
    // Moves `count` frames forward (positive) or back (negative), within the same clamps.
    void stepFrames(int count);
    // Confines playback to [in, out]: crossing `out` pauses and returns to `in`. out ≤ in sets no range.
    void setPlaybackConstraint(double in, double out);
    void clearPlaybackConstraint();

signals:
    void pathChanged();
    void durationChanged();
    void currentTimeChanged();
    void rateChanged();
    void fpsChanged();
    void naturalSizeChanged();
    void isReadyChanged();
    void failureChanged();
    void playbackConstraintChanged();

private:
    template <class T>
    void assign(T& field, T value, void (PlayerEngine::*changed)());
    void resetFacts();
    void fail(std::string why);
    void publishTime();

    std::optional<std::filesystem::path> path_;
    MediaTime duration_ = MediaTime::zero();
    MediaTime currentTime_ = MediaTime::zero();
    float rate_ = 0;
    double fps_ = 30;
    QSizeF naturalSize_{0, 0};
    bool isReady_ = false;
    std::optional<std::string> failure_;
    std::optional<PlaybackConstraint> playbackConstraint_;
    SourceCheck sourceCheck_;
    MediaPlayer* player_;
    std::optional<MediaPlayer::ObserverToken> timeObserverToken_;
    std::optional<MediaPlayer::ObserverToken> boundaryObserverToken_;
};

}  // namespace dorvik
