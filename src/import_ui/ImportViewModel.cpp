#include "import_ui/ImportViewModel.h"

#include "import/CameraSidecarRule.h"
#include "import/ImportCopier.h"
#include "import/ImportScanner.h"
#include "import/ImportTargetNames.h"
#include "import/TranscriptionQueue.h"
#include "jobs/ProgressChannel.h"
#include "model/ContentHasher.h"
#include "model/DetectedLogFormat.h"
#include "model/Project.h"
#include "model/ProjectCache.h"
#include "model/UnreadableMedia.h"
#include "platform/Background.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FileNameOrder.h"
#include "platform/base/TaskCancelled.h"
#include "platform/base/Uuid.h"
#include "store/ClipEdits.h"
#include "store/ProjectBinding.h"
#include "store/ProjectStore.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_set>

namespace dorvik {

namespace fs = std::filesystem;

// One import run: the project it started for and the names it has claimed in the destination.
// How many copies wait, written and on their way to the disk, before they are synced and named together.
constexpr std::size_t kSettleBatch = 32;

struct ImportViewModel::Run {
    // The project the run started for: a run never commits into a project opened after it began.
    ProjectBinding owner;
    SourceImportMode mode = SourceImportMode::copied;
    std::optional<fs::path> destination;
    ImportTargetNames names;
    // The rows whose video is copied and waiting to be settled, in row order.
    struct Copied {
        ImportPreviewRow row;
        ImportTargetNames::Claim claim;
        ImportCopier::PendingCopy video;
    };
    std::vector<Copied> copied;

