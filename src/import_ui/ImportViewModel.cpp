#include "import_ui/ImportViewModel.h"

#include "import/CameraSidecarRule.h"
#include "import/ImportScanner.h"
#include "import/ImportTargetNames.h"
#include "model/ContentHasher.h"
#include "model/Project.h"
#include "platform/Background.h"
#include "platform/ObservedAssign.h"
#include "platform/WorkerPool.h"
#include "platform/base/FileNameOrder.h"
#include "store/OwnFolder.h"
#include "store/ProjectStore.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

// The same file reached twice (overlapping sources, a link and its target) has one key.
std::string fileKey(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return (ec ? path.lexically_normal() : canonical).string();
}

// Files fingerprinted at once: the disk answers several small reads together.
constexpr std::size_t kFingerprintThreads = 8;

// Fingerprints the videos and judges each sidecar by the rule the import applies, so the preview promises only
// a sidecar the import attaches. A video that cannot be read has no fingerprint.
void inspectFound(std::vector<ScannedVideo>& videos, const StopFlag* stop) {
    const auto inspect = [&videos](std::size_t i) {
        ScannedVideo& video = videos[i];
        if (video.notImportable) return;
        try {
            // The size goes with the fingerprint: both of the file as it was read.
            ContentHasher::Measured measured = ContentHasher::measure(video.path);
            video.fileSizeBytes = measured.sizeBytes;
            video.contentHash = std::move(measured.fingerprint);
        } catch (const std::exception&) {
            video.contentHash.reset();
        }
        if (video.sidecarPath)
            video.sidecarRefused = !CameraSidecarRule::judge(*video.sidecarPath, {video.path, std::nullopt}).accepted();
    };
    forEach(videos.size(), kFingerprintThreads, inspect, stop);
}

// The footage a scanned video is, by fingerprint: none for a file that cannot be imported or read, and none for an
// empty one, which is no footage of anything yet (two offloads not yet written are two clips to come).
std::optional<std::string> footageOf(const ScannedVideo& video) {
    if (video.notImportable || video.fileSizeBytes == 0) return std::nullopt;
    return video.contentHash;
}

}  // namespace

ImportViewModel::ImportViewModel(ProjectStore* store, std::weak_ptr<TranscriptionQueue> transcription,
                                 Services services)
    : store_(store), services_(std::move(services)),
      run_(std::make_shared<ImportRun>(
          store, std::move(transcription),
          ImportRun::Services{services_.probe, services_.detection, services_.transcriptionTier})) {
    if (!services_.scan) services_.scan = [](const auto& sources, bool recursive, const StopFlag* stop) {
        return ImportScanner::scan(sources, recursive, stop);
    };
    ImportRun* run = run_.get();
    connect(run, &ImportRun::progressChanged, this, &ImportViewModel::progressChanged);
    connect(run, &ImportRun::succeededCountChanged, this, &ImportViewModel::succeededCountChanged);
    connect(run, &ImportRun::failedCountChanged, this, &ImportViewModel::failedCountChanged);
    connect(run, &ImportRun::skippedCountChanged, this, &ImportViewModel::skippedCountChanged);
    connect(run, &ImportRun::sidecarsImportedCountChanged, this, &ImportViewModel::sidecarsImportedCountChanged);
    connect(run, &ImportRun::failuresChanged, this, &ImportViewModel::failuresChanged);
    connect(run, &ImportRun::refusedSidecarsChanged, this, &ImportViewModel::refusedSidecarsChanged);
    connect(run, &ImportRun::unreadableFilesChanged, this, &ImportViewModel::unreadableFilesChanged);
    connect(run, &ImportRun::finished, this, &ImportViewModel::runFinished);
}

// A running import goes on without the sheet; only the scan, which nothing else wants, stops.
ImportViewModel::~ImportViewModel() {
    if (scanStop_) scanStop_->requestStop();
}

