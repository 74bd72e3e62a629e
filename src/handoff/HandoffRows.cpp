#include "handoff/HandoffRows.h"

#include "handoff/CacheCarryOver.h"
#include "handoff/HandoffRowSteps.h"
#include "import/ImportCopier.h"
#include "platform/base/TaskCancelled.h"
#include "store/MediaSourceGuard.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <functional>

namespace dorvik::HandoffRows {

namespace fs = std::filesystem;
using namespace HandoffRowSteps;
using Phase = HandoffProgress::Phase;

namespace {

// The clip as the package's project holds it: pointing at its copy in the package, with what it carried.
VideoItem repointed(const HandoffRunState& state, const VideoItem& source, const fs::path& destination,
                    const std::optional<std::string>& hdPath) {
    VideoItem clip = source;
    clip.sourcePath = destination.string();
    clip.sourceImportMode = SourceImportMode::copied;
    clip.originalSourcePath = SelectsHandoff::safeLastPathComponent(source.sourcePath);
    clip.parentFolder = destination.parent_path().filename().string();
    clip.thumbnailPath = "thumbnails/" + source.id + ".jpg";
    clip.filmstripPath = std::nullopt;
    clip.hdPath = hdPath;
    // Named where the carry-over puts the sidecar, whether or not it could be carried.
    if (source.sidecarPath && !source.sidecarPath->empty())
        clip.sidecarPath = (state.mediaFolder /
                            SelectsHandoff::carriedSidecarName(destination.filename().string(), *source.sidecarPath))
                               .string();
    if (bakesGrade(state, source)) clip.colorAdjustment = std::nullopt;
    return clip;
}

// Writes the primary file: a byte copy in fast-copy mode, a re-encode otherwise. Throws the copier's, the
// guard's or the export's error, or TaskCancelled.
QCoro::Task<> writePrimary(const HandoffRunState& state, const VideoItem& clip, const fs::path& source,
                           const fs::path& destination, uint64_t bytesTotal) {
    const std::string name = destination.filename().string();
    const StopFlagPtr stop = state.token ? state.token->hardStopFlag() : StopFlagPtr{};
    if (state.plan.mode == ExportBatch::Mode::fastCopy) {
        co_await MediaSourceGuard::validatePlayableSource(source, name);
        // The copier reports from its worker thread; each report reaches the GUI thread on its own, so a late
        // one may follow a later report of the row.
        ImportCopier::Progress onBytes = [progress = state.progress,
                                          report = reportOf(state, name, Phase::copyingMedia, 0.0, 0, bytesTotal)](
                                             uint64_t bytes) mutable {
            if (!progress) return;
            report.bytesDone = bytes;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [progress, report] { progress(report); }, Qt::QueuedConnection);
        };
        co_await ImportCopier::copy(source, destination, std::move(onBytes), stop);
    } else {
        AVExportSession::Request request{source,       destination,           ExportPreset::highestQuality,
                                         std::nullopt, gradeFor(state, clip), state.services->makeGrade};
        std::function<void(double)> onProgress = [&state, name](double fraction) {
            state.report(reportOf(state, name, Phase::copyingMedia, fraction));
        };
        co_await AVExportSession::exportMedia(std::move(request), std::move(onProgress), stop);
    }
}

}  // namespace

QCoro::Task<> copyWholeClipRow(HandoffRunState& state, const HandoffClip& handoffClip) {
    const VideoItem& clip = handoffClip.video;
    ExportNaming::FileNameRequest naming;
    naming.kind = ExportRowKind::wholeClip;
    naming.forceMP4 = state.plan.mode == ExportBatch::Mode::accurateTranscode;
    naming.sourceFileName = clip.fileName;
    const std::string name = takeFileName(state, std::move(naming));
    const fs::path destination = state.mediaFolder / name;
    // A negative stored size reports as unknown.
    const uint64_t bytesTotal = uint64_t(std::max<int64_t>(clip.fileSizeBytes.value_or(0), 0));
    state.report(reportOf(state, name, Phase::copyingMedia, 0.0, 0, bytesTotal));

    const fs::path source = clip.sourcePath;
    if (const auto refusal = refusalOfUnapproved(state, source, name)) {
        state.failed.push_back(HandoffRowFailure::forClip(clip, *refusal, false));
        co_return;
    }

    std::optional<HandoffRowFailure> failure;
    try {
        co_await writePrimary(state, clip, source, destination, bytesTotal);
    } catch (const TaskCancelled&) {
        failure = HandoffRowFailure::forClip(clip, kCancelled, true);
    } catch (const std::exception& e) {
        failure = HandoffRowFailure::forClip(clip, e.what(), false);
    }
    if (failure) {
        state.failed.push_back(std::move(*failure));
        co_return;
    }
    // A re-encode's last report (1.0) came from the export itself, before its file took the name.

    SelectsHandoff::copyCameraSidecar(clip.sidecarPath, clip.sourcePath, destination, state.packageFolder);
    state.report(reportOf(state, name, Phase::copyingHD, 0.7));
    SelectsHandoff::copyCacheArtifacts(clip, state.plan.sourceCacheRoot, state.cacheFolder);

    std::optional<std::string> hdPath;
    if (makesHdCopy(state)) {
        const std::string hdName = hdFileName(name);
        state.report(reportOf(state, hdName, Phase::copyingHD, 0.8));
        // From the clip's own source: the package's output is never read back.
        hdPath = co_await copyHd(state, clip, source, hdName, std::nullopt);
    }

    state.packageClips.push_back(repointed(state, clip, destination, hdPath));
    state.succeeded.push_back({clip.id, destination.string(), hdPath});
    reportDone(state, name);
}

}  // namespace dorvik::HandoffRows
