#pragma once
// Private to the media layer: the work of one player item. A control thread opens the file, carries out
// seeks (keyframe seek, then decoding forward to the exact frame) and starts and stops runs; a run is the
// threads of playback: demux, video decode, audio decode and the render side that follows the clock.
// Everything it reports goes through `Events`, called on its own threads; the player hops them to the GUI.
#include "platform/media/AudioRing.h"
#include "platform/media/FfmpegAudioDecoder.h"
#include "platform/media/MediaDecoder.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/VideoComposition.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dorvik {

class PlayerSession {
public:
    struct Facts {
        MediaTime duration = MediaTime::zero();
        bool hasVideo = false, hasAudio = false;
    };
    // Where single frame steps from the picture a seek landed on go: the first times of the player's 1/600 s steps
    // that show the picture before it and the one after it; invalid where there is none or it is not known.
    struct Steps {
        MediaTime at = MediaTime::invalid();  // the time the seek went to
        MediaTime back = MediaTime::invalid();
        MediaTime forward = MediaTime::invalid();
    };
    struct Events {
        std::function<void(Facts)> opened;
        std::function<void(std::string)> failed;
        // A picture for the screen, with the time of the frame it shows.
        std::function<void(QImage, MediaTime)> picture;
        std::function<void(MediaTime requested, MediaTime landed)> seeked;  // landed: clamped to the item
        std::function<void(Steps)> steps;  // after every seek, reported or not, before `seeked`
        std::function<void()> reachedEnd;       // playback ran out (forwards or backwards); the clock holds
        std::function<void()> dropped;          // a late picture was skipped
    };

    // `seekDelay`: how long each seek waits before it is carried out (see MediaPlayer::Options).
    // `replaced`: the sessions this one replaces, still closing; it opens its file once they are gone.
    PlayerSession(std::filesystem::path path, std::optional<VideoComposition> composition, QSize viewSize,
                  int decodeThreads, size_t backwardBytes, std::chrono::milliseconds seekDelay, AudioFormat audioFormat,
                  bool audioDevice, Events events, std::vector<std::shared_future<void>> replaced = {});
    // Stops and joins every thread of the item.
    ~PlayerSession();
    // Asks every thread of the item to stop, without waiting: the destructor then only joins and frees.
    void requestStop();
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // Any of these from the GUI thread; they return at once and the control thread does the work.
    void seek(MediaTime time);  // replaces a seek not yet started
    void setRate(double rate);
    void setComposition(std::optional<VideoComposition> composition);
    void setViewSize(QSize size);

    // The playback time now, in seconds (the clock while playing).
    double now() const { return clock_.now(); }
    PlaybackClock& clock() { return clock_; }
    // The most bytes of decoded pictures backwards playback held at once so far.
    size_t backwardPeak() const { return backwardPeak_; }
    // The pictures the video codec decoded so far: seeks, steps and playback.
    int64_t picturesDecoded() const { return picturesDecoded_; }
    const std::shared_ptr<AudioRing>& audio() const { return ring_; }

private:
    struct Media;
    struct Run;

    void control();
    void openMedia();
    void exactSeek(MediaTime time, bool report);
    void startRun(double rate);
    void stopRun();
    void render(const DecodedPicture& picture);
    void draw(const DecodedPicture& picture);  // under renderMutex_
    void renderLast();
    void demuxLoop(Run& run);
    void videoLoop(Run& run);
    void reverseLoop(Run& run);
    void audioLoop(Run& run);
    void presentLoop(Run& run);

    const std::filesystem::path path_;
    const int decodeThreads_;
    const size_t backwardBytes_;  // the memory cap of backwards playback's pictures
    const std::chrono::milliseconds seekDelay_;
    const AudioFormat audioFormat_;
    const bool audioDevice_;
    Events events_;
    const std::vector<std::shared_future<void>> replaced_;
    PlaybackClock clock_;
    std::shared_ptr<AudioRing> ring_;
    std::atomic<bool> interrupt_{false};
    StopFlag halt_;  // raised when the session ends

    // Shared with the GUI thread under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::optional<MediaTime> pendingSeek_;
    double rate_ = 0;
    bool rateChanged_ = false, rerender_ = false;
    std::optional<VideoComposition> composition_;
    QSize viewSize_;
    uint64_t look_ = 0;       // counts changes of the composition and view size
    uint64_t drawnLook_ = 0;  // the look of the last picture drawn (written under renderMutex_ too)

    // The control thread's own (and its runs', while they run).
    std::unique_ptr<Media> media_;
    std::unique_ptr<Run> run_;
    int runMode_ = -1;  // the mode of the current run (see modeOf), -1 without one
    std::mutex renderMutex_;  // held across reading, drawing and handing out a picture, so none goes back
    std::atomic<bool> presentWaiting_{false};  // the present loop waits for renderMutex_ with a picture due
    std::atomic<size_t> backwardPeak_{0};
    std::atomic<int64_t> picturesDecoded_{0};
    std::thread control_;
};

}  // namespace dorvik
