#include "handoff/HandoffRows.h"

#include "handoff/CacheCarryOver.h"
#include "handoff/HandoffRowSteps.h"
#include "import/MetadataProcessor.h"
#include "model/ExportedState.h"
#include "platform/base/TaskCancelled.h"
#include "platform/base/Uuid.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace dorvik::HandoffRows {

namespace fs = std::filesystem;
using namespace HandoffRowSteps;
using Phase = HandoffProgress::Phase;

namespace {

// The subclip's range widened by the handles: never before 0, and never past the parent's end when its
// duration is known.
std::pair<double, double> widenedRange(const Subclip& subclip, const VideoItem& parent, double handle) {
    double start = subclip.inSeconds - handle;
    if (!(start >= 0)) start = 0;
    double end = subclip.outSeconds + handle;
    if (parent.durationSeconds > 0) end = std::min(end, parent.durationSeconds);
    return {start, end};
}

// The size of the extracted file; 0 when the size cannot be told from its attributes, none when they cannot be
// read.
std::optional<int64_t> fileSizeOf(const fs::path& file) {
    struct stat facts {};
    if (::stat(file.c_str(), &facts) != 0) return std::nullopt;
    return int64_t(facts.st_size);
}

template <typename T>
std::optional<T> probedOr(const std::optional<T>& probed, const std::optional<T>& parent) {
    return probed ? probed : parent;
}

// The package's new clip for an extracted subclip: its own id and file, the probe's facts where it found them,
// the parent's look and review context, the subclip's own verdict.
VideoItem newClipOf(const HandoffRunState& state, const VideoItem& parent, const Subclip& subclip,
                    const std::string& id, const fs::path& destination, const MetadataProcessor::Outcome& probe,
                    std::pair<double, double> range, const std::optional<std::string>& hdPath) {
    const Date now = state.services->now();
    VideoItem clip;
    clip.id = id;
    clip.sourcePath = destination.string();
    clip.sourceImportMode = SourceImportMode::copied;
    clip.originalSourcePath = SelectsHandoff::safeLastPathComponent(parent.sourcePath);
    clip.fileName = destination.filename().string();
    clip.parentFolder = destination.parent_path().filename().string();
    const double span = range.second - range.first;
    clip.durationSeconds = probe.durationSeconds > 0 ? probe.durationSeconds : (span >= 0 ? span : 0);
    clip.width = probedOr(probe.width, parent.width);
    clip.height = probedOr(probe.height, parent.height);
    clip.fps = probedOr(probe.fps, parent.fps);
    clip.codec = probedOr(probe.codec, parent.codec);
    clip.audioCodec = probedOr(probe.audioCodec, parent.audioCodec);
    clip.fileSizeBytes = fileSizeOf(destination);
    clip.thumbnailPath = probe.thumbnailRelativePath;
    clip.manualRotationDegrees = parent.manualRotationDegrees;
    clip.hasSpeech = parent.hasSpeech;
    if (!bakesGrade(state, parent)) clip.colorAdjustment = parent.colorAdjustment;
    clip.detectedLogFormat = parent.detectedLogFormat;
    clip.detectedLogConfidence = parent.detectedLogConfidence;
    clip.logSuggestionDismissed = parent.logSuggestionDismissed;
    clip.hdPath = hdPath;
    clip.bitRateBps = probedOr(probe.bitRateBps, parent.bitRateBps);
    // A re-encode's pixels are in a format of its own, which the system does not read.
    if (state.plan.mode != ExportBatch::Mode::accurateTranscode) clip.pixelFormat = parent.pixelFormat;
    clip.rating = subclip.rating > 0 ? subclip.rating : parent.rating;
    clip.favorite = subclip.favorite;
    clip.reviewed = true;
    clip.reviewedAt = now;
    clip.tags = parent.tags;
    clip.notes = subclip.notes;
    clip.cameraMetadata = parent.cameraMetadata;
    clip.createdAt = now;
    clip.updatedAt = now;
    // Marked exported with what was exported (its grade and turn as they stand now), so that a grade, trim or turn
    // the receiver gives it later makes it new again.
    clip.exportedAt = now;
    clip.exportedStateHash = exported_state::ofClip(clip);
    return clip;
}

}  // namespace

