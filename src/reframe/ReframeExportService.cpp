#include "reframe/ReframeExportService.h"

#include "export/ProxyInvariant.h"
#include "platform/Background.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FileError.h"
#include "platform/base/NameClaim.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/TaskCancelled.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaExportSession.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace dorvik::ReframeExportService {

namespace {

constexpr double kShortestRange = 0.05;
constexpr int kAudioSampleRate = 48000;
constexpr int kAudioChannels = 2;
constexpr int64_t kAudioBitRate = 192000;
constexpr int kProgressIntervalMs = 100;

PictureRect pictureRect(const NormalizedRect& r) { return {r.x, r.y, r.width, r.height}; }

// What the transcode threw, as the render's own error.
ServiceError asServiceError(const MediaError& e) {
    switch (e.kind()) {
        case MediaError::Kind::encodeFailed:
        case MediaError::Kind::writeFailed: return ServiceError::writeFailed(e.what());
        default: return ServiceError::readFailed(e.what());
    }
}

}  // namespace

ServiceError ServiceError::noVideoTrack(const std::filesystem::path& source) {
    return {Kind::noVideoTrack, "Source has no video track: " + source.filename().string()};
}
ServiceError ServiceError::timeRangeInvalid(double start, double end) {
    return {Kind::timeRangeInvalid,
            "Trim invalid: in=" + numfmt::shortestWithFraction(start) + ", out=" + numfmt::shortestWithFraction(end)};
}
ServiceError ServiceError::readerSetup(const std::string& text) { return {Kind::readerSetup, "Reader setup: " + text}; }
ServiceError ServiceError::writerSetup(const std::string& text) { return {Kind::writerSetup, "Writer setup: " + text}; }
ServiceError ServiceError::readFailed(const std::string& text) { return {Kind::readFailed, "Read failed: " + text}; }
ServiceError ServiceError::writeFailed(const std::string& text) { return {Kind::writeFailed, "Write failed: " + text}; }
ServiceError ServiceError::cancelled() { return {Kind::cancelled, "Cancelled"}; }

TrimRange validatedTrimRange(std::optional<double> in, std::optional<double> out, double duration) {
    double start = in.value_or(0);
    if (!(start >= 0)) start = 0;
    double end = out.value_or(duration);
    if (std::isnan(end)) end = duration;
    end = std::min(end, duration);
    if (!(end > start && end - start > kShortestRange)) throw ServiceError::timeRangeInvalid(start, end);
    return {start, end};
}

int outputFrameRate(double nominalFrameRate) {
    const double rate = nominalFrameRate > 0 ? nominalFrameRate : 30.0;
    return static_cast<int>(std::min(std::max(rate, 1.0), 1000.0));
}

int64_t averageBitRate(int width, int height) {
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const int64_t q = pixels * 12;
    return q < 6666700 ? 2000000 : (q / 100) * 30;
}

int displayRotation(std::optional<int64_t> manualRotationDegrees, const AffineTransform& preferredTransform) {
    if (!manualRotationDegrees) return preferredTransform.quarterTurnDegrees().value_or(0);
    const int64_t r = (*manualRotationDegrees % 360 + 360) % 360;
    return r == 90 || r == 180 || r == 270 ? static_cast<int>(r) : 0;
}

PictureRecipe pictureRecipe(const Input& input, const TrimRange& range, int rotationDegrees, FrameFilter grade) {
    PictureRecipe recipe;
    // Always set, so the file's own rotation is never carried over as well as drawn.
    recipe.rotationDegrees = rotationDegrees;
    recipe.crop.push_back({MediaTime::fromSeconds(range.start), pictureRect(input.crop)});
    if (input.endCrop) recipe.crop.push_back({MediaTime::fromSeconds(range.end), pictureRect(*input.endCrop)});
    recipe.pan = PictureRecipe::Pan::transform;
    recipe.fit = PictureFit::fill(input.outputWidth, input.outputHeight);
    recipe.grade = std::move(grade);
    return recipe;
}

