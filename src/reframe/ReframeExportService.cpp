#include "reframe/ReframeExportService.h"

#include "export/EncoderOutput.h"
#include "export/OutputFolderNames.h"
#include "export/ProxyInvariant.h"
#include "platform/Background.h"
#include "platform/base/FileError.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/TaskCancelled.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaExportSession.h"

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

// What the transcode threw, as the render's own error, followed by `leftBehind`. A write that failed because the
// folder or its drive is why (`why`, as an export's row words it: the folder no longer reachable, the drive full)
// says that, not the system's words.
ServiceError asServiceError(const MediaError& e, const std::string& why, const std::string& leftBehind) {
    switch (e.kind()) {
        case MediaError::Kind::writeFailed:
            return ServiceError::writeFailed((why.empty() ? std::string(e.what()) : why) + leftBehind);
        case MediaError::Kind::encodeFailed: return ServiceError::writeFailed(e.what() + leftBehind);
        default: return ServiceError::readFailed(e.what() + leftBehind);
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
                                          AVExportSession::GradeFilterMaker makeGrade, FolderOpened folderOpened) {
    if (!cancelToken) cancelToken = std::make_shared<CancelToken>();
    // The folder is judged once, first, and the render writes through it alone, whatever its path comes to name: a
    // folder no longer at its path is not written into, nor is anything made in its place (a drive unmounted leaves
    // its bare mount point there). The project's own is made below the project's folder, so that a link swapped in
    // since the screen looked at it leads nothing. Off the calling thread, with the proxy rule, which resolves links.
    auto openFolder = [source = input.source, held = input.folder, path = input.destination.parent_path(),
                       own = input.ownFolder, opened = std::move(folderOpened)] {
        ProxyInvariant::check(source);
        if (!held.reachable()) throw ServiceError::writeFailed(OpenFolder::unreachableReason(path));
        // Its failure is thrown as it is.
        OpenFolder folder = own ? held.makeBelowNoLinks(path.filename().string()) : held;
        if (opened) opened(path);
        return folder;
    };
    const OpenFolder folder = co_await background::run(std::move(openFolder));
    // A name the drive cannot hold is refused now, not after the render; from here on the temporary file goes with
    // every failure.
    std::optional<EncoderOutput> output;
    try {
        QCoro::Task<EncoderOutput> making =
            EncoderOutput::make(folder, input.destination.filename().string(), AVExportSession::temporaryName());
        output.emplace(co_await std::move(making));
    } catch (const FileError& e) {
        throw ServiceError::writerSetup(e.what());
    }

    // Opening reads the file and baking reads the LUT: both off the calling thread.
    const std::optional<ColorAdjustment> grade = input.colorAdjustment;
    auto openSession = [source = input.source, grade, makeGrade] {
        FrameFilter filter;
        if (grade && !grade->isNeutral() && makeGrade) filter = makeGrade(*grade);
        return std::make_pair(std::make_shared<MediaExportSession>(source, ExportPreset::highestQuality), filter);
    };
    std::shared_ptr<MediaExportSession> session;
    std::exception_ptr refused;
    try {
        QCoro::Task<MediaAsset> loading = MediaAsset::load(input.source);
        const MediaAsset asset = co_await std::move(loading);
        const MediaTrack* track = asset.firstVideoTrack();
        if (!track) throw ServiceError::noVideoTrack(input.source);
        const TrimRange range =
            validatedTrimRange(input.trimInSeconds, input.trimOutSeconds, asset.duration().seconds());
        FrameFilter filter;
        try {
            std::tie(session, filter) = co_await background::run(std::move(openSession));
        } catch (const MediaError& e) {
            throw ServiceError::readerSetup(e.what());
        }
        session->setTimeRange(MediaTimeRange::fromSeconds(range.start, range.end));
        const int rotation = displayRotation(input.manualRotationDegrees, track->preferredTransform);
        session->setPictureRecipe(pictureRecipe(input, range, rotation, std::move(filter)));
        TranscodeEncoding encoding;
        encoding.videoBitRate = averageBitRate(input.outputWidth, input.outputHeight);
        encoding.audio = input.includeAudio;
        encoding.everyAudioTrack = false;  // a reframed clip carries its first audio track
        encoding.audioSampleRate = kAudioSampleRate;
        encoding.audioChannels = kAudioChannels;
        encoding.audioBitRate = kAudioBitRate;
        session->setEncoding(encoding);
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        co_await output->discard();
        std::rethrow_exception(refused);
    }
    // Only the hard stage stops the pictures: a graceful request lets the render finish whole.
    session->setStopFlag(cancelToken->hardStopFlag());

    // A run that stops early always fails: a cut-short file is never finished and named.
    QCoro::Task<std::optional<EncoderOutput::Failure>> encoding =
        output->encode(session, progress, std::chrono::milliseconds(kProgressIntervalMs));
    if (const std::optional<EncoderOutput::Failure> failure = co_await std::move(encoding)) {
        if (cancelToken->stage() == CancelStage::hard) throw ServiceError::cancelled();
        const std::string leftBehind = failure->leftBehind.empty() ? std::string() : "; " + failure->leftBehind;
        try {
            std::rethrow_exception(failure->error);
        } catch (const MediaError& e) {
            throw asServiceError(e, failure->why, leftBehind);
        } catch (const TaskCancelled&) {
            throw ServiceError::cancelled();
        }
    }
    if (progress) progress(1.0);
    // The file is named only in the folder the user chose: one no longer in place (moved, swapped for a link, its
    // drive gone) fails the render, which then leaves nothing there.
    auto inPlace = [folder] { return folder.reachable(); };
    if (!co_await background::run(std::move(inPlace))) {
        const std::string leftBehind = co_await output->discard();
        throw ServiceError::writeFailed(folder.unreachableReason() + (leftBehind.empty() ? "" : "; " + leftBehind));
    }
    // Nothing at the destination is replaced: a name found taken meanwhile moves the file on to the next free one.
    std::optional<std::string> renameFailure;
    std::filesystem::path written;
    try {
        QCoro::Task<std::filesystem::path> settling = output->settle(OutputFolderNames::nextFreeName(folder));
        written = co_await std::move(settling);
    } catch (const FileError& e) {
        renameFailure = e.reason();
    }
    if (renameFailure) throw ServiceError::writeFailed("rename: " + *renameFailure);
    co_return written;
}

}  // namespace dorvik::ReframeExportService
