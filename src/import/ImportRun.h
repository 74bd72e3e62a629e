#pragma once
// One footage import into the open project, on the job module: it copies (or references) the rows' videos,
// commits their clips in one undoable step, reads their metadata, saves and asks for the marked
// transcriptions. It needs no screen: the import sheet's view model configures it, starts it and shows its
// progress and outcome. GUI thread only.
//
// Made with std::make_shared: a run holds itself until it ends, so dropping the screen stops nothing;
// cancel() stops it at once, the copy in flight too.
#include "import/ImportPreviewRow.h"
#include "jobs/JobRun.h"
#include "model/ContentHasher.h"
#include "model/SourceImportMode.h"
#include "model/TranscriptionModelTier.h"
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ProjectStore;
class TranscriptionQueue;
struct VideoItem;

class ImportRun : public JobRun, public std::enable_shared_from_this<ImportRun> {
    Q_OBJECT

public:
    struct Failure {
        std::string filename;
        std::string message;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    // What the run works through besides the store; each may be left empty (no facts, no guess, the fast tier).
    struct Services {
        std::shared_ptr<ProjectStoreServices::MetadataProbe> probe;
        std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection;
        std::function<TranscriptionModelTier()> transcriptionTier;  // read afresh for every request
    };

    // Where the videos go: copied into `destination` (no destination, nothing is copied) or referenced in place.
    struct Settings {
        SourceImportMode mode = SourceImportMode::copied;
        std::optional<std::filesystem::path> destination;
    };

    ImportRun(ProjectStore* store, std::weak_ptr<TranscriptionQueue> transcription, Services services);
    ~ImportRun() override;

    // Clears the last outcome and imports `rows`, in their order, into the project open now. Nothing while a
    // run is going.
    void start(std::vector<ImportPreviewRow> rows, Settings settings);
    // Stops at once: no further row, and the copy in flight is dropped with its temporary file.
    void cancel() override;
    // Back to no outcome (nothing while a run is going).
    void clear();

    const std::optional<ImportProgress>& progress() const { return progress_; }
    int succeededCount() const { return succeededCount_; }
    int failedCount() const { return failedCount_; }
    // The rows left out because their file changed after the scan into footage the project holds or another row
    // of the run brings; each is told of in failures().
    int skippedCount() const { return skippedCount_; }
    int sidecarsImportedCount() const { return sidecarsImportedCount_; }
    const std::vector<Failure>& failures() const { return failures_; }
    // The file names of the sidecars the run did not attach, in row order: CameraSidecarRule refused them,
    // as the export and the hand-off would.
    const std::vector<std::string>& refusedSidecars() const { return refusedSidecars_; }
    // The new clips whose files could not be read as media (cut short, damaged or not media), by file name in
    // import order. Their clips are in the project all the same, and a copy stays copied.
    const std::vector<std::string>& unreadableFiles() const { return unreadableFiles_; }

signals:
    void progressChanged();
    void succeededCountChanged();
    void failedCountChanged();
    void skippedCountChanged();
    void sidecarsImportedCountChanged();
    void failuresChanged();
    void refusedSidecarsChanged();
    void unreadableFilesChanged();
    // The run ended (after its last change of state), whatever its outcome.
    void finished();

private:
    struct Work;
    struct Copied;
    static QCoro::Task<> task(std::shared_ptr<ImportRun> self, std::vector<ImportPreviewRow> rows, Settings settings,
                              StopFlagPtr stop);
    QCoro::Task<> runImport(std::vector<ImportPreviewRow> rows, Settings settings, StopFlagPtr stop);
    // Takes from the rows the sidecars the rule refuses for their clip, and lists them.
    QCoro::Task<> leaveOutRefusedSidecars(std::vector<ImportPreviewRow>& rows);
    // Starts copying the row, the `index`th of the run counting from 1, into a temporary file of the destination;
    // finishCopy waits for the earliest copy started and keeps it (work.copied) or records its failure. Several
    // copies run at once, and are kept, failed and reported in row order.
    void startCopy(Work& work, const std::vector<ImportPreviewRow>& rows, int index, const StopFlagPtr& stop);
    QCoro::Task<> finishCopy(Work& work);
    // A row whose file changed since the scan is judged again on what the run read of it: true when it is to be
    // left out (told of and counted as skipped), being footage the project holds or another row of the run brings.
    // The row's footage is then what was read.
    bool leftOutAsKnown(Work& work, const ImportPreviewRow& row, std::size_t index,
                        const ContentHasher::Measured& file);
    // Starts syncing the copies kept so far while the next rows copy, and lands the batch synced before them.
    QCoro::Task<std::vector<VideoItem>> passOnCopies(Work& work);
    // Lands the batch passOnCopies is syncing, once its sync is done.
    QCoro::Task<std::vector<VideoItem>> landSynced(Work& work);
    // Gives each copy of `batch` its name, syncing those not yet synced, and makes their clips.
    QCoro::Task<std::vector<VideoItem>> settleCopies(Work& work, std::vector<Copied> batch);
    QCoro::Task<> readImportedMetadata(Work& work, const std::vector<VideoItem>& clips, StopFlagPtr stop);
    void enqueueAutoTranscriptions(Work& work, const std::vector<VideoItem>& clips);
    void setProgress(std::optional<ImportProgress> progress);
    void clearOutcome();
    void setCount(int& field, int value, void (ImportRun::*signal)());
    void addFailure(std::string filename, std::string message);

    QPointer<ProjectStore> store_;
    std::weak_ptr<TranscriptionQueue> transcription_;
    Services services_;

    std::optional<ImportProgress> progress_;
    int succeededCount_ = 0;
    int failedCount_ = 0;
    int skippedCount_ = 0;
    int sidecarsImportedCount_ = 0;
    std::vector<Failure> failures_;
    std::vector<std::string> refusedSidecars_;
    std::vector<std::string> unreadableFiles_;
};

}  // namespace dorvik