void ImportViewModel::setStage(Stage stage) {
    if (assign(stage_, stage)) emit stageChanged();
}
void ImportViewModel::setRecursive(bool recursive) {
    if (assign(recursive_, recursive)) emit recursiveChanged();
}
void ImportViewModel::setMode(SourceImportMode mode) {
    if (assign(mode_, mode)) emit modeChanged();
}
void ImportViewModel::setScannedVideos(std::vector<ScannedVideo> videos) {
    if (assign(scannedVideos_, std::move(videos))) emit scannedVideosChanged();
}
void ImportViewModel::setPreviewRows(std::vector<ImportPreviewRow> rows) {
    if (assign(previewRows_, std::move(rows))) emit previewRowsChanged();
}
void ImportViewModel::setDestinationFolder(std::optional<fs::path> folder) {
    if (assign(destinationFolder_, std::move(folder))) emit destinationFolderChanged();
}
void ImportViewModel::inspectDestination() {
    std::optional<std::string> refusal;
    if (store_ && store_->project() && destinationFolder_) {
        const own_folder::Standing media = own_folder::inspect(store_->project()->filePath, "media");
        if (!media.usable()) refusal = linkedMediaFolderText(*media.leadsTo);
    }
    if (assign(destinationRefusal_, std::move(refusal))) emit destinationRefusalChanged();
}

std::string ImportViewModel::linkedMediaFolderText(const fs::path& leadsTo) {
    return "\u201Cmedia\u201D in the project's folder is a link to \u201C" + leadsTo.string() +
           "\u201D. Nothing is copied there: use the files in place, or make \u201Cmedia\u201D a folder of the "
           "project's own.";
}

void ImportViewModel::setSkippedCount(int count) {
    if (assign(skippedCount_, count)) emit skippedCountChanged();
}

// Sources.

void ImportViewModel::addSource(const fs::path& path) {
    if (std::find(sourcePaths_.begin(), sourcePaths_.end(), path) != sourcePaths_.end()) return;
    sourcePaths_.push_back(path);
    emit sourceURLsChanged();
    if (store_ && store_->project()) store_->approvedMediaRoots().approveRoot(path, store_->project()->filePath);
}

void ImportViewModel::removeSource(const fs::path& path) {
    const auto end = std::remove(sourcePaths_.begin(), sourcePaths_.end(), path);
    if (end == sourcePaths_.end()) return;
    sourcePaths_.erase(end, sourcePaths_.end());
    emit sourceURLsChanged();
}

// The scan.

void ImportViewModel::startScan() {
    if (scanStop_) scanStop_->requestStop();
    scanStop_ = StopFlag::make();
    background::detach(scanTask(shared_from_this(), scanStop_), "import");
}

QCoro::Task<> ImportViewModel::scanTask(std::shared_ptr<ImportViewModel> self, StopFlagPtr stop) {
    self->scanRunning_ = true;
    self->setStage(Stage::scanning);
    auto scan = [scanner = self->services_.scan, sources = self->sourcePaths_, recursive = self->recursive_, stop] {
        std::vector<ScannedVideo> found = scanner(sources, recursive, stop.get());
        // The preview lists the files as a file manager would, by name; the same name in two folders goes by
        // folder. Names are proposed in this order, so the later of two equal names is the one renamed.
        text::sortByFileName(found, [](const ScannedVideo& v) { return v.path.parent_path().string(); });
        text::sortByFileName(found, [](const ScannedVideo& v) { return v.path.filename().string(); });
        // Each file's key, read here: Begin Import tells files listed twice apart without touching the disk. A
        // file reached twice (a folder added under two spellings, overlapping sources) is listed once, at its
        // first place, so the preview counts and names what the import does.
        std::unordered_map<std::string, std::string> keys;
        std::unordered_set<std::string> seen;
        std::erase_if(found, [&](const ScannedVideo& video) {
            std::string key = fileKey(video.path);
            if (!seen.insert(key).second) return true;
            keys.emplace(video.id, std::move(key));
            return false;
        });
        inspectFound(found, stop.get());
        return std::pair{std::move(found), std::move(keys)};
    };
    auto [videos, keys] = co_await background::run(std::move(scan));
    if (!stop->stopRequested()) {
        self->fileKeys_ = std::move(keys);
        self->declined_.clear();
        self->chosen_.clear();
        self->setScannedVideos(std::move(videos));
        const ProjectStore* store = self->store_.data();
        if (store && store->project())
            self->setDestinationFolder(fs::path(store->project()->filePath).parent_path() / "media");
        else
            self->setDestinationFolder(std::nullopt);
        self->inspectDestination();
        self->setPreviewRows(self->buildPreviewRows());
        self->setStage(Stage::results);
    }
    if (self->scanStop_ == stop) self->scanRunning_ = false;
    emit self->taskFinished();
}

