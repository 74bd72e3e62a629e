#pragma once
// Turns the rows the export screen planned into files: per row a byte copy, a pass-through trim or a re-encode
// with the clip's grade, then the clip's camera sidecar and the 1080p copy when planned, and at the end one
// manifest for the batch. Every row ends as a success or a failure with its sentence; a failing row never
// stops the batch. No file of the run replaces one already there: a name found taken moves the file on to the next
// free name, and the row's outcome (and so the manifest) names the file written. Lives on the GUI thread; one run at a time. It never touches the project: the screen records
// the batch afterwards.
// The output folder comes opened from the run's start (ExportDestination); what of it is yet to be made and its "HD"
// folder are made and opened below it once, and every file of the run is written through them: when the folder goes
// away mid-run (its drive unmounted, swapped for a link) nothing is written anywhere else, and the rows say the
// destination is no longer reachable. A whole clip too large for the output drive's file system is refused before
// its copy starts. The output folder's temporary files left by runs that ended (a drive pulled out from under them)
// go at the start.
// Whole clips copied byte for byte land together (CopyBatch): their copies wait, and are synced with one flush and
// named as one batch before a row writes a file any other way, before a copy's HD copy, every 64 copies and after
// the last row. A waiting copy's source check, its bytes and its camera sidecar are done at once; the sidecar lands
// with the copy, right after it and under its final stem. Files appear in row order, each on stable storage before its name. Such a row's result
// is final only once its batch has landed, which may be after the row's done report.
#include "export/AVExportSession.h"
#include "export/ExportBatchInput.h"
#include "export/ExportBatchResult.h"
#include "export/ExportProgress.h"
#include "export/ExportRowJob.h"
#include "export/ExportRunner.h"
#include "import/ImportCopier.h"
#include "platform/base/FileSystemFlush.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/PendingFile.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dorvik {

class ColorRenderService;

class ExportEngine : public ExportRunner {
    Q_OBJECT
public:
    // What the engine uses besides the media layer: the grade filter for re-encodes (empty: ungraded), the
    // camera-sidecar copy up to its naming (CameraSidecarCopy::prepareSidecar: throws an exception whose what() is
    // the refusal; CameraSidecarCopy::landSidecar names it), the manifest writer and the flush of a file system
    // (flushFileSystem when empty).
    // The sidecar and the manifest are written through the run's open output folder, passed last.
    struct Services {
        AVExportSession::GradeFilterMaker makeGrade;
        std::function<PendingFile(const std::string& sidecarSource, const std::string& sidecarDestination,
                                  const std::string& clipSource, const std::string& outputFolder,
                                  const std::optional<std::string>& clipOriginal, const OpenFolder& folder)>
            prepareSidecar;
        std::function<QCoro::Task<std::filesystem::path>(ExportBatchInput, std::vector<ExportRowOutcome>,
                                                         std::vector<ExportRowFailure>, OpenFolder)>
            writeManifest;
        FileSystemFlush flush;
        // The largest file the output folder's drive holds (drive_limits::fileSizeLimitOf when empty).
        std::function<std::optional<FileSizeLimit>(int folder)> fileSizeLimit;
        // Whether the output folder is still in place, the folder its path names (OpenFolder::reachable when empty).
        // Asked on the background pool before each row and before the manifest: on a share that stops answering the
        // question itself hangs, and the window must not.
        std::function<bool(const OpenFolder& folder)> folderInPlace;
    };

    // The camera-sidecar copy, the manifest writer and `colors`' grade filters; `colors` must outlive the engine.
    static Services standardServices(ColorRenderService& colors);

    explicit ExportEngine(Services services, QObject* parent = nullptr);

    // Runs the rows in order into `destination` and gives their results; never throws. `progress` is called on this
    // thread. The engine must outlive the run. A destination that could not be opened fails every row.
    // A cancel makes the run start no new work (rows, sidecar copies, HD copies) at its next checkpoint; what is
    // in flight finishes.
    QCoro::Task<ExportBatchResult> run(ExportBatchInput input, std::vector<ExportRowJob> jobs,
                                       std::vector<std::string> approvedFolders, ExportDestination destination,
                                       ProgressCallback progress) override;

private:
    using RowResult = std::variant<ExportRowOutcome, ExportRowFailure>;
    struct RowContext;
    struct Rows;

    QCoro::Task<RowResult> runRow(const RowContext& row);
    QCoro::Task<RowResult> runHdOnlyRow(const RowContext& row);
    QCoro::Task<RowResult> transferPrimary(const RowContext& row);
    QCoro::Task<std::optional<std::string>> copySidecar(const RowContext& row, const std::string& primary);
    // A sidecar checked and written into its temporary file in `folder`, or the refusal's sentence.
    using PreparedSidecar = std::variant<PendingFile, std::string>;
    QCoro::Task<PreparedSidecar> prepareSidecarAhead(const ExportRowJob& job, std::string folder, OpenFolder open);
    struct CopyGroup;
    struct ReportGate;
    struct Ahead;
    // Starts the whole-clip copies of the row at hand and of the next rows (see kCopiesAhead) not yet started.
    void startCopiesAhead(const RowContext& row);
    // A pass-through trim written into its temporary file, or what stopped it.
    using TrimWritten = std::variant<std::exception_ptr, AVExportSession::Written>;
    struct TrimAhead;
    // Starts the pass-through trims of the row at hand and of the next rows (see kTrimsAhead) not yet started.
    void startTrimsAhead(const RowContext& row);
    // The trim of `job`, started while `row` was at hand.
    QCoro::Task<TrimWritten> writeTrim(RowContext row, const ExportRowJob& job, std::function<void(double)> progress);
    // Drops the group's temporary files on the background pool; the words naming each that stays.
    static QCoro::Task<std::vector<std::string>> dropOffThread(CopyGroup group);
    // Lets the copy or trim started ahead for the row at `index`, if any, finish and drops it as dropOffThread does.
    static QCoro::Task<std::vector<std::string>> dropAhead(Rows& rows, std::size_t index);
    // The copy with its check and, given the output folder, its sidecar.
    QCoro::Task<CopyGroup> copyWithCheck(const ExportRowJob& job, OpenFolder folder, std::optional<std::string> sidecarFolder,
                                         ImportCopier::Progress onBytes);
    // Lands `file` right after the row's waiting copy, beside it.
    static void followCopy(const RowContext& row, PendingFile file);
    // Lands the batch landing and every copy waiting, in row order.
    static QCoro::Task<> settleCopies(Rows& rows);
    // Starts landing the copies waiting, once the batch before them has landed (landingDone).
    static void startLanding(Rows& rows);
    // Waits for the batch landing, if any, and takes what became of each of its rows.
    static QCoro::Task<> landingDone(Rows& rows);
    // The 1080p file: how it ended, the path it took and what it left out, or the sentence why there is none.
    struct HdFile {
        RowOutcome outcome = RowOutcome::failed;
        std::optional<std::string> path;
        std::optional<std::string> error;
        std::vector<std::string> notes = {};
    };
    QCoro::Task<HdFile> encodeHd(const RowContext& row, const std::string& destination);
    // Whether `folder` is still in place (Services::folderInPlace), asked off the GUI thread.
    QCoro::Task<bool> inPlace(const OpenFolder& folder) const;

    Services services_;
};

}  // namespace dorvik
