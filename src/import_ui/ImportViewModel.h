#pragma once
// The state and logic of the import sheet: sources, the scan with its fingerprints, the preview rows with their
// collisions and switches, then the run that copies (or references) the footage, commits it into the project
// in one undoable step, reads its metadata, saves and asks for the marked transcriptions. GUI thread only.
//
// Made with std::make_shared: a running scan or import holds the model until it ends, so closing the sheet
// stops neither; cancelImport() stops an import.
#include "import_ui/ImportPreviewRow.h"
#include "import/ScannedVideo.h"
#include "model/SourceImportMode.h"
#include "model/TranscriptionModelTier.h"
#include "platform/base/StopFlag.h"
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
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

class ImportViewModel : public QObject, public std::enable_shared_from_this<ImportViewModel> {
    Q_OBJECT

public:
    enum class Stage { sources, scanning, results, importing, done };

    struct Failure {
        std::string filename;
        std::string message;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    // What the model works through besides the store. Without a scan the model uses ImportScanner::scan; the
    // others may be left empty (no facts, no guess, the fast tier).
    struct Services {
        // Blocking, off the GUI thread; ends early once the stop flag is raised.
        using Scan = std::function<std::vector<ScannedVideo>(const std::vector<std::filesystem::path>& sources,
                                                             bool recursive, const StopFlag* stop)>;
        Scan scan;
        std::shared_ptr<ProjectStoreServices::MetadataProbe> probe;
        std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection;
        std::function<TranscriptionModelTier()> transcriptionTier;  // read afresh for every request
    };

    ImportViewModel(ProjectStore* store, std::weak_ptr<TranscriptionQueue> transcription, Services services);
    ~ImportViewModel() override;

    Stage stage() const { return stage_; }
    void setStage(Stage stage);
    const std::vector<std::filesystem::path>& sourcePaths() const { return sourcePaths_; }
    bool recursive() const { return recursive_; }
    void setRecursive(bool recursive);
    SourceImportMode mode() const { return mode_; }
    void setMode(SourceImportMode mode);
    const std::vector<ScannedVideo>& scannedVideos() const { return scannedVideos_; }
    void setScannedVideos(std::vector<ScannedVideo> videos);
    const std::vector<ImportPreviewRow>& previewRows() const { return previewRows_; }
    void setPreviewRows(std::vector<ImportPreviewRow> rows);
    const std::optional<std::filesystem::path>& destinationFolder() const { return destinationFolder_; }
    void setDestinationFolder(std::optional<std::filesystem::path> folder);
    const std::optional<ImportProgress>& progress() const { return progress_; }
    int succeededCount() const { return succeededCount_; }
    int skippedCount() const { return skippedCount_; }
    int failedCount() const { return failedCount_; }
    int sidecarsImportedCount() const { return sidecarsImportedCount_; }
    const std::vector<Failure>& failures() const { return failures_; }
    // The file names of the sidecars the last run did not attach, in row order: CameraSidecarRule refused them,
    // as the export and the hand-off would.
    const std::vector<std::string>& refusedSidecars() const { return refusedSidecars_; }
    // The new clips whose files could not be read as media (cut short, damaged or not media), by file name in
    // import order. Their clips are in the project all the same, and a copy stays copied.
    const std::vector<std::string>& unreadableFiles() const { return unreadableFiles_; }

    // Sources.
    void addSource(const std::filesystem::path& path);
    void removeSource(const std::filesystem::path& path);

    // The scan: cancels a running one and starts another; only the latest publishes.
    void startScan();
    // The rows for the current scan result, mode and destination, with default switches.
    std::vector<ImportPreviewRow> buildPreviewRows() const;
    int includedCount() const;
    void toggleIncluded(const std::string& rowId);
    void toggleHasSpeech(const std::string& rowId);
    void toggleAutoTranscribe(const std::string& rowId);
    void setHasSpeechForIncluded(bool on);
    void setAutoTranscribeForIncluded(bool on);

    // The run.
    void beginImport();
    void cancelImport();
    void reset();
    bool isScanning() const { return scanRunning_; }
    bool isImporting() const { return importRunning_; }

signals:
    void stageChanged();
    void sourceURLsChanged();
    void recursiveChanged();
    void modeChanged();
    void scannedVideosChanged();
    void previewRowsChanged();
    void destinationFolderChanged();
    void progressChanged();
    void succeededCountChanged();
    void skippedCountChanged();
    void failedCountChanged();
    void sidecarsImportedCountChanged();
    void failuresChanged();
    void refusedSidecarsChanged();
    void unreadableFilesChanged();
    // A scan or an import task ended (after its last change of state).
    void taskFinished();

private:
    struct Run;
    static QCoro::Task<> scanTask(std::shared_ptr<ImportViewModel> self, StopFlagPtr stop);
    static QCoro::Task<> importTask(std::shared_ptr<ImportViewModel> self, std::vector<ImportPreviewRow> rows,
                                    StopFlagPtr stop);
    QCoro::Task<> runImport(std::vector<ImportPreviewRow> rows, StopFlagPtr stop);
    // Takes from the rows the sidecars the rule refuses for their clip, and lists them.
    QCoro::Task<> leaveOutRefusedSidecars(std::vector<ImportPreviewRow>& rows);
    // Copies the row's video into a temporary file of the destination (run.copied); settleCopies gives every
    // copy of the run its name once the loop is done, syncing each once, and makes their clips.
    QCoro::Task<> importCopy(Run& run, const ImportPreviewRow& row, StopFlagPtr stop);
    QCoro::Task<std::vector<VideoItem>> settleCopies(Run& run);
    VideoItem makeInPlaceItem(const ImportPreviewRow& row) const;
    QCoro::Task<> readImportedMetadata(Run& run, const std::vector<VideoItem>& clips, StopFlagPtr stop);
    void enqueueAutoTranscriptions(Run& run, const std::vector<VideoItem>& clips);
    void setProgress(std::optional<ImportProgress> progress);
    void setCount(int& field, int value, void (ImportViewModel::*signal)());
    void addFailure(std::string filename, std::string message);
    void clearUnreadableFiles();
    template <class F>
    void editRow(const std::string& rowId, F change);

    QPointer<ProjectStore> store_;
    std::weak_ptr<TranscriptionQueue> transcription_;
    Services services_;

    Stage stage_ = Stage::sources;
    std::vector<std::filesystem::path> sourcePaths_;
    bool recursive_ = true;
    SourceImportMode mode_ = SourceImportMode::copied;
    std::vector<ScannedVideo> scannedVideos_;
    std::vector<ImportPreviewRow> previewRows_;
    std::optional<std::filesystem::path> destinationFolder_;
    std::optional<ImportProgress> progress_;
    int succeededCount_ = 0;
    int skippedCount_ = 0;
    int failedCount_ = 0;
    int sidecarsImportedCount_ = 0;
    std::vector<Failure> failures_;
    std::vector<std::string> refusedSidecars_;
    std::vector<std::string> unreadableFiles_;

    StopFlagPtr scanStop_;
    StopFlagPtr importStop_;
    bool scanRunning_ = false;
    bool importRunning_ = false;
};

}  // namespace dorvik
