#include "export/ExportEngine.h"

#include "color/engine/ColorRenderService.h"
#include "export/CameraSidecarCopy.h"
#include "export/CopyBatch.h"
#include "export/ManifestWriter.h"
#include "export/OutputFolderNames.h"
#include "export/ProxyInvariant.h"
#include "import/ImportCopier.h"
#include "jobs/ProgressChannel.h"
#include "platform/Background.h"
#include "store/MediaSourceGuard.h"

#include <chrono>
#include <system_error>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCancelled = "Cancelled";
// Whole-clip copies waiting to land together at most; each holds its temporary file open.
constexpr std::size_t kWaitingCopies = 64;

std::string modeText(ExportBatch::Mode mode) {
    return mode == ExportBatch::Mode::accurateTranscode ? "accurate-transcode" : "fast-copy";
}

ExportRowFailure failureOf(const ExportRowJob& job, std::string error, bool cancelled,
                           std::optional<std::string> hdDestination) {
    return {job.id, job.parentVideoId, job.subclipId, job.destinationPath, std::move(error), cancelled,
            std::move(hdDestination)};
}

ExportRowOutcome outcomeOf(const ExportRowJob& job) {
    return {job.id, job.parentVideoId, job.subclipId, job.destinationPath, {}, {}, job.hdDestinationPath};
}

// Why a row's sidecar is missing while its primary file was written.
struct SidecarMiss {
    std::string error;
    bool cancelled = false;
};

// The row's failure when its primary file stays at `written` without its sidecar: its item counts as exported.
ExportRowFailure keptFile(std::vector<std::string>& failedWithFile, const ExportRowJob& job, const std::string& written,
                          const SidecarMiss& miss) {
    failedWithFile.push_back(job.id);
    std::string error =
        miss.cancelled ? miss.error
                       : fs::path(written).filename().string() + " was written; sidecar copy: " + miss.error;
    ExportRowFailure failure = failureOf(job, std::move(error), miss.cancelled, job.hdDestinationPath);
    failure.destinationPath = written;
    return failure;
}

// The sidecar's destination once the primary file took `primary` rather than its planned name: the same name
// with the primary's stem, so that the two still belong together.
std::string sidecarBeside(const ExportRowJob& job, const std::string& primary) {
    if (primary == job.destinationPath) return *job.sidecarDestination;
    const fs::path planned(*job.sidecarDestination);
    const std::string extension = ExportNaming::splitStemExtension(planned.filename().string()).second;
    const std::string stem = ExportNaming::splitStemExtension(fs::path(primary).filename().string()).first;
    return (planned.parent_path() / (stem + extension)).string();
}

std::optional<std::pair<double, double>> rangeOf(const ExportRowJob& job) {
    if (!job.inSeconds || !job.outSeconds) return std::nullopt;
    return std::pair(*job.inSeconds, *job.outSeconds);
}

// Every row failed with the same sentence, for the two exits before any row runs.
ExportBatchResult abortedBatch(const ExportBatchInput& input, const std::vector<ExportRowJob>& jobs,
                               const std::string& error, std::string manifestError) {
    const bool hdOnly = input.batch.outputMode == OutputMode::hdOnly;
    std::vector<ExportRowFailure> failed;
    for (const auto& job : jobs) {
        failed.push_back(failureOf(job, error, false, hdOnly ? std::nullopt : job.hdDestinationPath));
    }
    return ExportBatchResult::make({}, std::move(failed), std::nullopt, std::move(manifestError));
}

}  // namespace

// The run's rows and what is known of them, in row order. A whole clip's byte copy waits in `copies` to land
// with others, its sidecar with it; its row counts as succeeded meanwhile and becomes a failure if its copy or
// its sidecar cannot land (or its sidecar was refused or skipped, `sidecarMiss`).
struct ExportEngine::Rows {
    const std::vector<ExportRowJob>& jobs;
    std::vector<std::optional<RowResult>> results;
    CopyBatch copies;
    std::vector<std::optional<SidecarMiss>> sidecarMiss;
    std::vector<std::optional<std::string>> landedAt;  // where each landed byte copy took its name
    std::vector<std::string> failedWithFile;           // ExportBatchResult::failedRowsWithFile
};

