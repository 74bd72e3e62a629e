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
#include "platform/media/MediaType.h"
#include "model/FileNameSafety.h"
#include "platform/Log.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FileError.h"
#include "store/LeftoverSweep.h"
#include "store/MediaSourceGuard.h"

#include <cctype>
#include <chrono>
#include <system_error>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCancelled = "Cancelled";
// Whole-clip copies waiting to land together at most; each holds its temporary file open. A full batch lands while
// the next one gathers, so that its flush does not hold the copies up.
constexpr std::size_t kWaitingCopies = 64;
// Whole-clip copies under way at most, the row at hand's included: the rows after it start theirs while it finishes,
// so that a small clip's row does not wait for the hops of its own. Past the first, they stay under this many bytes,
// so that large clips are still read one at a time.
constexpr std::size_t kCopiesAhead = 8;
constexpr uint64_t kBytesAhead = uint64_t(64) << 20;
// Pass-through trims written at once at most: a trim decodes the pictures its in point depends on, on one core, so
// the next rows' trims run beside it, each into its hidden temporary file, and take their names in row order. A
// trim starts as soon as one ends, up to this many rows past the row at hand, each written one holding its file open.
constexpr std::size_t kTrimsAtOnce = 6;
constexpr std::size_t kTrimsAhead = 16;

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

// Whether a whole clip's camera sidecar lands with its waiting byte copy, so that it is written ahead with the copy:
// unless an HD copy follows, which needs the copy in place first.
bool sidecarWaitsFor(const ExportRowJob& job, const ExportBatchInput& input) {
    return job.kind == ExportRowKind::wholeClip && job.sidecarSource && job.sidecarDestination &&
           input.batch.mode == ExportBatch::Mode::fastCopy &&
           !(input.batch.outputMode == OutputMode::primaryAndHd && job.hdDestinationPath.has_value());
}

// Whether the row is a whole clip's byte copy that may start before its turn (see kCopiesAhead).
bool copiesAhead(const ExportRowJob& job, const ExportBatchInput& input, bool approved) {
    return job.kind == ExportRowKind::wholeClip && input.batch.mode == ExportBatch::Mode::fastCopy &&
           input.batch.outputMode != OutputMode::hdOnly && !job.sourceIsForeign && approved;
}

// Whether the row is a pass-through trim that may start before its turn (see kTrimsAhead).
bool trimsAhead(const ExportRowJob& job, const ExportBatchInput& input, bool approved) {
    return job.kind == ExportRowKind::subclip && rangeOf(job) && input.batch.mode == ExportBatch::Mode::fastCopy &&
           input.batch.outputMode != OutputMode::hdOnly && !job.sourceIsForeign && approved;
}

// What the run knows of a row's source before its turn, learnt off the GUI thread at the start: whether it lies in
// an approved folder and its size. Only for copying ahead; the row decides anew at its turn.
struct SourceFacts {
    bool approved = false;
    std::optional<uint64_t> bytes;
};

// The folders of a run, made and opened at its start, or why they could not be, and its sources' facts.
struct OutputFolders {
    OpenFolder output;
    OpenFolder hd;
    std::optional<std::string> error;
    bool gone = false;  // `error` is the sentence that the folder is no longer reachable, said as it stands
    std::vector<SourceFacts> sources;
};

// `text` followed by the words naming each temporary file that stays (AtomicFileWriter::leftBehind).
std::string withLeftBehind(std::string text, const std::vector<std::string>& leftBehind) {
    for (const std::string& words : leftBehind) text += "; " + words;
    return text;
}