std::vector<ImportPreviewRow> ImportViewModel::buildPreviewRows() const {
    std::unordered_set<std::string> known;
    if (store_ && store_->project()) {
        for (const VideoItem& clip : store_->project()->videos) {
            if (clip.contentHash) known.insert(*clip.contentHash);
        }
    }
    // Copies take names from the destination's entries and from one another: even before there is a folder to
    // list, two rows never propose the same name.
    const bool copying = mode_ == SourceImportMode::copied;
    ImportTargetNames names =
        copying && destinationFolder_ ? ImportTargetNames::ofFolder(*destinationFolder_) : ImportTargetNames();

    // The copy each footage of this scan is imported from (keptCopies); its other rows (a card's backup, a hard
    // link) are treated as already imported, and those the user unticked stay theirs to tick again.
    const std::unordered_map<std::string, const ScannedVideo*> importedFrom = keptCopies(known);

    std::vector<ImportPreviewRow> rows;
    rows.reserve(scannedVideos_.size());
    for (const ScannedVideo& video : scannedVideos_) {
        ImportPreviewRow row;
        row.id = video.id;
        row.source = video;
        row.proposedName = video.path.filename().string();
        if (video.sidecarPath && !video.sidecarRefused) row.proposedSidecarName = video.sidecarPath->filename().string();
        const std::optional<std::string> footage = footageOf(video);
        const auto sameFootage = footage ? importedFrom.find(*footage) : importedFrom.end();
        const bool declined = declined_.contains(video.id);
        if (video.notImportable) {
            row.status = CollisionStatus::notImportable;
            row.included = false;
            row.proposedSidecarName.reset();
        } else if (footage && known.contains(*footage)) {
            row.status = CollisionStatus::alreadyImported;
            row.included = false;
        } else if (declined && sameFootage != importedFrom.end() && sameFootage->second != &video) {
            // Unticked by the user for another copy of the same footage: nothing is claimed for it.
            row.included = false;
        } else if (sameFootage != importedFrom.end() && sameFootage->second != &video) {
            row.status = CollisionStatus::alreadyImported;
            row.sameFootageAs = sameFootage->second->path;
            row.included = false;
        } else if (declined && footage && footageRows(*footage) > 1) {
            row.included = false;  // every copy of the footage unticked
        } else if (copying) {
            const auto claim = names.claim(row.proposedName, row.proposedSidecarName, row.proposedName,
                                           row.proposedSidecarName ? video.sidecarPath : std::optional<fs::path>());
            if (claim.name != row.proposedName) row.status = CollisionStatus::renamed;
            row.proposedName = claim.name;
            row.proposedSidecarName = claim.sidecarName;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::size_t ImportViewModel::footageRows(const std::string& fingerprint) const {
    return std::size_t(std::count_if(scannedVideos_.begin(), scannedVideos_.end(),
                                     [&](const ScannedVideo& v) { return footageOf(v) == fingerprint; }));
}

std::unordered_map<std::string, const ScannedVideo*>
ImportViewModel::keptCopies(const std::unordered_set<std::string>& known) const {
    // The copy that brings the most (its camera sidecar, as the import attaches it), the first by name and folder
    // among equals; the copy the user ticked last is kept over it, and a copy the user unticked never is.
    const auto brings = [](const ScannedVideo& v) { return v.sidecarPath && !v.sidecarRefused ? 1 : 0; };
    std::unordered_map<std::string, const ScannedVideo*> kept;
    for (const ScannedVideo& video : scannedVideos_) {
        const std::optional<std::string> footage = footageOf(video);
        if (!footage || known.contains(*footage)) continue;
        if (declined_.contains(video.id)) continue;
        const auto [at, first] = kept.emplace(*footage, &video);
        if (first) continue;
        const auto chosen = chosen_.find(*footage);
        const bool chosenHere = chosen != chosen_.end() && chosen->second == video.id;
        const bool chosenThere = chosen != chosen_.end() && chosen->second == at->second->id;
        if (chosenHere || (!chosenThere && brings(video) > brings(*at->second))) at->second = &video;
    }
    return kept;
}

int ImportViewModel::includedCount() const {
    return int(std::count_if(previewRows_.begin(), previewRows_.end(), [](const auto& r) { return r.included; }));
}

template <class F>
void ImportViewModel::editRow(const std::string& rowId, F change) {
    auto it = std::find_if(previewRows_.begin(), previewRows_.end(), [&](const auto& r) { return r.id == rowId; });
    if (it == previewRows_.end()) return;
    std::vector<ImportPreviewRow> rows = previewRows_;
    change(rows[std::size_t(it - previewRows_.begin())]);
    setPreviewRows(std::move(rows));
}

void ImportViewModel::toggleIncluded(const std::string& rowId) {
    const auto it = std::find_if(previewRows_.begin(), previewRows_.end(), [&](const auto& r) { return r.id == rowId; });
    if (it == previewRows_.end() || it->status == CollisionStatus::notImportable) return;
    const std::optional<std::string> footage = footageOf(it->source);
    // A row of a footage that the scan found more than once: the user's choice decides which copy is imported.
    if (footage && it->status != CollisionStatus::alreadyImported && footageRows(*footage) > 1) {
        if (it->included) {
            declined_.insert(rowId);
            if (const auto chosen = chosen_.find(*footage); chosen != chosen_.end() && chosen->second == rowId)
                chosen_.erase(chosen);
        } else {
            declined_.erase(rowId);
            chosen_[*footage] = rowId;
        }
        // The other rows keep their switches; the footage's rows take their new standing.
        std::vector<ImportPreviewRow> rows = buildPreviewRows();
        for (ImportPreviewRow& row : rows) {
            const auto before = std::find_if(previewRows_.begin(), previewRows_.end(),
                                             [&](const auto& r) { return r.id == row.id; });
            if (before == previewRows_.end()) continue;
            row.hasSpeech = before->hasSpeech;
            row.autoTranscribeOnImport = before->autoTranscribeOnImport;
            if (footageOf(row.source) != footage) row.included = before->included;
        }
        setPreviewRows(std::move(rows));
        return;
    }
    editRow(rowId, [](ImportPreviewRow& r) { r.included = !r.included; });
}

void ImportViewModel::toggleHasSpeech(const std::string& rowId) {
    editRow(rowId, [](ImportPreviewRow& r) {
        r.hasSpeech = !r.hasSpeech;
        if (!r.hasSpeech) r.autoTranscribeOnImport = false;
    });
}

void ImportViewModel::toggleAutoTranscribe(const std::string& rowId) {
    editRow(rowId, [](ImportPreviewRow& r) {
        if (r.hasSpeech) r.autoTranscribeOnImport = !r.autoTranscribeOnImport;
    });
}

void ImportViewModel::setHasSpeechForIncluded(bool on) {
    std::vector<ImportPreviewRow> rows = previewRows_;
    for (ImportPreviewRow& r : rows) {
        if (!r.included) continue;
        r.hasSpeech = on;
        if (!on) r.autoTranscribeOnImport = false;
    }
    setPreviewRows(std::move(rows));
}

void ImportViewModel::setAutoTranscribeForIncluded(bool on) {
    std::vector<ImportPreviewRow> rows = previewRows_;
    for (ImportPreviewRow& r : rows) {
        if (r.included && r.hasSpeech) r.autoTranscribeOnImport = on;
    }
    setPreviewRows(std::move(rows));
}

// The run.

void ImportViewModel::beginImport() {
    // A file listed twice (overlapping sources) is imported once, from its first row.
    std::vector<ImportPreviewRow> rows;
    std::set<std::string> seen;
    const auto keyOf = [this](const ImportPreviewRow& row) {
        const auto known = fileKeys_.find(row.id);
        return known != fileKeys_.end() ? known->second : fileKey(row.source.path);
    };
    for (const ImportPreviewRow& row : previewRows_) {
        if (row.included && row.status != CollisionStatus::notImportable && seen.insert(keyOf(row)).second)
            rows.push_back(row);
    }
    if (rows.empty() || run_->isRunning()) return;
    // The folder is looked at again: a link may have taken its place since the scan.
    if (mode_ == SourceImportMode::copied) inspectDestination();
    if (copyRefused()) return;
    setStage(Stage::importing);
    setSkippedCount(int(previewRows_.size() - rows.size()));
    run_->start(std::move(rows), ImportRun::Settings{mode_, destinationFolder_});
}

void ImportViewModel::cancelImport() { run_->cancel(); }

void ImportViewModel::runFinished() {
    setStage(Stage::done);
    emit taskFinished();
}

void ImportViewModel::reset() {
    setStage(Stage::sources);
    fileKeys_.clear();
    declined_.clear();
    chosen_.clear();
    if (!sourcePaths_.empty()) {
        sourcePaths_.clear();
        emit sourceURLsChanged();
    }
    setScannedVideos({});
    setPreviewRows({});
    setSkippedCount(0);
    run_->clear();
}

}  // namespace dorvik