struct ExportEngine::RowContext {
    const ExportRowJob& job;
    const ExportBatchInput& input;
    const CancelToken& token;
    int64_t index;
    int64_t total;
    const std::vector<std::string>& approvedFolders;
    const ProgressCallback& progress;
    Rows& rows;

    void report(std::string mode, ExportProgress::Phase phase, uint64_t bytesDone, double rowProgress) const {
        if (progress) {
            progress(ExportProgress{index, total, job.proposedName, std::move(mode), job.kind, phase, bytesDone, 0,
                                    rowProgress});
        }
    }
    bool cancelRequested() const { return token.cancelRequested(); }
};

ExportEngine::Services ExportEngine::standardServices(ColorRenderService& colors) {
    Services services;
    services.makeGrade = [&colors](const ColorAdjustment& grade) { return colors.makeGradeFilter(grade); };
    services.prepareSidecar = &CameraSidecarCopy::prepareSidecar;
    services.writeManifest = &ManifestWriter::write;
    return services;
}

ExportEngine::ExportEngine(Services services, QObject* parent) : ExportRunner(parent), services_(std::move(services)) {}

QCoro::Task<ExportBatchResult> ExportEngine::run(ExportBatchInput input, std::vector<ExportRowJob> jobs,
                                                 std::vector<std::string> approvedFolders, ProgressCallback progress) {
    const std::shared_ptr<CancelToken> token = beginRun();

    // Deliverables come from the camera's media: one proxy among the sources stops the whole batch.
    for (const auto& job : jobs) {
        try {
            ProxyInvariant::check(job.sourcePath);
        } catch (const ProxyInvariant::Violation& violation) {
            endRun(true);
            co_return abortedBatch(input, jobs, std::string("Proxy invariant: ") + violation.what(),
                                   "skipped manifest — batch aborted by proxy invariant");
        }
    }

    std::error_code folderError;
    fs::create_directories(input.batch.outputFolder, folderError);
    if (!folderError && input.batch.outputMode == OutputMode::primaryAndHd) {
        fs::create_directories(fs::path(input.batch.outputFolder) / "HD", folderError);
    }
    if (folderError) {
        endRun(true);
        co_return abortedBatch(input, jobs, "create output folder: " + folderError.message(),
                               "skipped manifest — output folder unwritable");
    }

    const bool hdOnly = input.batch.outputMode == OutputMode::hdOnly;
    const std::string runMode = hdOnly ? "hd" : modeText(input.batch.mode);
    const auto firstPhase = hdOnly ? ExportProgress::Phase::hdEncoding : ExportProgress::Phase::starting;

    Rows rows{jobs, std::vector<std::optional<RowResult>>(jobs.size()), CopyBatch(services_.flush),
              std::vector<std::optional<SidecarMiss>>(jobs.size()), std::vector<std::optional<std::string>>(jobs.size()),
              {}};
    const auto total = static_cast<int64_t>(jobs.size());
    for (int64_t i = 0; i < total; ++i) {
        const auto& job = jobs[static_cast<std::size_t>(i)];
        const RowContext row{job, input, *token, i, total, approvedFolders, progress, rows};
        if (row.cancelRequested()) {
            rows.results[static_cast<std::size_t>(i)] =
                failureOf(job, kCancelled, true, hdOnly ? std::nullopt : job.hdDestinationPath);
            continue;
        }
        row.report(runMode, firstPhase, 0, 0);
        RowResult result = co_await runRow(row);
        rows.results[static_cast<std::size_t>(i)] = std::move(result);
        RowContext{job, input, *token, i + 1, total, approvedFolders, progress, rows}.report(
            runMode, ExportProgress::Phase::done, 0, 1.0);
    }
    // The copies still waiting were finished before any cancel took effect: they land whatever it asked.
    co_await settleCopies(rows);

    std::vector<ExportRowOutcome> succeeded;
    std::vector<ExportRowFailure> failed;
    for (std::size_t i = 0; i < rows.results.size(); ++i) {
        auto& result = rows.results[i];
        if (auto* outcome = std::get_if<ExportRowOutcome>(&*result)) {
            if (rows.landedAt[i]) outcome->destinationPath = *rows.landedAt[i];
            succeeded.push_back(std::move(*outcome));
        } else {
            failed.push_back(std::get<ExportRowFailure>(std::move(*result)));
        }
    }

    std::optional<std::string> manifestPath;
    std::optional<std::string> manifestError;
    input.batch.completedAt = std::chrono::system_clock::now();
    try {
        if (!services_.writeManifest) throw std::runtime_error("no manifest writer");
        fs::path written = co_await services_.writeManifest(input, succeeded, failed);
        manifestPath = written.string();
    } catch (const std::exception& e) {
        manifestError = std::string("manifest write: ") + e.what();
    }

    endRun();
    ExportBatchResult result = ExportBatchResult::make(std::move(succeeded), std::move(failed),
                                                       std::move(manifestPath), std::move(manifestError));
    result.failedRowsWithFile = std::move(rows.failedWithFile);
    co_return result;
}