QCoro::Task<> extractSubclipRow(HandoffRunState& state, const HandoffClip& handoffClip, const Subclip& subclip) {
    const VideoItem& parent = handoffClip.video;
    const bool transcode = state.plan.mode == ExportBatch::Mode::accurateTranscode;
    ExportNaming::FileNameRequest naming;
    naming.kind = ExportRowKind::subclip;
    naming.forceMP4 = transcode;
    naming.sourceFileName = parent.fileName;
    naming.subclipLabel = subclip.label;
    naming.subclipIndex = int(subclip.creationIndex);
    const std::string name = takeFileName(state, std::move(naming));
    const fs::path destination = state.mediaFolder / name;
    const std::pair<double, double> range = widenedRange(subclip, parent, state.plan.subclipHandleSeconds);
    state.report(reportOf(state, name, Phase::extractingSubclip, 0.0));

    const fs::path source = parent.sourcePath;
    if (const auto refusal = refusalOfSource(state, handoffClip, name)) {
        state.failed.push_back(HandoffRowFailure::forSubclip(subclip, *refusal, false));
        co_return;
    }
    co_await landWaitingCopies(state);  // files appear in row order

    const StopFlagPtr stop = state.token ? state.token->hardStopFlag() : StopFlagPtr{};
    std::optional<HandoffRowFailure> failure;
    std::vector<std::string> notes;
    try {
        // The export never grades through the pass-through preset, so a fast-copy subclip keeps its pixels.
        AVExportSession::Request request{source,
                                         destination,
                                         transcode ? ExportPreset::highestQuality : ExportPreset::passthrough,
                                         range,
                                         gradeFor(state, parent),
                                         state.services->makeGrade,
                                         replaceNothing(),
                                         state.media};
        std::function<void(double)> onProgress = [&state, name](double fraction) {
            state.report(reportOf(state, name, Phase::extractingSubclip, 0.6 * fraction));
        };
        QCoro::Task<AVExportSession::Exported> exporting =
            AVExportSession::exportMedia(std::move(request), std::move(onProgress), stop);
        AVExportSession::Exported written = co_await std::move(exporting);
        notes = std::move(written.notes);
    } catch (const TaskCancelled&) {
        failure = HandoffRowFailure::forSubclip(subclip, kCancelled, true);
    } catch (const std::exception& e) {
        failure = HandoffRowFailure::forSubclip(subclip, std::string("Subclip extract: ") + e.what(), false);
    }
    if (failure) {
        state.failed.push_back(std::move(*failure));
        co_return;
    }

    state.report(reportOf(state, name, Phase::generatingThumbnail, 0.65));
    const std::string id = newUuidString();
    const MetadataProcessor::Outcome probe = co_await MetadataProcessor::process(id, destination, state.cacheFolder);

    state.report(reportOf(state, name, Phase::generatingFilmstrip, 0.8));
    if (state.services->generateFilmstrip) {
        try {
            co_await state.services->generateFilmstrip(destination, id, state.cacheFolder, stop);
        } catch (const std::exception&) {
            // The package's clip makes its filmstrip when it is first shown.
        }
    }

    std::optional<std::string> hdPath;
    if (makesHdCopy(state)) {
        const std::string hdName = hdFileName(name);
        state.report(reportOf(state, hdName, Phase::copyingHD, 0.9));
        hdPath = co_await copyHd(state, parent, source, hdName, range, notes);
    }

    VideoItem packaged = newClipOf(state, parent, subclip, id, destination, probe, range, hdPath);
    packaged.contentHash = co_await fingerprintOf(destination);
    state.packageClips.push_back(std::move(packaged));
    state.succeeded.push_back({subclip.id, destination.string(), hdPath, std::move(notes)});
    reportDone(state, name);
}

}  // namespace dorvik::HandoffRows