// The row's sentence once the output folder has gone, naming the temporary files of the row that stay there.
std::string goneSentence(const OpenFolder& output, const std::vector<std::string>& leftBehind = {}) {
    std::string text = withLeftBehind(output.unreachableReason(), leftBehind) + ".";
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// Removes the temporary files that runs which have ended left in the folder (a drive pulled out from under them),
// each logged. A file changed within the last hour is kept: on a shared drive it may be another machine's export
// under way, whose process this machine cannot see.
void sweepLeftovers(const OpenFolder& folder) {
    constexpr std::chrono::seconds kUntouchedFor = std::chrono::hours(1);
    for (const leftover_sweep::Leftover& file : leftover_sweep::sweepFolder(folder.fd(), folder.path(), kUntouchedFor))
        DORVIK_LOG_INFO("ExportEngine").noquote()
            << QStringLiteral("Removed %1 (%2 bytes), left by an export that ended before it finished writing")
                   .arg(QString::fromStdString(file.path.string()))
                   .arg(file.bytes);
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

// A whole clip's byte copy with its source check and its sidecar, done at once into hidden temporary files; `error`
// is the check's refusal or the copy's failure, and then nothing is kept.
struct ExportEngine::CopyGroup {
    std::optional<ImportCopier::PendingCopy> copy;
    std::optional<PreparedSidecar> sidecar;
    std::exception_ptr error;
    std::vector<std::string> leftBehind;  // the words naming each temporary file that could not be removed

    // Removes the temporary files now, adding the words naming each that stays to `leftBehind`. A file call: on the
    // background pool.
    void drop() {
        if (copy && !copy->abandon()) leftBehind.push_back(AtomicFileWriter::leftBehind(copy->temporaryName()));
        copy.reset();
        PendingFile* file = sidecar ? std::get_if<PendingFile>(&*sidecar) : nullptr;
        if (file && !file->abandon()) leftBehind.push_back(AtomicFileWriter::leftBehind(file->temporaryName()));
        sidecar.reset();
    }
};

QCoro::Task<std::vector<std::string>> ExportEngine::dropOffThread(CopyGroup group) {
    auto drop = [group = std::move(group)]() mutable {
        group.drop();
        return std::move(group.leftBehind);
    };
    co_return co_await background::run(std::move(drop));
}


// Holds a copy's byte reports until its row is the one at hand (GUI thread).
struct ExportEngine::ReportGate {
    ProgressCallback deliver;
    std::optional<ExportProgress> held;
    void pass(const ExportProgress& report) {
        if (deliver)
            deliver(report);
        else
            held = report;
    }
    void open(const ProgressCallback& progress) {
        deliver = progress ? progress : [](const ExportProgress&) {};
        if (held) deliver(*std::exchange(held, std::nullopt));
    }
};

struct ExportEngine::Ahead {
    QCoro::Task<CopyGroup> group;
    std::shared_ptr<ReportGate> gate;
    uint64_t bytes = 0;
};

struct ExportEngine::TrimAhead {
    QCoro::Task<TrimWritten> written;
    std::shared_ptr<ReportGate> gate;
};

// The run's rows and what is known of them, in row order. A whole clip's byte copy waits in `copies` to land
// with others, its sidecar with it; its row counts as succeeded meanwhile and becomes a failure if its copy or
// its sidecar cannot land (or its sidecar was refused or skipped, `sidecarMiss`).
struct ExportEngine::Rows {
    const std::vector<ExportRowJob>& jobs;
    std::vector<std::optional<RowResult>> results;
    CopyBatch copies;
    std::vector<std::optional<SidecarMiss>> sidecarMiss;
    std::vector<std::optional<PreparedSidecar>> sidecarAhead;  // written with a waiting copy, not yet following it
    std::vector<std::optional<Ahead>> ahead;                   // copies under way, by row
    std::vector<std::optional<TrimAhead>> trimsAhead;          // pass-through trims under way or written, by row
    std::vector<bool> trimStarted;                             // by row: a row's trim starts once at most
    std::size_t trimsWriting = 0;
    std::size_t atHand = 0;                            // the row whose turn it is
    std::vector<std::optional<std::string>> landedAt;  // where each landed byte copy took its name
    std::optional<QCoro::Task<std::vector<CopyBatch::Landed>>> landing;  // a batch landing (startLanding)
    std::vector<std::string> failedWithFile;           // ExportBatchResult::failedRowsWithFile
    // The output folder and its "HD" folder, opened at the start: every file of the run goes through them.
    OpenFolder output;
    OpenFolder hd;
    std::vector<SourceFacts> sources;  // by row

    // The open folder `destination` lies in. Throws FileError writeFailed for any other place: the run writes
    // nowhere but its own folders.
    const OpenFolder& folderFor(const std::string& destination) const {
        const fs::path folder = lexicallyStandardised(fs::path(destination).parent_path());
        if (folder == lexicallyStandardised(output.path())) return output;
        if (hd && folder == lexicallyStandardised(hd.path())) return hd;
        throw FileError(FileError::Kind::writeFailed, destination, std::make_error_code(std::errc::invalid_argument),
                        "it lies outside the export's output folder");
    }
};

QCoro::Task<std::vector<std::string>> ExportEngine::dropAhead(Rows& rows, std::size_t index) {
    if (std::optional<TrimAhead>& trim = rows.trimsAhead[index]) {
        QCoro::Task<TrimWritten> finishing = std::move(trim->written);
        trim.reset();
        TrimWritten written = co_await std::move(finishing);
        std::vector<std::string> left;
        if (auto* file = std::get_if<AVExportSession::Written>(&written)) {
            QCoro::Task<std::string> discarding = AVExportSession::discard(std::move(*file));
            if (std::string stays = co_await std::move(discarding); !stays.empty()) left.push_back(std::move(stays));
        }
        co_return left;
    }
    std::optional<Ahead>& ahead = rows.ahead[index];
    if (!ahead) co_return std::vector<std::string>{};
    QCoro::Task<CopyGroup> finishing = std::move(ahead->group);
    ahead.reset();
    CopyGroup group = co_await std::move(finishing);
    co_return co_await dropOffThread(std::move(group));
}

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
                                                 std::vector<std::string> approvedFolders,
                                                 ExportDestination destination, ProgressCallback progress) {
    const std::shared_ptr<CancelToken> token = beginRun();

    // Deliverables come from the camera's media: one proxy among the sources stops the whole batch. Telling one
    // resolves links, a file call like every other of the run: off the GUI thread.
    auto findProxy = [&jobs]() -> std::optional<std::string> {
        for (const auto& job : jobs) {
            try {
                ProxyInvariant::check(job.sourcePath);
            } catch (const ProxyInvariant::Violation& violation) {
                return std::string(violation.what());
            }
        }
        return std::nullopt;
    };
    if (const std::optional<std::string> violation = co_await background::run(std::move(findProxy))) {
        endRun(true);
        co_return abortedBatch(input, jobs, "Proxy invariant: " + *violation,
                               "skipped manifest — batch aborted by proxy invariant");
    }

    // The output folder (when it is yet to be made) and its "HD" folder are made below the one opened at the start,
    // off the GUI thread like every file and folder of the run: on a busy disk a folder can take a while. Nothing of
    // the run makes or opens a folder by its path.
    auto makeFolders = [destination = std::move(destination), hd = input.batch.outputMode == OutputMode::primaryAndHd,
                        limitOf = services_.fileSizeLimit, &jobs, &approvedFolders] {
        OutputFolders made;
        for (const ExportRowJob& job : jobs) {
            std::error_code unknown;
            const uint64_t bytes = fs::file_size(job.sourcePath, unknown);
            made.sources.push_back({MediaSourceGuard::isUnderApprovedRoot(job.sourcePath, approvedFolders),
                                    unknown ? std::nullopt : std::optional(bytes)});
        }
        if (!destination.nearest) {
            made.error = destination.error;
            return made;
        }
        // The folder opened when it was chosen (or the project's, held since it was opened) that its path no longer
        // names, or whose drive is gone: nothing is made, neither there nor where its path leads now.
        const auto gone = [&] {
            made.error = destination.unreachableSentence();
            made.gone = true;
            return made;
        };
        if (!destination.reachable()) return gone();
        try {
            made.output = destination.make();
            if (limitOf) made.output.setFileSizeLimit(limitOf(made.output.fd()));
            if (hd) made.hd = made.output.makeBelowNoLinks("HD");
        } catch (const FileError& e) {
            if (!destination.reachable()) return gone();
            made.error = e.reason();
            return made;
        }
        sweepLeftovers(made.output);
        if (made.hd) sweepLeftovers(made.hd);
        return made;
    };
    OutputFolders folders = co_await background::run(std::move(makeFolders));
    if (folders.error) {
        endRun(true);
        ExportBatchResult aborted =
            abortedBatch(input, jobs, folders.gone ? *folders.error : "create output folder: " + *folders.error,
                         folders.gone ? "skipped manifest — output folder no longer reachable"
                                      : "skipped manifest — output folder unwritable");
        aborted.outputFolderUnreachable = folders.gone;
        co_return aborted;
    }

    const bool hdOnly = input.batch.outputMode == OutputMode::hdOnly;
    const std::string runMode = hdOnly ? "hd" : modeText(input.batch.mode);
    const auto firstPhase = hdOnly ? ExportProgress::Phase::hdEncoding : ExportProgress::Phase::starting;

    Rows rows{jobs,
              std::vector<std::optional<RowResult>>(jobs.size()),
              CopyBatch(services_.flush),
              std::vector<std::optional<SidecarMiss>>(jobs.size()),
              std::vector<std::optional<PreparedSidecar>>(jobs.size()),
              std::vector<std::optional<Ahead>>(jobs.size()),
              std::vector<std::optional<TrimAhead>>(jobs.size()),
              std::vector<bool>(jobs.size()),
              0,
              0,
              std::vector<std::optional<std::string>>(jobs.size()),
              std::nullopt,
              {},
              std::move(folders.output),
              std::move(folders.hd),
              std::move(folders.sources)};
    const auto total = static_cast<int64_t>(jobs.size());
    for (int64_t i = 0; i < total; ++i) {
        const auto& job = jobs[static_cast<std::size_t>(i)];
        const RowContext row{job, input, *token, i, total, approvedFolders, progress, rows};
        rows.atHand = static_cast<std::size_t>(i);
        // Once the output folder has gone (its drive unmounted, swapped for a link), no row starts: nothing is
        // written elsewhere.
        const bool gone = !row.cancelRequested() && !co_await inPlace(rows.output);
        if (row.cancelRequested() || gone) {
            // A copy started ahead is let finish and dropped, with its temporary files; one that stays is named.
            const std::vector<std::string> left = co_await dropAhead(rows, static_cast<std::size_t>(i));
            rows.results[static_cast<std::size_t>(i)] =
                failureOf(job, gone ? goneSentence(rows.output, left) : withLeftBehind(kCancelled, left), !gone,
                          hdOnly ? std::nullopt : job.hdDestinationPath);
            continue;
        }
        row.report(runMode, firstPhase, 0, 0);
        RowResult result = co_await runRow(row);
        // A row refused at its turn leaves the copy started ahead for it.
        const std::vector<std::string> left = co_await dropAhead(rows, static_cast<std::size_t>(i));
        if (auto* failure = std::get_if<ExportRowFailure>(&result))
            failure->error = withLeftBehind(failure->error, left);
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
    const bool stillInPlace = co_await inPlace(rows.output);
    try {
        if (!services_.writeManifest) throw std::runtime_error("no manifest writer");
        if (!stillInPlace) throw std::runtime_error(goneSentence(rows.output));
        QCoro::Task<fs::path> writing = services_.writeManifest(input, succeeded, failed, rows.output);
        fs::path written = co_await std::move(writing);
        manifestPath = written.string();
    } catch (const std::exception& e) {
        manifestError = std::string("manifest write: ") + e.what();
    }

    endRun();
    ExportBatchResult result = ExportBatchResult::make(std::move(succeeded), std::move(failed),
                                                       std::move(manifestPath), std::move(manifestError));
    result.failedRowsWithFile = std::move(rows.failedWithFile);
    result.outputFolderUnreachable = !stillInPlace;
    co_return result;
}

QCoro::Task<ExportEngine::RowResult> ExportEngine::runRow(const RowContext& row) {
    const auto& job = row.job;
    // Both questions resolve links on the source's path: off the GUI thread.
    auto judge = [&job, &approved = row.approvedFolders]() -> std::optional<std::string> {
        if (job.sourceIsForeign)
            return std::string(
                MediaSourceGuard::Rejection(MediaSourceGuard::RejectionKind::notItsOwnFile, job.proposedName).what());
        if (MediaSourceGuard::isUnderApprovedRoot(job.sourcePath, approved)) return std::nullopt;
        return std::string(MediaSourceGuard::refusalOfUnapproved(job.sourcePath, job.proposedName).what());
    };
    if (const std::optional<std::string> refused = co_await background::run(std::move(judge))) {
        const bool hdOnly = row.input.batch.outputMode == OutputMode::hdOnly;
        co_return failureOf(job, *refused, false, hdOnly ? std::nullopt : job.hdDestinationPath);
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
        std::optional<PreparedSidecar> ahead = std::move(row.rows.sidecarAhead[key]);
        std::optional<SidecarMiss> miss;
        if (row.cancelRequested()) {
            // One written ahead is dropped; where it stays, it is named.
            CopyGroup unused;
            unused.sidecar = std::move(ahead);
            const std::vector<std::string> left = co_await dropOffThread(std::move(unused));
            miss = SidecarMiss{withLeftBehind("Cancelled (sidecar skipped)", left), true};
        } else if (waits) {
            if (auto* file = ahead ? std::get_if<PendingFile>(&*ahead) : nullptr)
                followCopy(row, std::move(*file));
            else
                miss = SidecarMiss{ahead ? std::get<std::string>(std::move(*ahead)) : "no sidecar copier", false};
        } else {
            QCoro::Task<std::optional<std::string>> copying = copySidecar(row, outcome.destinationPath);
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
        AVExportSession::addNotes(outcome.notes, hd.notes);  // an HD copy leaves out what the primary file did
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
    ExportRowOutcome outcome{job.id, job.parentVideoId, job.subclipId, *hd.path, {}, {}, {}};
    outcome.notes = hd.notes;
    co_return outcome;
}

QCoro::Task<bool> ExportEngine::inPlace(const OpenFolder& folder) const {
    auto check = [folder, check = services_.folderInPlace] { return check ? check(folder) : folder.reachable(); };
    co_return co_await background::run(std::move(check));
}

// The 1080p file, graded.
QCoro::Task<ExportEngine::HdFile> ExportEngine::encodeHd(const RowContext& row, const std::string& destination) {
    const auto& job = row.job;
    std::function<void(double)> onProgress = [&row](double fraction) {
        row.report("hd", ExportProgress::Phase::hdEncoding, 0, fraction);
    };
    try {
        const OpenFolder& folder = row.rows.folderFor(destination);
        AVExportSession::Request request{job.sourcePath, destination, ExportPreset::hd1920x1080,
                                         job.kind == ExportRowKind::subclip ? rangeOf(job) : std::nullopt,
                                         job.colorAdjustment, services_.makeGrade,
                                         OutputFolderNames::nextFreeName(folder), folder};
        QCoro::Task<AVExportSession::Exported> exporting =
            AVExportSession::exportMedia(std::move(request), std::move(onProgress), row.token.hardStopFlag());
        AVExportSession::Exported written = co_await std::move(exporting);
        co_return HdFile{RowOutcome::succeeded, written.path.string(), std::nullopt, std::move(written.notes)};
    } catch (const TaskCancelled&) {
        co_return HdFile{RowOutcome::cancelled, std::nullopt, std::string(kCancelled)};
    } catch (const std::exception& e) {
        co_return HdFile{RowOutcome::failed, std::nullopt, std::string(e.what())};
    }
}

// The sidecar of a row whose primary file is in place at `primary`, in place on return. The refusal's or failure's
// sentence, or none.
QCoro::Task<std::optional<std::string>> ExportEngine::copySidecar(const RowContext& row, const std::string& primary) {
    const ExportRowJob& job = row.job;
    if (!services_.prepareSidecar) co_return std::string("no sidecar copier");
    auto copy = [prepare = services_.prepareSidecar, job, primary, folder = row.input.batch.outputFolder,
                 &rows = row.rows] {
        const std::string destination = sidecarBeside(job, primary);
        PendingFile file = prepare(*job.sidecarSource, destination, job.sourcePath, folder, job.originalSourcePath,
                                   rows.folderFor(destination));
        try {
            file.sync();
            CameraSidecarCopy::landSidecar(file, destination);
        } catch (const std::exception& e) {
            if (file.abandon()) throw;
            throw std::runtime_error(withLeftBehind(e.what(), {AtomicFileWriter::leftBehind(file.temporaryName())}));
        }
        file.syncFolder();
    };
    std::optional<std::string> refused;
    try {
        co_await background::run(std::move(copy));
    } catch (const std::exception& e) {
        refused = e.what();
    }
    co_return refused;
}

// A waiting copy's sidecar, written while the copy runs (transferPrimary), to land right after it.
QCoro::Task<ExportEngine::PreparedSidecar> ExportEngine::prepareSidecarAhead(const ExportRowJob& job,
                                                                            std::string folder, OpenFolder open) {
    if (!services_.prepareSidecar) co_return std::string("no sidecar copier");
    auto prepare = [prepare = services_.prepareSidecar, job, folder = std::move(folder),
                    open = std::move(open)]() -> PreparedSidecar {
        try {
            return prepare(*job.sidecarSource, *job.sidecarDestination, job.sourcePath, folder,
                           job.originalSourcePath, open);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    co_return co_await background::run(std::move(prepare));
}

void ExportEngine::startCopiesAhead(const RowContext& row) {
    Rows& rows = row.rows;
    const auto first = static_cast<std::size_t>(row.index);
    std::size_t inFlight = 0;
    uint64_t bytesInFlight = 0;
    for (std::size_t i = first; i < rows.jobs.size() && inFlight < kCopiesAhead; ++i, ++inFlight) {
        if (rows.ahead[i]) {
            bytesInFlight += rows.ahead[i]->bytes;
            continue;
        }
        const ExportRowJob& job = rows.jobs[i];
        // Only the row at hand starts once a cancel has been asked for, or past the bytes a few large clips make.
        if (i > first && (row.cancelRequested() || !copiesAhead(job, row.input, rows.sources[i].approved))) break;
        const uint64_t bytes = rows.sources[i].bytes.value_or(0);
        if (i > first && bytesInFlight + bytes > kBytesAhead) break;
        bytesInFlight += bytes;
        // The copier reports from its worker thread; its reports reach this thread through the channel, unawaited
        // (a late one may follow the row's done report), and wait for the row to be the one at hand.
        auto gate = std::make_shared<ReportGate>();
        const ProgressChannel<ExportProgress> channel(this, [gate](const ExportProgress& report) { gate->pass(report); });
        ImportCopier::Progress onBytes =
            [channel, report = ExportProgress{int64_t(i), row.total, job.proposedName, modeText(row.input.batch.mode),
                                              job.kind, ExportProgress::Phase::inProgress, 0, 0, 0}](
                uint64_t done) mutable {
                report.bytesDone = done;
                channel.post(report);
            };
        const std::optional<std::string> sidecarFolder =
            sidecarWaitsFor(job, row.input) ? std::optional(row.input.batch.outputFolder) : std::nullopt;
        rows.ahead[i].emplace(
            Ahead{copyWithCheck(job, rows.output, sidecarFolder, std::move(onBytes)), std::move(gate), bytes});
    }
}

void ExportEngine::startTrimsAhead(const RowContext& row) {
    Rows& rows = row.rows;
    const auto first = static_cast<std::size_t>(row.index);
    for (std::size_t i = first; i < rows.jobs.size() && i < first + kTrimsAhead; ++i) {
        if (rows.trimStarted[i]) continue;
        const ExportRowJob& job = rows.jobs[i];
        // Only the row at hand starts once a cancel has been asked for.
        if (i > first && (row.cancelRequested() || !trimsAhead(job, row.input, rows.sources[i].approved))) break;
        if (i > first && rows.trimsWriting >= kTrimsAtOnce) break;
        // Reports wait for the row to be the one at hand (see startCopiesAhead).
        auto gate = std::make_shared<ReportGate>();
        std::function<void(double)> onProgress =
            [gate,
             report = ExportProgress{int64_t(i), row.total, job.proposedName, modeText(row.input.batch.mode), job.kind,
                                     ExportProgress::Phase::inProgress, 0, 0, 0}](double fraction) mutable {
                report.rowProgress = fraction;
                gate->pass(report);
            };
        rows.trimStarted[i] = true;
        ++rows.trimsWriting;
        // Eager: it runs up to its first hop before it is kept, and the next trim starts when it ends.
        rows.trimsAhead[i].emplace(TrimAhead{writeTrim(row, job, std::move(onProgress)), std::move(gate)});
    }
}

QCoro::Task<ExportEngine::TrimWritten> ExportEngine::writeTrim(RowContext row, const ExportRowJob& job,
                                                               std::function<void(double)> progress) {
    TrimWritten written;
    try {
        const OpenFolder& folder = row.rows.folderFor(job.destinationPath);
        AVExportSession::Request request{job.sourcePath,
                                         job.destinationPath,
                                         ExportPreset::passthrough,
                                         rangeOf(job),
                                         std::nullopt,
                                         services_.makeGrade,
                                         OutputFolderNames::nextFreeName(folder),
                                         folder};
        QCoro::Task<AVExportSession::Written> writing =
            AVExportSession::write(std::move(request), std::move(progress), row.token.hardStopFlag());
        written = co_await std::move(writing);
    } catch (...) {
        written = std::current_exception();
    }
    Rows& rows = row.rows;
    --rows.trimsWriting;
    // The next rows' trims start from the row at hand, whichever row started this one.
    if (rows.trimStarted[rows.atHand])
        startTrimsAhead(RowContext{rows.jobs[rows.atHand], row.input, row.token, static_cast<int64_t>(rows.atHand),
                                   row.total, row.approvedFolders, row.progress, rows});
    co_return written;
}

QCoro::Task<ExportEngine::CopyGroup> ExportEngine::copyWithCheck(const ExportRowJob& job, OpenFolder folder,
                                                                 std::optional<std::string> sidecarFolder,
                                                                 ImportCopier::Progress onBytes) {
    CopyGroup group;
    const fs::path destination = job.destinationPath;
    if (lexicallyStandardised(destination.parent_path()) != lexicallyStandardised(folder.path())) {
        group.error = std::make_exception_ptr(
            FileError(FileError::Kind::writeFailed, destination, std::make_error_code(std::errc::invalid_argument),
                      "it lies outside the export's output folder"));
        co_return group;
    }
    // A source the cheap tests refuse is never read.
    auto isFile = [source = job.sourcePath] { return MediaSourceGuard::isRegularFile(source); };
    if (!co_await background::run(std::move(isFile)) || !media_type::isVideoFile(job.sourcePath)) {
        try {
            QCoro::Task<> refusing = MediaSourceGuard::validatePlayableSource(job.sourcePath, job.proposedName);
            co_await std::move(refusing);
        } catch (...) {
            group.error = std::current_exception();
        }
        if (group.error) co_return group;
    }
    // The playability check opens the media, which takes about as long as copying a small clip or checking its
    // sidecar does: the three run at once, the copy and the sidecar each into a hidden temporary file, kept only
    // once the source has passed.
    QCoro::Task<ImportCopier::PendingCopy> copying = ImportCopier::copyPendingAsync(
        job.sourcePath, folder, destination.filename().string(), std::move(onBytes));
    std::optional<QCoro::Task<PreparedSidecar>> preparing;
    if (sidecarFolder) preparing.emplace(prepareSidecarAhead(job, *sidecarFolder, folder));
    try {
        QCoro::Task<> checking = MediaSourceGuard::validatePlayableSource(job.sourcePath, job.proposedName);
        co_await std::move(checking);
    } catch (...) {
        group.error = std::current_exception();
    }
    // Both are awaited whatever the check said, so that they have finished with their files.
    std::exception_ptr copyError;
    try {
        group.copy.emplace(co_await std::move(copying));
    } catch (...) {
        copyError = std::current_exception();
    }
    if (preparing) group.sidecar.emplace(co_await std::move(*preparing));
    if (!group.error) group.error = copyError;
    if (group.error) {
        std::exception_ptr error = group.error;
        CopyGroup dropped;
        dropped.leftBehind = co_await dropOffThread(std::move(group));
        dropped.error = error;
        co_return dropped;
    }
    co_return group;
}

void ExportEngine::followCopy(const RowContext& row, PendingFile file) {
    // Named beside the copy once it has landed, under the stem it took.
    CopyBatch::NameFollower name = [job = row.job](PendingFile& sidecar, const fs::path& landed) {
        return CameraSidecarCopy::landSidecar(sidecar, sidecarBeside(job, landed.string()));
    };
    row.rows.copies.follow(static_cast<std::size_t>(row.index), std::move(file), std::move(name));
}

QCoro::Task<> ExportEngine::settleCopies(Rows& rows) {
    co_await landingDone(rows);  // files appear in row order
    if (rows.copies.empty()) co_return;
    startLanding(rows);
    co_await landingDone(rows);
}

void ExportEngine::startLanding(Rows& rows) {
    std::function<ImportCopier::NextName()> next = [&rows] { return OutputFolderNames::nextFreeName(rows.output); };
    rows.landing.emplace(rows.copies.settle(ImportCopier::Existing::refuse, std::move(next)));
}

QCoro::Task<> ExportEngine::landingDone(Rows& rows) {
    if (!rows.landing) co_return;
    QCoro::Task<std::vector<CopyBatch::Landed>> landing = std::move(*rows.landing);
    rows.landing.reset();
    const std::vector<CopyBatch::Landed> settled = co_await std::move(landing);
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
    std::vector<std::string> leftBehind;
    try {
        if (!subclip && !transcode) {
            if (row.rows.copies.size() >= kWaitingCopies) {
                co_await landingDone(row.rows);
                startLanding(row.rows);
            }
            startCopiesAhead(row);
            auto& [group, gate, bytes] = *row.rows.ahead[static_cast<std::size_t>(row.index)];
            gate->open(row.progress);
            CopyGroup done = co_await std::move(group);
            row.rows.ahead[static_cast<std::size_t>(row.index)].reset();
            // The copy and sidecar went with their temporary files; those that stay are named.
            leftBehind = std::move(done.leftBehind);
            if (done.error) std::rethrow_exception(done.error);
            const auto key = static_cast<std::size_t>(row.index);
            row.rows.copies.keep(key, std::move(*done.copy));
            row.rows.sidecarAhead[key] = std::move(done.sidecar);
        } else if (subclip && !transcode) {
            co_await settleCopies(row.rows);  // files appear in row order
            startTrimsAhead(row);
            const auto key = static_cast<std::size_t>(row.index);
            TrimAhead ahead = std::move(*row.rows.trimsAhead[key]);
            row.rows.trimsAhead[key].reset();
            ahead.gate->open(row.progress);
            TrimWritten written = co_await std::move(ahead.written);
            if (auto* error = std::get_if<std::exception_ptr>(&written)) std::rethrow_exception(*error);
            QCoro::Task<AVExportSession::Exported> landing =
                AVExportSession::land(std::get<AVExportSession::Written>(std::move(written)));
            AVExportSession::Exported landed = co_await std::move(landing);
            outcome.destinationPath = landed.path.string();
            outcome.notes = std::move(landed.notes);
        } else {
            co_await settleCopies(row.rows);  // files appear in row order
            const OpenFolder& folder = row.rows.folderFor(job.destinationPath);
            AVExportSession::Request request{job.sourcePath,
                                             job.destinationPath,
                                             transcode ? ExportPreset::highestQuality : ExportPreset::passthrough,
                                             subclip ? rangeOf(job) : std::nullopt,
                                             transcode ? job.colorAdjustment : std::nullopt,
                                             services_.makeGrade,
                                             OutputFolderNames::nextFreeName(folder),
                                             folder};
            std::function<void(double)> onProgress = [&row, mode](double fraction) {
                row.report(mode, ExportProgress::Phase::inProgress, 0, fraction);
            };
            // A hard cancel stops the encode in flight; below hard the row runs to its end.
            QCoro::Task<AVExportSession::Exported> exporting =
                AVExportSession::exportMedia(std::move(request), std::move(onProgress), row.token.hardStopFlag());
            AVExportSession::Exported written = co_await std::move(exporting);
            outcome.destinationPath = written.path.string();
            outcome.notes = std::move(written.notes);
        }
    } catch (const TaskCancelled&) {
        co_return failureOf(job, kCancelled, true, job.hdDestinationPath);
    } catch (const std::exception& e) {
        co_return failureOf(job, withLeftBehind(e.what(), leftBehind), false, job.hdDestinationPath);
    }
    co_return outcome;
}

}  // namespace dorvik