QCoro::Task<ExportEngine::RowResult> ExportEngine::runRow(const RowContext& row) {
    const auto& job = row.job;
    if (!MediaSourceGuard::isUnderApprovedRoot(job.sourcePath, row.approvedFolders)) {
        const MediaSourceGuard::Rejection rejection(MediaSourceGuard::Rejection::Kind::notApproved, job.proposedName);
        const bool hdOnly = row.input.batch.outputMode == OutputMode::hdOnly;
        co_return failureOf(job, rejection.what(), false, hdOnly ? std::nullopt : job.hdDestinationPath);
    }
    if (row.input.batch.outputMode == OutputMode::hdOnly) co_return co_await runHdOnlyRow(row);

    RowResult primary = co_await transferPrimary(row);
    if (std::holds_alternative<ExportRowFailure>(primary)) co_return primary;
    auto outcome = std::get<ExportRowOutcome>(std::move(primary));

    const bool sidecarStep = job.kind == ExportRowKind::wholeClip && job.sidecarSource && job.sidecarDestination;
    const bool hdStep = row.input.batch.outputMode == OutputMode::primaryAndHd && job.hdDestinationPath.has_value();
    const auto key = static_cast<std::size_t>(row.index);
    // The HD copy comes after the primary file is in place.
    if (hdStep && !row.rows.copies.empty()) {
        co_await settleCopies(row.rows);
        if (const auto& own = row.rows.results[key]) co_return *own;
    }
    if (const auto& landed = row.rows.landedAt[key]) outcome.destinationPath = *landed;

    if (sidecarStep) {
        // The primary file stays where it is whatever happens to the sidecar, and the row's failure says so. A
        // waiting copy's row fails only once the copy has landed, naming where it did.
        const bool waits = row.rows.copies.holds(key);
        std::optional<SidecarMiss> miss;
        if (row.cancelRequested()) {
            miss = SidecarMiss{"Cancelled (sidecar skipped)", true};
        } else {
            QCoro::Task<std::optional<std::string>> copying = copySidecar(row, outcome.destinationPath, waits);
            if (auto refused = co_await std::move(copying)) miss = SidecarMiss{std::move(*refused), false};
        }
        if (miss && waits) row.rows.sidecarMiss[key] = std::move(miss);
        else if (miss) co_return keptFile(row.rows.failedWithFile, job, outcome.destinationPath, *miss);
    }

    if (hdStep) {
        if (row.cancelRequested()) {
            outcome.hdOutcome = RowOutcome::cancelled;
            outcome.hdError = kCancelled;
            co_return outcome;
        }
        row.report("hd", ExportProgress::Phase::hdEncoding, 0, 0);
        if (job.kind == ExportRowKind::subclip && !rangeOf(job)) {
            outcome.hdOutcome = RowOutcome::failed;
            outcome.hdError = "subclip job missing in/out range";
            co_return outcome;
        }
        const HdFile hd = co_await encodeHd(row, *job.hdDestinationPath);
        outcome.hdOutcome = hd.outcome;
        outcome.hdError = hd.error;
        outcome.hdOutputPath = hd.path;
        if (hd.path) outcome.hdDestinationPath = hd.path;  // the manifest names the file written
    }
    co_return outcome;
}

