#pragma once
// Pictures from a video file at given times: fitted inside a maximum size, upright when asked, and several
// times in one pass over the file (decoding forward between nearby times, seeking only past keyframes).
#include "platform/base/StopFlag.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <QCoro/QCoroTask>
#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

struct AVFormatContext;

namespace dorvik {

class MediaAsset;

class FrameGrabber {
public:
    struct Result {
        MediaTime requestedTime;
        MediaTime actualTime;  // the presentation time of the picture delivered
        QImage image;          // null when `error` is set
        std::optional<MediaError> error;
        bool ok() const { return !error.has_value(); }
    };

    explicit FrameGrabber(std::filesystem::path source) : source_(std::move(source)) {}

    // Turns the picture by the first video track's preferred transform (off by default).
    void setAppliesPreferredTrackTransform(bool on) { applyTransform_ = on; }
    // The picture is scaled down, keeping its aspect, to fit inside this box (after the transform); 0 = no limit.
    void setMaximumSize(int width, int height) { maxWidth_ = width, maxHeight_ = height; }
    // How far from a requested time the delivered picture may lie; zero (the default) asks for the exact frame.
    void setToleranceBefore(MediaTime t) { toleranceBefore_ = t; }
    void setToleranceAfter(MediaTime t) { toleranceAfter_ = t; }
    // Stops the work at the next frame; results not yet delivered are not delivered.
    void setStopFlag(StopFlagPtr stop) { stop_ = std::move(stop); }
    // The grab is one of many running side by side, file after file (an import's thumbnails): its decoder keeps
    // to one thread, the other grabs having the rest, and its pictures reuse the memory earlier grabs freed.
    // The pictures are the same either way.
    void setOneOfMany(bool on) { oneOfMany_ = on; }

    // Blocking: produces one result per requested time, in ascending time order, each passed to `deliver`
    // as soon as it is ready (on the calling thread). A file that cannot be opened or has no video track
    // gives a failed result for every time. Throws TaskCancelled when the stop flag is raised.
    void generateImages(std::vector<MediaTime> times, const std::function<void(Result)>& deliver) const;

    // Blocking: one picture; throws the result's error.
    QImage imageAt(MediaTime time, MediaTime* actualTime = nullptr) const;

    // Blocking: inspects the file and grabs from it with one opening. The asset (as MediaAsset::open reads it)
    // goes to `inspect`, which returns the time of the picture wanted, or nothing for none; that picture is then
    // taken as imageAt would take it. Throws MediaError, as MediaAsset::open does, when the file cannot be opened.
    std::optional<Result> inspectAndGrab(
        const std::function<std::optional<MediaTime>(const MediaAsset& asset)>& inspect) const;
    // The same as generateImages, on the background pool; the results come back in delivery order.
    QCoro::Task<std::vector<Result>> images(std::vector<MediaTime> times) const;
    QCoro::Task<Result> image(MediaTime time) const;

private:
    // generateImages over a container already opened.
    void grabFrom(AVFormatContext* input, std::vector<MediaTime> times, const std::function<void(Result)>& deliver) const;

    std::filesystem::path source_;
    bool applyTransform_ = false;
    int maxWidth_ = 0, maxHeight_ = 0;
    MediaTime toleranceBefore_ = MediaTime::zero();
    MediaTime toleranceAfter_ = MediaTime::zero();
    StopFlagPtr stop_;
    bool oneOfMany_ = false;
};

}  // namespace dorvik
