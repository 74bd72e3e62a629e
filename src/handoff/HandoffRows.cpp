#include "handoff/HandoffRows.h"

#include "jobs/ProgressChannel.h"

#include "handoff/CacheCarryOver.h"
#include "handoff/HandoffRowSteps.h"
#include "import/ImportCopier.h"
#include "import/MetadataProcessor.h"
#include "jobs/ProgressChannel.h"
#include "model/ContentHasher.h"
#include "model/FileNameSafety.h"
#include "platform/Background.h"
#include "platform/media/MediaType.h"
#include "platform/base/TaskCancelled.h"
#include "store/MediaSourceGuard.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace dorvik::HandoffRows {

namespace fs = std::filesystem;
using namespace HandoffRowSteps;
using Phase = HandoffProgress::Phase;

namespace {

// The clip as the package's project holds it: pointing at its copy in the package, with what it carried.
VideoItem repointed(const HandoffRunState& state, const VideoItem& source, const fs::path& destination,
                    const std::optional<std::string>& hdPath, bool sidecarCarried) {
    VideoItem clip = source;
    clip.sourcePath = destination.string();
    clip.sourceImportMode = SourceImportMode::copied;
    clip.originalSourcePath = SelectsHandoff::safeLastPathComponent(source.sourcePath);
    clip.parentFolder = destination.parent_path().filename().string();
    clip.thumbnailPath = "thumbnails/" + source.id + ".jpg";
    clip.filmstripPath = std::nullopt;
    clip.hdPath = hdPath;
    // Named where the carry-over put the sidecar; a sidecar left out is not named at all.
    if (sidecarCarried) {
        clip.sidecarPath = (state.mediaFolder /
                            SelectsHandoff::carriedSidecarName(destination.filename().string(), *source.sidecarPath))
                               .string();
    } else if (source.sidecarPath && !source.sidecarPath->empty()) {
        clip.sidecarPath = std::nullopt;
        clip.sidecarType = std::nullopt;
    }
    if (bakesGrade(state, source)) clip.colorAdjustment = std::nullopt;
    return clip;
}

// What a re-encode wrote, as the package's project describes it: the probe's facts and the fingerprint of the
// new bytes.
struct WrittenFile {
    MediaFacts facts;
    std::optional<int64_t> sizeBytes;
    std::optional<std::string> fingerprint;
};

// Reads the re-encoded file once it is in place. The probe also makes the clip's thumbnail in the package's
// cache when none was carried. Never throws: what cannot be read stays absent.
QCoro::Task<WrittenFile> probeWritten(const HandoffRunState& state, const std::string& clipId,
                                      const fs::path& destination) {
    WrittenFile written;
    written.facts.videoId = clipId;
    try {
        written.facts = co_await MetadataProcessor::process(clipId, destination, state.cacheFolder);
    } catch (const std::exception&) {
    }
    auto size = [destination] {
        std::error_code error;
        const auto bytes = fs::file_size(destination, error);
        return error ? std::optional<int64_t>() : std::optional<int64_t>(int64_t(bytes));
    };
    try {
        written.sizeBytes = co_await background::run(std::move(size));
    } catch (const std::exception&) {
    }
    written.fingerprint = co_await fingerprintOf(destination);
    co_return written;
}

// A re-encoded clip ships a new file: its name, encoding, size, data rate and fingerprint are the new file's.
// Size and frame rate survive a re-encode, so the source's stand in where the probe found none; the encoding
// facts of the source never do. The system reads no pixel format, so the source's is dropped.
void describeWritten(VideoItem& clip, const fs::path& destination, const WrittenFile& written) {
    const MediaFacts& facts = written.facts;
    clip.fileName = destination.filename().string();
    if (facts.durationSeconds > 0) clip.durationSeconds = facts.durationSeconds;
    if (facts.width) clip.width = facts.width;
    if (facts.height) clip.height = facts.height;
    if (facts.fps) clip.fps = facts.fps;
    clip.codec = facts.codec;
    clip.audioCodec = facts.audioCodec;
    clip.bitRateBps = facts.bitRateBps;
    clip.fileSizeBytes = written.sizeBytes;
    clip.pixelFormat = std::nullopt;
    clip.contentHash = written.fingerprint;
}

// Whether the row's byte copy waits to land with the next rows' copies: a fast copy in a run that batches them,
// with no HD copy to follow, since that comes after the file is in place. Its sidecar lands with it.
bool copyWaits(const HandoffRunState& state) {
    return state.copies && state.plan.mode == ExportBatch::Mode::fastCopy &&
           state.plan.outputMode != HandoffOutputMode::primaryAndHd;
}

bool hasSidecar(const VideoItem& clip) { return clip.sidecarPath && !clip.sidecarPath->empty(); }

// The slot the clip's cache carry-over reports its unplaced files into, kept by the run in row order.
std::shared_ptr<std::vector<UnplacedCacheFile>> cacheCarry(HandoffRunState& state, const VideoItem& clip) {
    auto unplaced = std::make_shared<std::vector<UnplacedCacheFile>>();
    state.cacheCarries.push_back({clip.fileName, unplaced});
    return unplaced;
}

// The clip's camera sidecar checked and written beside `destination`, to land with the row's waiting copy.
QCoro::Task<SelectsHandoff::PreparedSidecar> prepareSidecar(const HandoffRunState& state, const VideoItem& clip,
                                                            const fs::path& destination) {
    // Written through the media folder's descriptor (the carry-over takes paths), kept open by the copy.
    auto prepare = [clip, name = destination.filename(), media = state.media] {
        const fs::path through = media.throughDescriptor();
        return SelectsHandoff::prepareCameraSidecar(clip.sidecarPath, clip.sourcePath, through / name, through,
                                                    clip.originalSourcePath);
    };
    co_return co_await background::run(std::move(prepare));
}

// The follower that names a prepared sidecar once its copy has landed; a sidecar that cannot take its name is
// reported as dropped and the package's clip no longer names it.
PackageCopies::Follower sidecarFollower(HandoffRunState& state, const VideoItem& clip, PendingFile file) {
    const std::string sidecarPath = *clip.sidecarPath;
    CopyBatch::NameFollower name = [sidecarPath](PendingFile& sidecar, const fs::path& copy) -> fs::path {
        if (const auto leftOut = SelectsHandoff::landCameraSidecar(sidecar, copy, sidecarPath))
            throw std::runtime_error(*leftOut);
        return copy.parent_path() / SelectsHandoff::carriedSidecarName(copy.filename().string(), sidecarPath);
    };
    std::function<void(const std::string&)> ifLeftOut = [&state, at = state.packageClips.size(),
                                                         entry = fs::path(sidecarPath).filename().string()](
                                                            const std::string& why) {
        state.droppedSidecars.push_back(entry + ": " + why);
        state.packageClips[at].sidecarPath = std::nullopt;
        state.packageClips[at].sidecarType = std::nullopt;
    };
    return {std::move(file), std::move(name), std::move(ifLeftOut)};
}

// The byte copy of a fast-copy row, written and checked but not yet in place. The playability check opens the
// media, which takes about as long as copying a clip does, so the bytes go into the copy's hidden temporary file
// meanwhile; the copy is given back only once the source has passed. A refused source leaves nothing (the
// temporary file goes) and sends no byte report: reports wait on the GUI thread until the check has passed. A
// source the cheap tests already refuse is never read. Throws the guard's rejection, the copier's error or
// TaskCancelled.
QCoro::Task<ImportCopier::PendingCopy> copyBytes(const HandoffRunState& state, const fs::path& source,
                                                 const fs::path& destination, uint64_t bytesTotal) {
    const std::string name = destination.filename().string();
    const StopFlagPtr stop = state.token ? state.token->hardStopFlag() : StopFlagPtr{};
    // A name no video has is refused before anything is read. Any other source the check refuses is not read
    // either: the copy opens only a regular file, and the check's refusal is the row's error.
    if (!media_type::isVideoFile(source)) co_await MediaSourceGuard::validatePlayableSource(source, name);
    // Read and written on the GUI thread only, where the reports are delivered.
    struct Gate {
        bool passed = false;
        std::optional<HandoffProgress> held;
    };
    auto gate = std::make_shared<Gate>();
    const ProgressChannel<HandoffProgress> channel(
        QCoreApplication::instance(), [progress = state.progress, gate](const HandoffProgress& report) {
            if (gate->passed)
                progress(report);
            else if (!gate->held || gate->held->bytesDone < report.bytesDone)
                gate->held = report;
        });
    // Once the row has moved on, a report still waiting is stale and may outlive its listener.
    struct CloseChannel {
        ProgressChannel<HandoffProgress> channel;
        ~CloseChannel() { channel.close(); }
    } closeOnExit{channel};
    // The copier reports from its worker thread; its reports reach the GUI thread through the channel, so a late
    // one may follow a later report of the row.
    ImportCopier::Progress onBytes = [hasListener = bool(state.progress), channel,
                                      report = reportOf(state, name, Phase::copyingMedia, 0.0, 0, bytesTotal)](
                                         uint64_t bytes) mutable {
        if (!hasListener) return;
        report.bytesDone = bytes;
        channel.post(report);
    };
    QCoro::Task<ImportCopier::PendingCopy> copying =
        ImportCopier::copyPendingAsync(source, state.media, name, std::move(onBytes), stop);

    std::exception_ptr refusal;
    try {
        co_await MediaSourceGuard::validatePlayableSource(source, name);
    } catch (...) {
        refusal = std::current_exception();
    }
    // The copy is always awaited, so that it has finished with its files before the row goes on.
    std::optional<ImportCopier::PendingCopy> pending;
    std::exception_ptr copyError;
    try {
        pending.emplace(co_await std::move(copying));
    } catch (...) {
        copyError = std::current_exception();
    }
    if (refusal) {
        pending.reset();  // removes the temporary file
        std::rethrow_exception(refusal);
    }
    gate->passed = true;
    if (gate->held && state.progress) state.progress(*gate->held);
    if (copyError) std::rethrow_exception(copyError);
    co_return std::move(*pending);
}

// Writes the primary file: a byte copy in fast-copy mode, a re-encode otherwise. A byte copy that `waits` is left
// with the run's waiting copies, to be in place once they land; any other file is in place on return, a byte copy's
// identity as landed in `landed`. Gives what a re-encode left out (AVExportSession::Exported::notes). Throws the
// copier's, the guard's or the export's error, or TaskCancelled.
QCoro::Task<std::vector<std::string>> writePrimary(HandoffRunState& state, const VideoItem& clip, const fs::path& source,
                           const fs::path& destination, uint64_t bytesTotal, bool waits,
                           std::optional<QCoro::Task<SelectsHandoff::PreparedSidecar>>& preparing,
                           std::optional<std::string>& sidecarLeftOut, std::optional<FileIdentity>& landed) {
    if (state.plan.mode == ExportBatch::Mode::fastCopy) {
        QCoro::Task<ImportCopier::PendingCopy> copying = copyBytes(state, source, destination, bytesTotal);
        std::optional<ImportCopier::PendingCopy> written;
        std::exception_ptr failed;
        try {
            written.emplace(co_await std::move(copying));
        } catch (...) {
            failed = std::current_exception();
        }
        // The sidecar written meanwhile is awaited whatever became of the copy, so that it has finished with its file.
        std::optional<PendingFile> sidecar;
        if (preparing) {
            SelectsHandoff::PreparedSidecar prepared = co_await std::move(*preparing);
            sidecarLeftOut = std::move(prepared.leftOut);
            sidecar = std::move(prepared.file);
        }
        if (failed) std::rethrow_exception(failed);
        ImportCopier::PendingCopy copy = std::move(*written);
        if (waits) {
            const PackageCopies::Entries at{state.succeeded.size(), state.packageClips.size(), state.failed.size()};
            // The package records the size and fingerprint of the copy as landed, not the clip's: its source may
            // have changed since the import. Taken beside its cache carry-over rather than on the row's way: the
            // copy's pages were just written.
            auto measured = std::make_shared<std::optional<ContentHasher::Measured>>();
            state.landedMeasures.push_back({destination.string(), measured});
            PackageCopies::OnceLanded carry =
                [clip, from = state.plan.sourceCacheRoot, to = state.cacheFolder, unplaced = cacheCarry(state, clip),
                 measured, media = state.media,
                 name = destination.filename().string()](const std::optional<FileIdentity>& landedAs) {
                    *measured = measureBelow(media, name, landedAs);
                    *unplaced = SelectsHandoff::copyCacheArtifacts(clip, from, to);
                };
            std::optional<PackageCopies::Follower> follower;
            if (sidecar) follower = sidecarFollower(state, clip, std::move(*sidecar));
            state.copies->keep(std::move(copy), HandoffRowFailure::forClip(clip, {}, false), at, std::move(carry),
                               std::move(follower));
            co_return std::vector<std::string>{};
        }
        auto settle = [copy = std::move(copy)]() mutable {
            copy.settle(ImportCopier::Existing::refuse);
            copy.syncFolder();
            return copy.landedIdentity();
        };
        landed = co_await background::run(std::move(settle));
        co_return std::vector<std::string>{};
    }
    const std::string name = destination.filename().string();
    const StopFlagPtr stop = state.token ? state.token->hardStopFlag() : StopFlagPtr{};
    AVExportSession::Request request{source,
                                     destination,
                                     ExportPreset::highestQuality,
                                     std::nullopt,
                                     gradeFor(state, clip),
                                     state.services->makeGrade,
                                     replaceNothing(),
                                     state.media};
    std::function<void(double)> onProgress = [&state, name](double fraction) {
        state.report(reportOf(state, name, Phase::copyingMedia, fraction));
    };
    QCoro::Task<AVExportSession::Exported> exporting =
        AVExportSession::exportMedia(std::move(request), std::move(onProgress), stop);
    AVExportSession::Exported written = co_await std::move(exporting);
    co_return std::move(written.notes);
}

// The filmstrip and the subclips' thumbnails of a clip whose grade was baked into `destination`, made from that
// file into the package's cache as the project would make them from its source. What cannot be made is left out:
// the package makes a missing filmstrip when it is first shown, and a subclip without a thumbnail shows its clip's.
QCoro::Task<> pictureFromMedia(HandoffRunState& state, const VideoItem& clip, const fs::path& destination,
                               const std::string& name) {
    const StopFlagPtr stop = state.token ? state.token->hardStopFlag() : StopFlagPtr{};
    if (state.services->generateFilmstrip) {
        state.report(reportOf(state, name, Phase::generatingFilmstrip, 0.75));
        try {
            co_await state.services->generateFilmstrip(destination, clip.id, state.cacheFolder, stop);
        } catch (const std::exception&) {
        }
    }
    if (!state.services->writeSubclipThumbnail || clip.subclips.empty()) co_return;
    state.report(reportOf(state, name, Phase::generatingThumbnail, 0.78));
    for (const Subclip& subclip : clip.subclips) {
        if (state.cancelRequested()) co_return;
        if (!isSafeIdentifier(subclip.id)) continue;
        try {
            QCoro::Task<> writing =
                state.services->writeSubclipThumbnail(subclip, destination, state.cacheFolder, subclip.inSeconds);
            co_await std::move(writing);
        } catch (const std::exception&) {
        }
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
    // Files appear in row order: the waiting copies land before this row writes its file another way, and
    // when there are as many as may wait. They land before the row reports: until then the screen shows the rows
    // done, not this row's first report, whose 0 bytes would stand for as long as the landing takes.
    const bool waits = copyWaits(state);
    if (!waits || state.copies->full()) co_await landWaitingCopies(state);
    // A negative stored size reports as unknown.
    const uint64_t bytesTotal = uint64_t(std::max<int64_t>(clip.fileSizeBytes.value_or(0), 0));
    state.report(reportOf(state, name, Phase::copyingMedia, 0.0, 0, bytesTotal));

    const fs::path source = clip.sourcePath;
    if (const auto refusal = refusalOfSource(state, handoffClip, name)) {
        state.failed.push_back(HandoffRowFailure::forClip(clip, *refusal, false));
        co_return;
    }

    // A waiting copy's sidecar is written while the copy runs, to land right after it with the same flush.
    std::optional<QCoro::Task<SelectsHandoff::PreparedSidecar>> preparing;
    if (waits && hasSidecar(clip)) preparing.emplace(prepareSidecar(state, clip, destination));
    std::optional<std::string> sidecarLeftOut;

    std::optional<HandoffRowFailure> failure;
    std::vector<std::string> notes;
    std::optional<FileIdentity> landed;  // a byte copy's that does not wait
    try {
        QCoro::Task<std::vector<std::string>> writing =
            writePrimary(state, clip, source, destination, bytesTotal, waits, preparing, sidecarLeftOut, landed);
        notes = co_await std::move(writing);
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

    if (!preparing && hasSidecar(clip)) {
        auto copySidecar = [clip, name = destination.filename(), media = state.media] {
            const fs::path through = media.throughDescriptor();
            return SelectsHandoff::copyCameraSidecar(clip.sidecarPath, clip.sourcePath, through / name, through,
                                                     clip.originalSourcePath);
        };
        sidecarLeftOut = co_await background::run(std::move(copySidecar));
    }
    if (sidecarLeftOut)
        state.droppedSidecars.push_back(fs::path(*clip.sidecarPath).filename().string() + ": " + *sidecarLeftOut);
    const bool sidecarCarried = hasSidecar(clip) && !sidecarLeftOut;
    state.report(reportOf(state, name, Phase::copyingHD, 0.7));
    // A waiting copy's cache files follow it when it lands. A clip whose grade went into its new media (never a
    // waiting copy) plays graded: its pictures are made from that media rather than carried from its source.
    const bool baked = bakesGrade(state, clip);
    if (!waits) {
        const SelectsHandoff::PlainPictures plain =
            baked ? SelectsHandoff::PlainPictures::madeFromMedia : SelectsHandoff::PlainPictures::carried;
        auto carry = [clip, from = state.plan.sourceCacheRoot, to = state.cacheFolder,
                      unplaced = cacheCarry(state, clip), plain] {
            *unplaced = SelectsHandoff::copyCacheArtifacts(clip, from, to, plain);
        };
        co_await background::run(std::move(carry));
    }

    std::optional<WrittenFile> written;
    std::optional<ContentHasher::Measured> copied;
    // The probe makes the clip's thumbnail from the new file when none was carried.
    if (state.plan.mode == ExportBatch::Mode::accurateTranscode)
        written = co_await probeWritten(state, clip.id, destination);
    else if (!waits) {
        auto read = [media = state.media, name, landed] { return measureBelow(media, name, landed); };
        copied = co_await background::run(std::move(read));  // the copy as it landed
    }
    if (baked) {
        QCoro::Task<> picturing = pictureFromMedia(state, clip, destination, name);
        co_await std::move(picturing);
    }

    std::optional<std::string> hdPath;
    if (makesHdCopy(state)) {
        const std::string hdName = hdFileName(name);
        state.report(reportOf(state, hdName, Phase::copyingHD, 0.8));
        // From the clip's own source: the package's output is never read back.
        hdPath = co_await copyHd(state, clip, source, hdName, std::nullopt, notes);
    }

    VideoItem packaged = repointed(state, clip, destination, hdPath, sidecarCarried);
    if (written) describeWritten(packaged, destination, *written);
    // A byte copy is described by the file written, which is the imported one only while the source is unchanged.
    // One not measured keeps the clip's record, which then refuses whatever took the copy's place.
    if (copied) {
        packaged.fileSizeBytes = int64_t(copied->sizeBytes);
        packaged.contentHash = copied->fingerprint;
    }
    state.packageClips.push_back(std::move(packaged));
    state.succeeded.push_back({clip.id, destination.string(), hdPath, std::move(notes)});
    reportDone(state, name);
}

}  // namespace dorvik::HandoffRows