QCoro::Task<ExportEngine::RowResult> ExportEngine::runHdOnlyRow(const RowContext& row) {
    const auto& job = row.job;
    if (job.kind == ExportRowKind::subclip && !rangeOf(job)) {
        co_return failureOf(job, "subclip job missing in/out range", false, std::nullopt);
    }
    co_await settleCopies(row.rows);  // files appear in row order
    const HdFile hd = co_await encodeHd(row, job.destinationPath);
    if (hd.outcome != RowOutcome::succeeded)
        co_return failureOf(job, *hd.error, hd.outcome == RowOutcome::cancelled, std::nullopt);
    co_return ExportRowOutcome{job.id, job.parentVideoId, job.subclipId, *hd.path, {}, {}, {}};
}

// The 1080p file, graded.
QCoro::Task<ExportEngine::HdFile> ExportEngine::encodeHd(const RowContext& row, const std::string& destination) {
    const auto& job = row.job;
    AVExportSession::Request request{job.sourcePath, destination, ExportPreset::hd1920x1080,
                                     job.kind == ExportRowKind::subclip ? rangeOf(job) : std::nullopt,
                                     job.colorAdjustment, services_.makeGrade, OutputFolderNames::nextFreeName()};
    std::function<void(double)> onProgress = [&row](double fraction) {
        row.report("hd", ExportProgress::Phase::hdEncoding, 0, fraction);
    };
    try {
        QCoro::Task<fs::path> exporting =
            AVExportSession::exportMedia(std::move(request), std::move(onProgress), row.token.hardStopFlag());
        const fs::path written = co_await std::move(exporting);
        co_return HdFile{RowOutcome::succeeded, written.string(), std::nullopt};
    } catch (const TaskCancelled&) {
        co_return HdFile{RowOutcome::cancelled, std::nullopt, std::string(kCancelled)};
    } catch (const std::exception& e) {
        co_return HdFile{RowOutcome::failed, std::nullopt, std::string(e.what())};
    }
}

// A waiting primary's sidecar is written now and lands with it; any other is in place on return. The refusal's or
// failure's sentence, or none.
QCoro::Task<std::optional<std::string>> ExportEngine::copySidecar(const RowContext& row, const std::string& primary,
                                                                  bool primaryWaits) {
    const ExportRowJob& job = row.job;
    if (!services_.prepareSidecar) co_return std::string("no sidecar copier");
    auto copy = [prepare = services_.prepareSidecar, job, primary, primaryWaits,
                 folder = row.input.batch.outputFolder]() -> std::optional<PendingFile> {
        const std::string destination = sidecarBeside(job, primary);
        PendingFile file = prepare(*job.sidecarSource, destination, job.sourcePath, folder, job.originalSourcePath);
        if (primaryWaits) return file;
        file.sync();
        CameraSidecarCopy::landSidecar(file, destination);
        file.syncFolder();
        return std::nullopt;
    };
    std::optional<std::string> refused;
    try {
        if (std::optional<PendingFile> file = co_await background::run(std::move(copy))) {
            // Named beside the copy once it has landed, under the stem it took.
            CopyBatch::NameFollower name = [job](PendingFile& sidecar, const fs::path& landed) {
                return CameraSidecarCopy::landSidecar(sidecar, sidecarBeside(job, landed.string()));
            };
            row.rows.copies.follow(static_cast<std::size_t>(row.index), std::move(*file), std::move(name));
        }
    } catch (const std::exception& e) {
        refused = e.what();
    }
    co_return refused;
}