QCoro::Task<std::filesystem::path> render(Input input, std::shared_ptr<CancelToken> cancelToken,
                                          std::function<void(double)> progress,
                                          AVExportSession::GradeFilterMaker makeGrade) {
    if (!cancelToken) cancelToken = std::make_shared<CancelToken>();
    ProxyInvariant::check(input.source);
    std::filesystem::create_directories(input.destination.parent_path());  // its failure is thrown as it is
    try {
        tryName(input.destination);  // a name the drive cannot hold is refused now, not after the render
    } catch (const FileError& e) {
        throw ServiceError::writerSetup(e.what());
    }

    QCoro::Task<MediaAsset> loading = MediaAsset::load(input.source);
    const MediaAsset asset = co_await std::move(loading);
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) throw ServiceError::noVideoTrack(input.source);
    const TrimRange range = validatedTrimRange(input.trimInSeconds, input.trimOutSeconds, asset.duration().seconds());
    const int rotation = displayRotation(input.manualRotationDegrees, track->preferredTransform);
    const int frameRate = outputFrameRate(track->nominalFrameRate);

    // Nothing is written before this point; from here on the temporary file goes with every failure.
    std::optional<AtomicFileWriter> output;
    try {
        output.emplace(input.destination, AVExportSession::temporaryName());
    } catch (const FileError& e) {
        throw ServiceError::writerSetup(e.what());
    }

    // Opening reads the file and baking reads the LUT: both off the calling thread.
    const std::optional<ColorAdjustment> grade = input.colorAdjustment;
    auto open = [source = input.source, grade, makeGrade] {
        FrameFilter filter;
        if (grade && !grade->isNeutral() && makeGrade) filter = makeGrade(*grade);
        return std::make_pair(std::make_shared<MediaExportSession>(source, ExportPreset::highestQuality), filter);
    };
    std::shared_ptr<MediaExportSession> session;
    FrameFilter filter;
    try {
        std::tie(session, filter) = co_await background::run(std::move(open));
    } catch (const MediaError& e) {
        throw ServiceError::readerSetup(e.what());
    }

    session->setOutputPath(output->temporaryPath());
    session->setTimeRange(MediaTimeRange{MediaTime::fromSeconds(range.start),
                                         MediaTime::fromSeconds(range.end - range.start)});
    session->setPictureRecipe(pictureRecipe(input, range, rotation, std::move(filter)));
    TranscodeEncoding encoding;
    encoding.videoBitRate = averageBitRate(input.outputWidth, input.outputHeight);
    encoding.frameRate = frameRate;
    encoding.audio = input.includeAudio;
    encoding.audioSampleRate = kAudioSampleRate;
    encoding.audioChannels = kAudioChannels;
    encoding.audioBitRate = kAudioBitRate;
    session->setEncoding(encoding);
    // Only the hard stage stops the pictures: a graceful request lets the render finish whole.
    session->setStopFlag(cancelToken->hardStopFlag());

    QTimer poll;
    poll.setInterval(kProgressIntervalMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (progress) progress(static_cast<double>(session->progress()));
    });
    if (progress) progress(0.0);
    poll.start();

    // A run that stops early always throws: a cut-short file is never finished and moved into place.
    std::exception_ptr failure;
    auto work = [session] { session->run(); };
    try {
        co_await background::run(std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    poll.stop();
    if (failure) {
        output.reset();  // removes the temporary file; the destination was never touched
        if (cancelToken->stage() == CancelStage::hard) throw ServiceError::cancelled();
        try {
            std::rethrow_exception(failure);
        } catch (const MediaError& e) {
            throw asServiceError(e);
        } catch (const TaskCancelled&) {
            throw ServiceError::cancelled();
        }
    }
    if (progress) progress(1.0);
    // One rename replaces an existing destination: it is never removed before the new file is in place.
    try {
        output->commit();
    } catch (const FileError& e) {
        throw ServiceError::writeFailed("rename: " + e.reason());
    }
    co_return output->target();
}

}  // namespace dorvik::ReframeExportService
