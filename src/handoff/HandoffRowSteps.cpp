/*
 * Works on the run state that the rows share: a row takes its media name from it, tests its
 * source, derives its grade and HD copy from the plan, and reports progress through it. Reading a
 * fingerprint, measuring a landed file and making the HD copy turn a standard exception into an
 * absent value, so the row can go on without that detail. Copies that wait are landed through the
 * same state, which also holds the result lists they belong to.
 */
#include "handoff/HandoffRowSteps.h"

#include "model/ContentHasher.h"
#include "platform/Background.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/TaskCancelled.h"
#include "platform/base/Text.h"
#include "store/MediaSourceGuard.h"

#include <fcntl.h>

#include <functional>

namespace dorvik::HandoffRowSteps {

namespace fs = std::filesystem;

// The plan's naming options, shoot date and sequence number overwrite whatever the caller put in
// the request; the caller supplies only the rest, such as the row kind and source name.
std::string takeFileName(HandoffRunState& state, ExportNaming::FileNameRequest request) {
    request.options = state.plan.naming;
    request.shootDate = state.plan.shootDate;
    request.rowNumber = int(state.sequenceNumber);
    const bool withHd = state.plan.outputMode == HandoffOutputMode::primaryAndHd;
    static const ExportNaming::Names noStems;
    const std::string name = ExportNaming::uniqueFileName(ExportNaming::makeFileName(request), state.takenNames,
                                                          withHd ? state.takenStems : noStems);
    // Entries are lower-cased, so A.MOV and a.mov count as one name. Both sets must be updated
    // before the next row asks for a name.
    state.takenNames.insert(text::lowered(name));
    if (withHd) state.takenStems.insert(text::lowered(ExportNaming::splitStemExtension(name).first));
    return name;
}

std::string hdFileName(const std::string& mediaFileName) {
    return ExportNaming::splitStemExtension(mediaFileName).first + ".mp4";
}

std::optional<std::string> refusalOfSource(const HandoffRunState& state, const HandoffClip& clip,
                                           const std::string& fileName) {
    // The foreign mark is tested first, because a file that is not the clip's own must be refused
    // even when it lies under an approved root.
    if (clip.sourceIsForeign)
        return MediaSourceGuard::Rejection(MediaSourceGuard::RejectionKind::notItsOwnFile, fileName).what();
    const fs::path source = clip.video.sourcePath;
    if (MediaSourceGuard::isUnderApprovedRoot(source, state.approvedRoots)) return std::nullopt;
    return MediaSourceGuard::refusalOfUnapproved(source, fileName).what();
}

QCoro::Task<std::optional<std::string>> fingerprintOf(fs::path file) {
    // The task owns its path and catches read errors inside the worker, so an unreadable file
    // comes back as an absent fingerprint, not as an exception.
    auto read = [file = std::move(file)]() -> std::optional<std::string> {
        try {
            return ContentHasher::quickFingerprint(file);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    co_return co_await background::run(std::move(read));
}

std::optional<ContentHasher::Measured> measureBelow(const OpenFolder& folder, const std::string& name,
                                                    const std::optional<FileIdentity>& landed) noexcept {
    if (!landed) return std::nullopt;
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging if a pipe now
    // has the name. Identity check and measuring both use this one descriptor, so a swap of the
    // name in between cannot change which file is read.
    const FileDescriptor file(::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The file written is a regular one: the same identity means the same file, unchanged since.
    if (!file || FileIdentity::ofDescriptor(file.get()) != landed) return std::nullopt;
    try {
        return ContentHasher::measure(file.get(), folder / name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Looks at neither the export mode nor the adjustment's enabled flag; bakesGrade tests both, so
// the two can disagree. In fast-copy mode with baking on, a grade is still returned here while
// bakesGrade is false.
std::optional<ColorAdjustment> gradeFor(const HandoffRunState& state, const VideoItem& clip) {
    return state.plan.bakeColorIntoOutput ? clip.colorAdjustment : std::nullopt;
}

bool bakesGrade(const HandoffRunState& state, const VideoItem& clip) {
    return state.plan.mode == ExportBatch::Mode::accurateTranscode && state.plan.bakeColorIntoOutput &&
           clip.colorAdjustment && clip.colorAdjustment->enabled;
}

bool makesHdCopy(const HandoffRunState& state) {
    return state.plan.outputMode == HandoffOutputMode::primaryAndHd && !state.cancelRequested();
}

// The state, clip and notes are held by reference across the suspension, so the caller must keep
// them alive until the task ends. Notes are added only after the export succeeds; a failed copy
// leaves them as they were.
QCoro::Task<std::optional<std::string>> copyHd(const HandoffRunState& state, const VideoItem& clip, fs::path source,
                                               std::string hdName, std::optional<std::pair<double, double>> range,
                                               std::vector<std::string>& notes) {
    const fs::path destination = state.hdFolder / hdName;
    AVExportSession::Request request{std::move(source),    destination,
                                     ExportPreset::hd1920x1080, range,
                                     gradeFor(state, clip), state.services->makeGrade,
                                     replaceNothing(),      state.hd};
    std::function<void(double)> ignore = [](double) {};
    const StopFlagPtr stop = state.token ? state.token->hardStopFlag() : StopFlagPtr{};
    try {
        QCoro::Task<AVExportSession::Exported> exporting =
            AVExportSession::exportMedia(std::move(request), std::move(ignore), stop);
        const AVExportSession::Exported written = co_await std::move(exporting);
        AVExportSession::addNotes(notes, written.notes);
    } catch (const std::exception&) {
        // A failed or cancelled HD copy only leaves the row without one.
        co_return std::nullopt;
    }
    co_return destination.string();
}

std::function<fs::path(const fs::path&)> replaceNothing() {
    return [](const fs::path&) { return fs::path(); };
}

QCoro::Task<> landWaitingCopies(HandoffRunState& state) {
    // Callers may call this without checking, since a run that does not batch its copies has a
    // null pointer here.
    if (!state.copies || state.copies->empty()) co_return;
    QCoro::Task<> landing = state.copies->land(state.succeeded, state.packageClips, state.failed);
    co_await std::move(landing);
}

HandoffProgress reportOf(const HandoffRunState& state, const std::string& fileName, HandoffProgress::Phase phase,
                         double rowProgress, uint64_t bytesDone, uint64_t bytesTotal) {
    // Filled by position: rowProgress is the fourth parameter but the last field, after the two
    // byte counts.
    return {state.rowIndex, state.total, fileName, phase, bytesDone, bytesTotal, rowProgress};
}

void reportDone(const HandoffRunState& state, const std::string& fileName) {
    // The index moves one past the row: row index 2 of 5 reports 3, and the last row reports 5 of
    // 5.
    state.report({state.rowIndex + 1, state.total, fileName, HandoffProgress::Phase::done, 0, 0, 1.0});
}

}  // namespace dorvik::HandoffRowSteps