    bool bound() const { return owner.stillOpen(); }
};

namespace {

template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

// The same file reached twice (overlapping sources, a link and its target) has one key.
std::string fileKey(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return (ec ? path.lexically_normal() : canonical).string();
}

}  // namespace

ImportViewModel::ImportViewModel(ProjectStore* store, std::weak_ptr<TranscriptionQueue> transcription,
                                 Services services)
    : store_(store), transcription_(std::move(transcription)), services_(std::move(services)) {
    if (!services_.scan) services_.scan = [](const auto& sources, bool recursive, const StopFlag* stop) {
        return ImportScanner::scan(sources, recursive, stop);
    };
}

ImportViewModel::~ImportViewModel() {
    if (scanStop_) scanStop_->requestStop();
    if (importStop_) importStop_->requestStop();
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
void ImportViewModel::setProgress(std::optional<ImportProgress> progress) {
    if (assign(progress_, std::move(progress))) emit progressChanged();
}
void ImportViewModel::setCount(int& field, int value, void (ImportViewModel::*signal)()) {
    if (assign(field, value)) emit(this->*signal)();
}
void ImportViewModel::addFailure(std::string filename, std::string message) {
    failures_.push_back({std::move(filename), std::move(message)});
    emit failuresChanged();
}
void ImportViewModel::clearUnreadableFiles() {
    if (unreadableFiles_.empty()) return;
    unreadableFiles_.clear();
    emit unreadableFilesChanged();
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
        return found;
    };
    std::vector<ScannedVideo> videos = co_await background::run(std::move(scan));
    for (ScannedVideo& video : videos) {
        if (stop->stopRequested()) break;
        auto fingerprint = [path = video.path] { return ContentHasher::quickFingerprint(path); };
        try {
            video.contentHash = co_await background::run(std::move(fingerprint));
        } catch (const std::exception&) {
            video.contentHash.reset();
        }
    }
    if (!stop->stopRequested()) {
        self->setScannedVideos(std::move(videos));
        const ProjectStore* store = self->store_.data();
        if (store && store->project())
            self->setDestinationFolder(fs::path(store->project()->filePath).parent_path() / "media");
        else
            self->setDestinationFolder(std::nullopt);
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

    std::vector<ImportPreviewRow> rows;
    rows.reserve(scannedVideos_.size());
    for (const ScannedVideo& video : scannedVideos_) {
        ImportPreviewRow row;
        row.id = video.id;
        row.source = video;
        row.proposedName = video.path.filename().string();
        if (video.sidecarPath) row.proposedSidecarName = video.sidecarPath->filename().string();
        if (video.contentHash && known.contains(*video.contentHash)) {
            row.status = CollisionStatus::alreadyImported;
            row.included = false;
        } else if (copying) {
            const auto claim = names.claim(row.proposedName, row.proposedSidecarName, row.proposedName,
                                           video.sidecarPath);
            if (claim.name != row.proposedName) row.status = CollisionStatus::renamed;
            row.proposedName = claim.name;
            row.proposedSidecarName = claim.sidecarName;
        }
        rows.push_back(std::move(row));
    }
    return rows;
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
    for (const ImportPreviewRow& row : previewRows_) {
        if (row.included && seen.insert(fileKey(row.source.path)).second) rows.push_back(row);
    }
    if (rows.empty()) return;
    setStage(Stage::importing);
    setCount(succeededCount_, 0, &ImportViewModel::succeededCountChanged);
    setCount(skippedCount_, int(previewRows_.size() - rows.size()), &ImportViewModel::skippedCountChanged);
    setCount(failedCount_, 0, &ImportViewModel::failedCountChanged);
    setCount(sidecarsImportedCount_, 0, &ImportViewModel::sidecarsImportedCountChanged);
    failures_.clear();
    emit failuresChanged();
    refusedSidecars_.clear();
    emit refusedSidecarsChanged();
    clearUnreadableFiles();
    setProgress(ImportProgress{0, int(rows.size()), {}, 0, 0});
    importStop_ = StopFlag::make();
    background::detach(importTask(shared_from_this(), std::move(rows), importStop_), "import");
}

void ImportViewModel::cancelImport() {
    if (importStop_) importStop_->requestStop();
}

QCoro::Task<> ImportViewModel::importTask(std::shared_ptr<ImportViewModel> self, std::vector<ImportPreviewRow> rows,
                                          StopFlagPtr stop) {
    self->importRunning_ = true;
    try {
        co_await self->runImport(std::move(rows), stop);
    } catch (const std::exception&) {
        // Every step reports its own failures; whatever escapes still ends the run at the done stage.
    }
    if (self->importStop_ == stop) self->importRunning_ = false;
    self->setStage(Stage::done);
    emit self->taskFinished();
}

QCoro::Task<> ImportViewModel::runImport(std::vector<ImportPreviewRow> rows, StopFlagPtr stop) {
    ProjectStore* store = store_.data();
    if (!store || !store->project()) co_return;
    Run run;
    run.owner = store->binding();
    run.mode = mode_;
    run.destination = destinationFolder_;
    if (run.mode == SourceImportMode::copied && run.destination) {
        store->approvedMediaRoots().approveRoot(*run.destination, run.owner.projectFile());
        run.names = ImportTargetNames::ofFolder(*run.destination);
    }
    co_await store->backupNow();
    co_await leaveOutRefusedSidecars(rows);

    const int total = int(rows.size());
    std::vector<VideoItem> clips;
    for (int i = 0; i < total; ++i) {
        if (stop->stopRequested()) break;
        const ImportPreviewRow& row = rows[std::size_t(i)];
        setProgress(ImportProgress{i + 1, total, row.proposedName, 0, row.source.fileSizeBytes});
        if (run.mode == SourceImportMode::copied) {
            const std::size_t before = run.copied.size();
            co_await importCopy(run, row, stop);
            // A copy finished as the run was cancelled is dropped with its temporary file.
            if (stop->stopRequested()) run.copied.erase(run.copied.begin() + std::ptrdiff_t(before), run.copied.end());
        } else {
            clips.push_back(makeInPlaceItem(row));
        }
        if (stop->stopRequested()) break;
        // Each waiting copy holds its file open: a long run settles them in batches.
        if (run.copied.size() >= kSettleBatch) {
            std::vector<VideoItem> settled = co_await settleCopies(run);
            clips.insert(clips.end(), settled.begin(), settled.end());
        }
    }
    if (run.mode == SourceImportMode::copied) {
        std::vector<VideoItem> settled = co_await settleCopies(run);
        clips.insert(clips.end(), settled.begin(), settled.end());
    }
    for (const VideoItem& clip : clips) {
        if (clip.sidecarPath) setCount(sidecarsImportedCount_, sidecarsImportedCount_ + 1, &ImportViewModel::sidecarsImportedCountChanged);
        setCount(succeededCount_, succeededCount_ + 1, &ImportViewModel::succeededCountChanged);
    }

    if (!clips.empty() && run.bound()) {
        ProjectEdit<> commit{true, false, [clips](Project& p, ProjectEdit<>::Date) {
                                 for (const VideoItem& clip : clips) p.videos.push_back(clip);
                             }};
        store->apply(commit);
    }
    co_await readImportedMetadata(run, clips, stop);
    if (!run.bound()) co_return;
    co_await store->flushAndSave();
    enqueueAutoTranscriptions(run, clips);
}

QCoro::Task<> ImportViewModel::leaveOutRefusedSidecars(std::vector<ImportPreviewRow>& rows) {
    std::vector<std::pair<fs::path, fs::path>> pairs;  // video and sidecar
    for (const ImportPreviewRow& row : rows)
        if (row.source.sidecarPath) pairs.emplace_back(row.source.path, *row.source.sidecarPath);
    if (pairs.empty()) co_return;
    auto judge = [pairs] {
        std::vector<bool> accepted;
        for (const auto& [video, sidecar] : pairs)
            accepted.push_back(CameraSidecarRule::judge(sidecar, {video, std::nullopt}).accepted());
        return accepted;
    };
    const std::vector<bool> accepted = co_await background::run(std::move(judge));
    std::size_t next = 0;
    bool refused = false;
    for (ImportPreviewRow& row : rows) {
        if (!row.source.sidecarPath || accepted[next++]) continue;
        refusedSidecars_.push_back(row.source.sidecarPath->filename().string());
        row.source.sidecarPath.reset();
        row.source.sidecarType.reset();
        row.proposedSidecarName.reset();
        refused = true;
    }
    if (refused) emit refusedSidecarsChanged();
}

QCoro::Task<> ImportViewModel::importCopy(Run& run, const ImportPreviewRow& row, StopFlagPtr stop) {
    if (!run.destination) co_return;
    const fs::path folder = *run.destination;
    const std::string ownName = row.source.path.filename().string();
    const std::optional<fs::path> sidecar =
        row.proposedSidecarName ? row.source.sidecarPath : std::optional<fs::path>();
    ImportTargetNames::Claim claim = run.names.claim(row.proposedName, row.proposedSidecarName, ownName, sidecar);
    const int index = progress_ ? progress_->index : 0;
    // The copier reports from its worker thread; a report for a row the run has left behind is dropped.
    QPointer<ImportViewModel> guard(this);
    const ProgressChannel<uint64_t> channel(this, [guard, index](const uint64_t& bytes) {
        if (!guard || !guard->progress_ || guard->progress_->index != index) return;
        ImportProgress next = *guard->progress_;
        next.bytesDone = bytes;
        guard->setProgress(next);
    });
    ImportCopier::Progress report = [channel](uint64_t bytes) { channel.post(bytes); };
    const fs::path target = folder / claim.name;
    try {
        QCoro::Task<ImportCopier::PendingCopy> copying =
            ImportCopier::copyPendingAsync(row.source.path, target, std::move(report), stop);
        ImportCopier::PendingCopy video = co_await std::move(copying);
        run.copied.push_back({row, std::move(claim), std::move(video)});
    } catch (const TaskCancelled&) {
    } catch (const std::exception& e) {
        setCount(failedCount_, failedCount_ + 1, &ImportViewModel::failedCountChanged);
        addFailure(row.proposedName, e.what());
    }
}

QCoro::Task<std::vector<VideoItem>> ImportViewModel::settleCopies(Run& run) {
    if (run.copied.empty() || !run.destination) co_return std::vector<VideoItem>{};
    struct Settled {
        std::optional<fs::path> video, sidecar;
        std::string videoError, sidecarError;
    };
    std::vector<Settled> settled(run.copied.size());
    const fs::path folder = *run.destination;
    // Off the GUI thread, without cancellation: the rows copied so far are kept. Every video is synced and
    // named first (the disk has had the whole loop to write them), then the sidecars, which follow the names
    // their videos got, are written and named, and the folder is synced once for all of them.
    auto job = [&run, &settled, folder] {
        ImportTargetNames& names = run.names;
        std::vector<ImportCopier::PendingCopy*> videos;
        for (Run::Copied& c : run.copied) videos.push_back(&c.video);
        // A name someone else took after the claim: the copy moves on to the next free one, never replacing it.
        const auto nextVideoName = [&names, &run, folder](std::size_t i) -> ImportCopier::NextName {
            return [&names, &c = run.copied[i], folder](const fs::path& taken) {
                const std::optional<fs::path> sidecar =
                    c.row.proposedSidecarName ? c.row.source.sidecarPath : std::optional<fs::path>();
                names.reserve(taken.filename().string());
                c.claim = names.claim(taken.filename().string(), std::nullopt, c.row.source.path.filename().string(),
                                      sidecar);
                return folder / c.claim.name;
            };
        };
        const auto landedVideos = ImportCopier::PendingCopy::settleAll(videos, ImportCopier::Existing::refuse, nextVideoName);
        for (std::size_t i = 0; i < landedVideos.size(); ++i) {
            settled[i].video = landedVideos[i].path;
            settled[i].videoError = landedVideos[i].error;
        }
        // The sidecars follow the names their videos got.
        std::vector<ImportCopier::PendingCopy> sidecars;
        std::vector<std::size_t> sidecarRows;
        for (std::size_t i = 0; i < run.copied.size(); ++i) {
            const Run::Copied& c = run.copied[i];
            if (!settled[i].video || !c.row.proposedSidecarName || !c.row.source.sidecarPath || !c.claim.sidecarName)
                continue;
            try {
                sidecars.push_back(
                    ImportCopier::copyPending(*c.row.source.sidecarPath, folder / *c.claim.sidecarName, {}));
                sidecarRows.push_back(i);
            } catch (const std::exception& e) {
                settled[i].sidecarError = e.what();
            }
        }
        std::vector<ImportCopier::PendingCopy*> pendingSidecars;
        for (ImportCopier::PendingCopy& s : sidecars) pendingSidecars.push_back(&s);
        const auto nextSidecarName = [&names](std::size_t) -> ImportCopier::NextName {
            return [&names](const fs::path& taken) {
                names.reserve(taken.filename().string());
                return taken.parent_path() / names.claim(taken.filename().string(), std::nullopt,
                                                         taken.filename().string(), std::nullopt).name;
            };
        };
        const auto landedSidecars =
            ImportCopier::PendingCopy::settleAll(pendingSidecars, ImportCopier::Existing::refuse, nextSidecarName);
        for (std::size_t k = 0; k < landedSidecars.size(); ++k) {
            settled[sidecarRows[k]].sidecar = landedSidecars[k].path;
            settled[sidecarRows[k]].sidecarError = landedSidecars[k].error;
        }
        AtomicFileWriter::syncFolder(folder);
    };
    co_await background::run(std::move(job));

    std::vector<VideoItem> clips;
    for (std::size_t i = 0; i < run.copied.size(); ++i) {
        const Run::Copied& c = run.copied[i];
        const Settled& s = settled[i];
        if (!s.video) {
            setCount(failedCount_, failedCount_ + 1, &ImportViewModel::failedCountChanged);
            addFailure(c.row.proposedName, s.videoError);
            continue;
        }
        VideoItem clip = makeInPlaceItem(c.row);
        clip.sourcePath = s.video->string();
        clip.sourceImportMode = SourceImportMode::copied;
        clip.originalSourcePath = c.row.source.path.string();
        clip.fileName = s.video->filename().string();
        clip.parentFolder = folder.string();
        clip.sidecarPath.reset();
        if (s.sidecar) clip.sidecarPath = s.sidecar->string();
        if (!s.sidecarError.empty()) addFailure(*c.claim.sidecarName, "sidecar: " + s.sidecarError);
        clips.push_back(std::move(clip));
    }
    run.copied.clear();
    co_return clips;
}

VideoItem ImportViewModel::makeInPlaceItem(const ImportPreviewRow& row) const {
    const auto now = std::chrono::system_clock::now();
    VideoItem clip;
    clip.id = newUuidString();
    clip.sourcePath = row.source.path.string();
    clip.sourceImportMode = SourceImportMode::inPlace;
    clip.fileName = row.source.path.filename().string();
    clip.parentFolder = row.source.path.parent_path().string();
    clip.fileSizeBytes = int64_t(row.source.fileSizeBytes);
    if (row.hasSpeech) clip.hasSpeech = true;
    if (row.autoTranscribeOnImport) clip.autoTranscribeOnImport = true;
    if (row.source.sidecarPath) clip.sidecarPath = row.source.sidecarPath->string();
    clip.sidecarType = row.source.sidecarType;
    clip.contentHash = row.source.contentHash;
    clip.createdAt = now;
    clip.updatedAt = now;
    return clip;
}

QCoro::Task<> ImportViewModel::readImportedMetadata(Run& run, const std::vector<VideoItem>& clips,
                                                    StopFlagPtr stop) {
    if (!run.bound()) co_return;
    const fs::path cacheFolder = project_cache::folder(run.owner.projectFile());
    std::error_code ignored;
    fs::create_directories(cacheFolder, ignored);
    const auto probe = services_.probe;
    const auto detection = services_.detection;
    const int total = int(clips.size());
    for (int i = 0; i < total; ++i) {
        if (stop->stopRequested()) break;
        const VideoItem& clip = clips[std::size_t(i)];
        // The position among the new clips, so the screen never reads more than it has.
        setProgress(ImportProgress{i + 1, total, "Reading metadata: " + clip.fileName, 0, 0});
        ProjectStoreServices::MetadataProbe::Outcome outcome;
        outcome.videoId = clip.id;
        ProjectStoreServices::LogFormatDetection::Guess guess{DetectedLogFormat::unknown, 0.0};
        bool probed = false;
        try {
            if (probe) outcome = co_await probe->process(clip.id, fs::path(clip.sourcePath), cacheFolder);
            probed = probe != nullptr;
        } catch (const std::exception&) {
        }
        try {
            if (detection) guess = co_await detection->detect(fs::path(clip.sourcePath));
        } catch (const std::exception&) {
        }
        if (!run.bound()) co_return;
        // Not an undo step of its own: undoing the import's commit takes these facts with it, and a large
        // import cannot push the commit out of the history.
        const bool unreadable = probed && unreadable_media::isUnreadable(outcome);
        run.owner.store()->apply(clip_edits::recordMediaFacts(std::move(outcome), guess.first, guess.second));
        if (unreadable) {
            unreadableFiles_.push_back(clip.fileName);
            emit unreadableFilesChanged();
        }
    }
}

void ImportViewModel::enqueueAutoTranscriptions(Run& run, const std::vector<VideoItem>& clips) {
    const std::shared_ptr<TranscriptionQueue> queue = transcription_.lock();
    if (!queue || !run.bound()) return;
    for (const VideoItem& made : clips) {
        if (!run.bound()) return;
        const VideoItem* clip = run.owner.store()->project()->videos.find(made.id);
        if (!clip || clip->hasSpeech != true || clip->autoTranscribeOnImport != true) continue;
        std::error_code ec;
        if (!fs::exists(fs::path(clip->sourcePath), ec)) continue;
        const TranscriptionModelTier tier =
            services_.transcriptionTier ? services_.transcriptionTier() : TranscriptionModelTier::fast;
        queue->enqueue(*clip, tier, *run.owner.store(), true);
    }
}

void ImportViewModel::reset() {
    setStage(Stage::sources);
    if (!sourcePaths_.empty()) {
        sourcePaths_.clear();
        emit sourceURLsChanged();
    }
    setScannedVideos({});
    setPreviewRows({});
    setProgress(std::nullopt);
    setCount(succeededCount_, 0, &ImportViewModel::succeededCountChanged);
    setCount(skippedCount_, 0, &ImportViewModel::skippedCountChanged);
    setCount(failedCount_, 0, &ImportViewModel::failedCountChanged);
    setCount(sidecarsImportedCount_, 0, &ImportViewModel::sidecarsImportedCountChanged);
    failures_.clear();
    emit failuresChanged();
    refusedSidecars_.clear();
    emit refusedSidecarsChanged();
    clearUnreadableFiles();
}

}  // namespace dorvik
