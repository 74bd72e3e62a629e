#pragma once
// The state and logic of the import sheet: sources, the scan with its fingerprints, the preview rows with their
// collisions and switches, then the import itself, which is an ImportRun the model configures, starts and
// shows (its progress and outcome are read through the model). GUI thread only.
//
// Made with std::make_shared: a running scan holds the model until it ends and a running import holds its
// run, so closing the sheet stops neither; cancelImport() stops an import.
#include "import/ImportPreviewRow.h"
#include "import/ImportRun.h"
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
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dorvik {

class ProjectStore;
class TranscriptionQueue;

class ImportViewModel : public QObject, public std::enable_shared_from_this<ImportViewModel> {
    Q_OBJECT

public:
    enum class Stage { sources, scanning, results, importing, done };

    using Failure = ImportRun::Failure;

    // What the model works through besides the store. Without a scan the model uses ImportScanner::scan; the
    // others (the run's) may be left empty (no facts, no guess, the fast tier).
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
    // Why a copy cannot go into the project's "media" folder (it is a link, naming where it leads); none when it
    // can. While there is one, a copy import does not begin.
    const std::optional<std::string>& destinationRefusal() const { return destinationRefusal_; }
    // The copy mode is chosen and its destination refused: Begin Import stays off.
    bool copyRefused() const { return mode_ == SourceImportMode::copied && destinationRefusal_.has_value(); }
    // The refusal's sentence for a "media" folder that is a link to `leadsTo`.
    static std::string linkedMediaFolderText(const std::filesystem::path& leadsTo);
    // The run's progress and outcome (see ImportRun), and the rows the model left out of it.
    const std::optional<ImportProgress>& progress() const { return run_->progress(); }
    int succeededCount() const { return run_->succeededCount(); }
    // The rows left out when the import began, and those the run left out once their file had changed.
    int skippedCount() const { return skippedCount_ + run_->skippedCount(); }
    int failedCount() const { return run_->failedCount(); }
    int sidecarsImportedCount() const { return run_->sidecarsImportedCount(); }
    const std::vector<Failure>& failures() const { return run_->failures(); }
    const std::vector<std::string>& refusedSidecars() const { return run_->refusedSidecars(); }
    const std::vector<std::string>& unreadableFiles() const { return run_->unreadableFiles(); }

    // Sources.
    void addSource(const std::filesystem::path& path);
    void removeSource(const std::filesystem::path& path);

    // The scan: cancels a running one and starts another; only the latest publishes.
    void startScan();
    // The rows for the current scan result, mode and destination, with default switches. A row whose footage
    // (fingerprint) is a clip of the project is already imported and left out; of the rows of one footage found
    // more than once, the one that brings the most (its sidecar) is imported, the others are already imported,
    // except those the user unticked, which stay unticked and free.
    std::vector<ImportPreviewRow> buildPreviewRows() const;
    int includedCount() const;
    // Ticks or unticks a row. Of a footage found more than once, unticking the copy to be imported makes the next
    // one imported, and ticking a copy the user unticked makes it the one imported again.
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
    bool isImporting() const { return run_->isRunning(); }

signals:
    void stageChanged();
    void sourceURLsChanged();
    void recursiveChanged();
    void modeChanged();
    void scannedVideosChanged();
    void previewRowsChanged();
    void destinationFolderChanged();
    void destinationRefusalChanged();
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
    static QCoro::Task<> scanTask(std::shared_ptr<ImportViewModel> self, StopFlagPtr stop);
    void setSkippedCount(int count);
    // Looks again at the open project's "media" folder and sets or clears the refusal.
    void inspectDestination();
    void runFinished();
    template <class F>
    void editRow(const std::string& rowId, F change);
    // How many importable videos of the scan have this fingerprint.
    std::size_t footageRows(const std::string& fingerprint) const;
    // The video each footage of the scan not among `known` is imported from, by fingerprint.
    std::unordered_map<std::string, const ScannedVideo*> keptCopies(const std::unordered_set<std::string>& known) const;

    QPointer<ProjectStore> store_;
    Services services_;
    std::shared_ptr<ImportRun> run_;

    Stage stage_ = Stage::sources;
    std::vector<std::filesystem::path> sourcePaths_;
    bool recursive_ = true;
    SourceImportMode mode_ = SourceImportMode::copied;
    std::vector<ScannedVideo> scannedVideos_;
    std::vector<ImportPreviewRow> previewRows_;
    std::optional<std::filesystem::path> destinationFolder_;
    std::optional<std::string> destinationRefusal_;
    int skippedCount_ = 0;
    // The scanned files' keys by video id (the same file reached twice has one key), read during the scan.
    std::unordered_map<std::string, std::string> fileKeys_;
    // Of the footages the scan found more than once: the rows the user unticked, and the row the user ticked last
    // by fingerprint.
    std::unordered_set<std::string> declined_;
    std::unordered_map<std::string, std::string> chosen_;

    StopFlagPtr scanStop_;
    bool scanRunning_ = false;
};

}  // namespace dorvik