QCoro::Task<> ExportEngine::settleCopies(Rows& rows) {
    if (rows.copies.empty()) co_return;
    QCoro::Task<std::vector<CopyBatch::Landed>> settling =
        rows.copies.settle(ImportCopier::Existing::refuse, &OutputFolderNames::nextFreeName);
    const std::vector<CopyBatch::Landed> settled = co_await std::move(settling);
    for (const CopyBatch::Landed& landed : settled) {
        if (landed.path) {
            rows.landedAt[landed.key] = landed.path->string();
            std::optional<SidecarMiss>& miss = rows.sidecarMiss[landed.key];
            if (!miss && landed.followerError) miss = SidecarMiss{*landed.followerError, false};
            if (miss)
                rows.results[landed.key] =
                    keptFile(rows.failedWithFile, rows.jobs[landed.key], landed.path->string(), *miss);
            continue;
        }
        const ExportRowJob& job = rows.jobs[landed.key];
        rows.results[landed.key] = failureOf(job, landed.error, false, job.hdDestinationPath);
    }
}

// Whole clips in fast-copy mode leave their copy waiting in `row.rows.copies` (see runRow).
QCoro::Task<ExportEngine::RowResult> ExportEngine::transferPrimary(const RowContext& row) {
    const auto& job = row.job;
    const bool subclip = job.kind == ExportRowKind::subclip;
    if (subclip && !rangeOf(job)) co_return failureOf(job, "subclip job missing range", false, job.hdDestinationPath);
    const bool transcode = row.input.batch.mode == ExportBatch::Mode::accurateTranscode;
    const std::string mode = modeText(row.input.batch.mode);
    ExportRowOutcome outcome = outcomeOf(job);
    try {
        if (!subclip && !transcode) {
            QCoro::Task<> checking = MediaSourceGuard::validatePlayableSource(job.sourcePath, job.proposedName);
            co_await std::move(checking);
            // The copier reports from its worker thread; its reports reach this thread through the channel,
            // unawaited (a late one may follow the row's done report).
            if (row.rows.copies.size() >= kWaitingCopies) co_await settleCopies(row.rows);
            const ProgressChannel<ExportProgress> channel(this, row.progress);
            ImportCopier::Progress onBytes = [channel,
                                              report = ExportProgress{row.index, row.total, job.proposedName, mode,
                                                                      job.kind, ExportProgress::Phase::inProgress, 0,
                                                                      0, 0}](uint64_t bytes) mutable {
                report.bytesDone = bytes;
                channel.post(report);
            };
            QCoro::Task<> copying = row.rows.copies.add(static_cast<std::size_t>(row.index), job.sourcePath,
                                                         job.destinationPath, std::move(onBytes));
            co_await std::move(copying);
        } else {
            co_await settleCopies(row.rows);  // files appear in row order
            AVExportSession::Request request{job.sourcePath,
                                             job.destinationPath,
                                             transcode ? ExportPreset::highestQuality : ExportPreset::passthrough,
                                             subclip ? rangeOf(job) : std::nullopt,
                                             transcode ? job.colorAdjustment : std::nullopt,
                                             services_.makeGrade,
                                             OutputFolderNames::nextFreeName()};
            std::function<void(double)> onProgress = [&row, mode](double fraction) {
                row.report(mode, ExportProgress::Phase::inProgress, 0, fraction);
            };
            // A hard cancel stops the encode in flight; below hard the row runs to its end.
            QCoro::Task<fs::path> exporting =
                AVExportSession::exportMedia(std::move(request), std::move(onProgress), row.token.hardStopFlag());
            const fs::path written = co_await std::move(exporting);
            outcome.destinationPath = written.string();
        }
    } catch (const TaskCancelled&) {
        co_return failureOf(job, kCancelled, true, job.hdDestinationPath);
    } catch (const std::exception& e) {
        co_return failureOf(job, e.what(), false, job.hdDestinationPath);
    }
    co_return outcome;
}

}  // namespace dorvik
