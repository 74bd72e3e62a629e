#pragma once
// Plays one media file at a time: video decoded on its own threads and slaved to one clock, audio decoded,
// resampled and played through the sound device (the clock follows the audio; with no audio track, or no
// device, a wall clock). The state lives on the GUI thread; every signal and observer callback arrives there.
//
// Pictures go through the item's composition (turn, then grade), scaled first to the view's size when the
// view is smaller than the source, and are published to `videoOutput()`.
#include "platform/media/MediaTime.h"
#include "platform/media/VideoComposition.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class VideoOutput;

// One file in the player, with its composition. Created on the GUI thread; the player that shows it may
// swap its composition while it plays.
class MediaPlayerItem {
public:
    explicit MediaPlayerItem(std::filesystem::path path, std::optional<VideoComposition> composition = {})
        : path_(std::move(path)), composition_(std::move(composition)) {}

    const std::filesystem::path& path() const { return path_; }
    const std::optional<VideoComposition>& videoComposition() const { return composition_; }

private:
    friend class MediaPlayer;
    std::filesystem::path path_;
    std::optional<VideoComposition> composition_;
};

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum class Status { empty, loading, ready, failed };

    struct Options {
        bool audioOutput = true;  // false: audio is decoded and timed against a null sink, never heard
        int decodeThreads = 0;    // threads per video decoder; 0 lets the decoder choose
        // The memory cap of the decoded pictures backwards playback holds at once (the stretch being decoded
        // and those waiting for their time); a single picture larger than it is still held.
        size_t backwardBytes = size_t{512} << 20;
        // Holds every seek back this long before it is carried out, as a decoder that falls behind would:
        // tests use it to act while seeks are under way. None in the application.
        std::chrono::milliseconds seekDelay{0};
    };

    // Counts since the item was installed, for benchmarks and diagnostics.
    struct Statistics {
        int64_t framesShown = 0;
        int64_t framesDropped = 0;  // decoded but late for their time, so never shown
        size_t backwardBytesPeak = 0;  // the most bytes of pictures backwards playback held at once
        int64_t picturesDecoded = 0;   // by the video codec: seeks, frame steps and playback
    };

    using ObserverToken = int64_t;

    // Where single frame steps from the picture on screen go: the first times (in 1/600 s steps) that show the
    // picture before it and the one after it, invalid where there is none or the player does not know.
    struct FrameSteps {
        MediaTime back = MediaTime::invalid();
        MediaTime forward = MediaTime::invalid();
    };

    explicit MediaPlayer(QObject* parent = nullptr);
    MediaPlayer(Options options, QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Installs `item` (nullptr empties the player) paused at its start and begins opening it in the
    // background; `status` becomes ready or failed when it is open. The old item's work is stopped first.
    void replaceCurrentItem(std::shared_ptr<MediaPlayerItem> item);
    std::shared_ptr<MediaPlayerItem> currentItem() const;
    Status status() const;
    // Why the item failed, as a sentence for the user; empty unless `status` is failed.
    const std::string& error() const;

    // Replaces the current item's composition in place; a paused picture is drawn again with it.
    void setVideoComposition(std::optional<VideoComposition> composition);

    // 0 pauses; 1 plays; other values play faster (2, 4, 8) or backwards (-1, -2, …) without sound.
    // Playing stops at the end (or, backwards, at the start) of the item: the rate drops to 0 there.
    // A failed item cannot play: the rate drops to 0 when it fails and stays there.
    float rate() const;
    void setRate(float rate);

    // The time of the picture on screen (the clock while playing).
    MediaTime currentTime() const;
    // Moves to the frame shown at `time` exactly (the frame whose span holds it), clamped to the item.
    // Seeks issued while one is under way replace it; only the last is carried out.
    void seek(MediaTime time);

    // Known while paused on the picture a seek showed, once it is on screen; absent otherwise (playing, a seek
    // under way, paused where playback stopped).
    std::optional<FrameSteps> frameSteps() const;

    // Calls `callback` with the current time every `interval` while the time moves, and once after each seek.
    ObserverToken addPeriodicTimeObserver(MediaTime interval, std::function<void(MediaTime)> callback);
    // Calls `callback` when playback crosses one of `times` (forwards, at rate > 0).
    ObserverToken addBoundaryTimeObserver(std::vector<MediaTime> times, std::function<void()> callback);
    void removeTimeObserver(ObserverToken token);

    VideoOutput* videoOutput() const;
    Statistics statistics() const;

signals:
    void rateChanged(float rate);
    void statusChanged(dorvik::MediaPlayer::Status status);
    void currentItemChanged();
    // Playback reached the end of the item (or its start, backwards) and paused.
    void reachedEnd();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dorvik
