/*
 * Keeps a sliding window of running tasks over the clip list. next() tops the window up, takes the
 * oldest task from the front of the queue and awaits it, so clip order holds even when a later
 * clip is read first. finish() awaits the tasks that were started but not yet handed over.
 */
#include "store/ClipReadings.h"

#include "model/DetectedLogFormat.h"

#include <QThread>

#include <algorithm>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

using Reading = ClipReadings::Reading;

// One clip's facts and log-format guess; without a probe, the guess alone.
QCoro::Task<Reading> readClip(std::shared_ptr<ProjectStoreServices::MetadataProbe> probe,
                              std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection, std::string videoId,
                              fs::path source, fs::path cacheFolder) {
    if (probe) {
        QCoro::Task<Reading> reading =
            probe->read(std::move(videoId), std::move(source), std::move(cacheFolder), std::move(detection));
        co_return co_await std::move(reading);
    }
    Reading out{{}, {DetectedLogFormat::unknown, 0.0}};
    out.facts.videoId = std::move(videoId);
    // A detector that throws leaves the guess at unknown and 0.0; the clip still gets its reading.
    try {
        if (detection) {
            QCoro::Task<ProjectStoreServices::LogFormatDetection::Guess> detecting = detection->detect(std::move(source));
            out.guess = co_await std::move(detecting);
        }
    } catch (const std::exception&) {
    }
    co_return out;
}

}  // namespace

ClipReadings::ClipReadings(std::shared_ptr<ProjectStoreServices::MetadataProbe> probe,
                           std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection,
                           std::filesystem::path cacheFolder, std::vector<Clip> clips, std::function<bool()> goOn)
    : probe_(std::move(probe)),
      detection_(std::move(detection)),
      cacheFolder_(std::move(cacheFolder)),
      clips_(std::move(clips)),
      goOn_(std::move(goOn)),
      inFlight_(std::size_t(std::max(2, QThread::idealThreadCount()))) {}

QCoro::Task<Reading> ClipReadings::next() {
    for (; started_ < clips_.size() && started_ < handedOver_ + inFlight_; ++started_) {
        // The clip now due (started_ == handedOver_) starts without asking goOn_, so the queue has
        // a front below as long as next() is called at most once per clip. With inFlight_ at 4,
        // the first call starts clips 0 to 3 and the second, with handedOver_ at 1, adds clip 4.
        if (started_ > handedOver_ && !goOn_()) break;
        const Clip& clip = clips_[started_];
        reading_.push_back(readClip(probe_, detection_, clip.id, clip.source, cacheFolder_));
    }
    ++handedOver_;
    QCoro::Task<Reading> due = std::move(reading_.front());
    reading_.pop_front();
    co_return co_await std::move(due);
}

QCoro::Task<> ClipReadings::finish() {
    while (!reading_.empty()) {
        QCoro::Task<Reading> rest = std::move(reading_.front());
        reading_.pop_front();
        co_await std::move(rest);
    }
}

}  // namespace dorvik
