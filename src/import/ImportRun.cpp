#include "import/ImportRun.h"

#include "import/CameraSidecarRule.h"
#include "import/ImportCopier.h"
#include "import/ImportTargetNames.h"
#include "import/TranscriptionQueue.h"
#include "jobs/ProgressChannel.h"
#include "model/CacheFiles.h"
#include "model/Project.h"
#include "model/ProjectCache.h"
#include "model/UnreadableMedia.h"
#include "platform/Background.h"
#include "platform/ObservedAssign.h"
#include "platform/base/FileError.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/TaskCancelled.h"
#include "platform/base/Text.h"
#include "platform/base/Uuid.h"
#include "store/ClipEdits.h"
#include "store/ClipReadings.h"
#include "store/ProjectBinding.h"
#include "store/ProjectStore.h"

#include <algorithm>
#include <chrono>

namespace dorvik {

namespace fs = std::filesystem;

// How many copies wait, written and on their way to the disk, before they are synced and named together. Each
// holds its file open until then, and one batch syncs while the next fills: two batches and the copies in flight
// stay well under a low descriptor limit.
constexpr std::size_t kSettleBatch = 16;
// How many rows copy at once. A small file costs more in system calls and hops than in bytes; a few at once keep
// the disk busy without holding many files open.
constexpr std::size_t kCopiesInFlight = 8;

// A copy written and read back: its size and fingerprint are what the clip records.
struct MeasuredCopy {
    ImportCopier::PendingCopy video;
    ContentHasher::Measured written;
};

// A row whose video is copied and waiting to be settled.
struct ImportRun::Copied {
    ImportPreviewRow row;
    ImportTargetNames::Claim claim;
    ImportCopier::PendingCopy video;
    ContentHasher::Measured written;
};

// What one run works with: the project it started for and the names it has claimed in the destination.
struct ImportRun::Work {
    // The project the run started for: a run never commits into a project opened after it began.
    ProjectBinding owner;
    SourceImportMode mode = SourceImportMode::copied;
    std::optional<fs::path> destination;
    // The destination, opened once from the folder that holds it: every copy is written through it.
    OpenFolder folder;
    ImportTargetNames names;
    // The footage each row brings, by fingerprint: the scan's until the run reads the file, then what it read;
    // none for a row left out, and for an empty file, which is no footage of anything.
    struct Footage {
        fs::path file;
        std::optional<std::string> fingerprint;
    };
    std::vector<Footage> footage;
    // The copies started and not yet finished, in row order.
    struct InFlight {
        const ImportPreviewRow* row;
        std::size_t index;
        ImportTargetNames::Claim claim;
        QCoro::Task<MeasuredCopy> copying;
    };
    std::deque<InFlight> inFlight;
    // The rows whose video is copied and waiting to be settled, in row order.
    std::vector<Copied> copied;
    // The batch before them, being synced meanwhile (by `sync`).
    std::vector<Copied> syncing;
    std::optional<QCoro::Task<>> sync;

    bool bound() const { return owner.stillOpen(); }
};

namespace {

// A clip for the row's video where it lies, with the switches the row carries and the size and fingerprint of the
// file it uses, read at the import: the scan's may be of a file still being written then.
VideoItem makeInPlaceItem(const ImportPreviewRow& row, const ContentHasher::Measured& file) {
    const auto now = std::chrono::system_clock::now();
    VideoItem clip;
    clip.id = newUuidString();
    clip.sourcePath = row.source.path.string();
    clip.sourceImportMode = SourceImportMode::inPlace;
    clip.fileName = row.source.path.filename().string();
    clip.parentFolder = row.source.path.parent_path().string();
    clip.fileSizeBytes = int64_t(file.sizeBytes);
    if (row.hasSpeech) clip.hasSpeech = true;
    if (row.autoTranscribeOnImport) clip.autoTranscribeOnImport = true;
    if (row.source.sidecarPath) clip.sidecarPath = row.source.sidecarPath->string();
    clip.sidecarType = row.source.sidecarType;
    clip.contentHash = file.fingerprint;
    clip.createdAt = now;
    clip.updatedAt = now;
    return clip;
}

// What a file is as footage: nothing while it is empty (two files still to be written are not one footage).
std::optional<std::string> footageOf(uint64_t sizeBytes, const std::optional<std::string>& fingerprint) {
    if (sizeBytes == 0) return std::nullopt;
    return fingerprint;
}

std::string changedIntoKnownText(const std::string& clipName) {
    return "Left out: it changed after the scan and is now the same footage as \u201C" +
           text::escapeControlBytes(clipName) + "\u201D, already in the project.";
}

std::string changedIntoOtherRowText(const fs::path& other) {
    return "Left out: it changed after the scan and is now the same footage as " +
           text::escapeControlBytes(other.native()) + ", which this import brings.";
}

}  // namespace

ImportRun::ImportRun(ProjectStore* store, std::weak_ptr<TranscriptionQueue> transcription, Services services)
    : store_(store), transcription_(std::move(transcription)), services_(std::move(services)) {}

ImportRun::~ImportRun() = default;

void ImportRun::setProgress(std::optional<ImportProgress> progress) {
    if (assign(progress_, std::move(progress))) emit progressChanged();
}
void ImportRun::setCount(int& field, int value, void (ImportRun::*signal)()) {
    if (assign(field, value)) emit(this->*signal)();
}
void ImportRun::addFailure(std::string filename, std::string message) {
    failures_.push_back({std::move(filename), std::move(message)});
    emit failuresChanged();
}

void ImportRun::clear() {
    if (isRunning()) return;
    setProgress(std::nullopt);
    clearOutcome();
}

void ImportRun::clearOutcome() {
    setCount(succeededCount_, 0, &ImportRun::succeededCountChanged);
    setCount(failedCount_, 0, &ImportRun::failedCountChanged);
    setCount(skippedCount_, 0, &ImportRun::skippedCountChanged);
    setCount(sidecarsImportedCount_, 0, &ImportRun::sidecarsImportedCountChanged);
    failures_.clear();
    emit failuresChanged();
    refusedSidecars_.clear();
    emit refusedSidecarsChanged();
    if (!unreadableFiles_.empty()) {
        unreadableFiles_.clear();
        emit unreadableFilesChanged();
    }
}

void ImportRun::start(std::vector<ImportPreviewRow> rows, Settings settings) {
    if (isRunning()) return;
    clearOutcome();
    setProgress(ImportProgress{0, int(rows.size()), {}, 0, 0});
    // The import stops at once when cancelled: the flag the copier polls is the token's hard stop.
    const StopFlagPtr stop = beginRun()->hardStopFlag();
    background::detach(task(shared_from_this(), std::move(rows), std::move(settings), stop), "import");
}

void ImportRun::cancel() {
    if (const std::shared_ptr<CancelToken> token = cancelToken()) token->escalate(CancelStage::hard);
}

QCoro::Task<> ImportRun::task(std::shared_ptr<ImportRun> self, std::vector<ImportPreviewRow> rows,
                              Settings settings, StopFlagPtr stop) {
    try {
        co_await self->runImport(std::move(rows), std::move(settings), stop);
    } catch (const std::exception&) {
        // Every step reports its own failures; whatever escapes still ends the run.
    }
    self->endRun();
    emit self->finished();
}

QCoro::Task<> ImportRun::runImport(std::vector<ImportPreviewRow> rows, Settings settings, StopFlagPtr stop) {
    ProjectStore* store = store_.data();
    if (!store || !store->project()) co_return;
    Work work;
    work.owner = store->binding();
    work.mode = settings.mode;
    work.destination = std::move(settings.destination);
    std::optional<std::string> refusal;
    if (work.mode == SourceImportMode::copied && work.destination) {
        // Made where it is missing and opened from the folder that holds it, never through a link: a destination
        // that is a link (a project's "media" leading elsewhere) receives nothing, and its root is not approved.
        auto open = [destination = *work.destination] {
            return OpenFolder::makeFollowingLinks(destination.parent_path())
                .makeBelowNoLinks(destination.filename().string());
        };
        try {
            work.folder = co_await background::run(std::move(open));
        } catch (const FileError& e) {
            refusal = e.what();
        }
        if (work.folder) {
            store->approvedMediaRoots().approveRoot(*work.destination, work.owner.projectFile());
            work.names = ImportTargetNames::ofFolder(*work.destination);
        }
    }
    if (refusal) {
        for (const ImportPreviewRow& row : rows) addFailure(row.proposedName, *refusal);
        setCount(failedCount_, int(rows.size()), &ImportRun::failedCountChanged);
        co_return;
    }
    co_await store->backupNow();
    co_await leaveOutRefusedSidecars(rows);

    for (const ImportPreviewRow& row : rows)
        work.footage.push_back({row.source.path, footageOf(row.source.fileSizeBytes, row.source.contentHash)});
    const int total = int(rows.size());
    const bool copying = work.mode == SourceImportMode::copied && work.folder;
    std::vector<VideoItem> clips;
    const auto keep = [&clips](const std::vector<VideoItem>& landed) { clips.insert(clips.end(), landed.begin(), landed.end()); };
    int started = 0;
    for (int i = 0; i < total; ++i) {
        if (stop->stopRequested()) break;
        const ImportPreviewRow& row = rows[std::size_t(i)];
        if (copying) {
            for (; started < total && started < i + int(kCopiesInFlight); ++started)
                startCopy(work, rows, started + 1, stop);
        }
        setProgress(ImportProgress{i + 1, total, row.proposedName, 0, row.source.fileSizeBytes});
        if (copying) {
            const std::size_t before = work.copied.size();
            co_await finishCopy(work);
            // A copy finished as the run was cancelled is dropped with its temporary file.
            if (stop->stopRequested()) work.copied.erase(work.copied.begin() + std::ptrdiff_t(before), work.copied.end());
        } else if (work.mode != SourceImportMode::copied) {
            auto measure = [source = row.source.path] { return ContentHasher::measure(source); };
            try {
                const ContentHasher::Measured file = co_await background::run(std::move(measure));
                if (!leftOutAsKnown(work, row, std::size_t(i), file)) clips.push_back(makeInPlaceItem(row, file));
            } catch (const std::exception& e) {
                setCount(failedCount_, failedCount_ + 1, &ImportRun::failedCountChanged);
                addFailure(row.proposedName, e.what());
            }
        }
        if (stop->stopRequested()) break;
        // Each waiting copy holds its file open: a long run settles them in batches, syncing one batch while
        // the next copies.
        if (work.copied.size() >= kSettleBatch) keep(co_await passOnCopies(work));
    }
    // The copies started ahead of a cancel end before the run does, and leave nothing behind.
    while (!work.inFlight.empty()) {
        QCoro::Task<MeasuredCopy> dropped = std::move(work.inFlight.front().copying);
        work.inFlight.pop_front();
        try {
            co_await std::move(dropped);
        } catch (const std::exception&) {
        }
    }
    if (copying) {
        keep(co_await landSynced(work));
        std::vector<Copied> last = std::move(work.copied);
        work.copied.clear();
        keep(co_await settleCopies(work, std::move(last)));
    }
    for (const VideoItem& clip : clips) {
        if (clip.sidecarPath) setCount(sidecarsImportedCount_, sidecarsImportedCount_ + 1, &ImportRun::sidecarsImportedCountChanged);
        setCount(succeededCount_, succeededCount_ + 1, &ImportRun::succeededCountChanged);
    }

    if (!clips.empty() && work.bound()) {
        ProjectEdit<> commit{true, false, [clips](Project& p, ProjectEdit<>::Date) {
                                 for (const VideoItem& clip : clips) p.videos.push_back(clip);
                             }};
        store->apply(commit);
    }
    co_await readImportedMetadata(work, clips, stop);
    if (!work.bound()) co_return;
    co_await store->flushAndSave();
    enqueueAutoTranscriptions(work, clips);
}

QCoro::Task<> ImportRun::leaveOutRefusedSidecars(std::vector<ImportPreviewRow>& rows) {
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

void ImportRun::startCopy(Work& work, const std::vector<ImportPreviewRow>& rows, int index, const StopFlagPtr& stop) {
    const ImportPreviewRow& row = rows[std::size_t(index - 1)];
    const std::string ownName = row.source.path.filename().string();
    const std::optional<fs::path> sidecar =
        row.proposedSidecarName ? row.source.sidecarPath : std::optional<fs::path>();
    ImportTargetNames::Claim claim = work.names.claim(row.proposedName, row.proposedSidecarName, ownName, sidecar);
    // The copier reports from its worker thread; a report for a row other than the one shown is dropped.
    QPointer<ImportRun> guard(this);
    const ProgressChannel<uint64_t> channel(this, [guard, index](const uint64_t& bytes) {
        if (!guard || !guard->progress_ || guard->progress_->index != index) return;
        ImportProgress next = *guard->progress_;
        next.bytesDone = bytes;
        guard->setProgress(next);
    });
    ImportCopier::Progress report = [channel](uint64_t bytes) { channel.post(bytes); };
    // The batch before is synced while this one copies, which keeps the disk busy; writing back each chunk as
    // well would only make the copies wait for the disk's queue.
    auto copy = [source = row.source.path, folder = work.folder, name = claim.name, report = std::move(report), stop] {
        ImportCopier::PendingCopy video =
            ImportCopier::copyPending(source, folder, name, report, stop, ImportCopier::Writeback::atSync);
        // The copy's own bytes, read back while the disk still has them cached: what the clip records is the file
        // it uses, whatever the source held at the scan or holds now.
        ContentHasher::Measured written = video.measure();
        return MeasuredCopy{std::move(video), std::move(written)};
    };
    QCoro::Task<MeasuredCopy> copying = background::run(std::move(copy));
    work.inFlight.push_back({&row, std::size_t(index - 1), std::move(claim), std::move(copying)});
}

QCoro::Task<> ImportRun::finishCopy(Work& work) {
    Work::InFlight next = std::move(work.inFlight.front());
    work.inFlight.pop_front();
    try {
        MeasuredCopy done = co_await std::move(next.copying);
        if (leftOutAsKnown(work, *next.row, next.index, done.written)) {
            auto drop = [video = std::move(done.video)]() mutable { video.abandon(); };
            co_await background::run(std::move(drop));
            co_return;
        }
        work.copied.push_back({*next.row, std::move(next.claim), std::move(done.video), std::move(done.written)});
    } catch (const TaskCancelled&) {
    } catch (const std::exception& e) {
        setCount(failedCount_, failedCount_ + 1, &ImportRun::failedCountChanged);
        addFailure(next.row->proposedName, e.what());
    }
}

bool ImportRun::leftOutAsKnown(Work& work, const ImportPreviewRow& row, std::size_t index,
                               const ContentHasher::Measured& file) {
    // A file unchanged since the scan was judged by the preview, as the user saw it.
    if (row.source.contentHash == file.fingerprint) return false;
    std::optional<std::string> reason;
    const std::optional<std::string> footage = footageOf(file.sizeBytes, file.fingerprint);
    if (footage && work.bound()) {
        for (const VideoItem& clip : work.owner.store()->project()->videos)
            if (clip.contentHash == footage) {
                reason = changedIntoKnownText(clip.fileName);
                break;
            }
    }
    for (std::size_t other = 0; footage && !reason && other < work.footage.size(); ++other)
        if (other != index && work.footage[other].fingerprint == footage)
            reason = changedIntoOtherRowText(work.footage[other].file);
    if (!reason) {
        work.footage[index].fingerprint = footage;
        return false;
    }
    work.footage[index].fingerprint.reset();
    setCount(skippedCount_, skippedCount_ + 1, &ImportRun::skippedCountChanged);
    addFailure(row.proposedName, *reason);
    return true;
}

QCoro::Task<std::vector<VideoItem>> ImportRun::passOnCopies(Work& work) {
    std::vector<VideoItem> landed = co_await landSynced(work);
    work.syncing = std::move(work.copied);
    work.copied.clear();
    std::vector<ImportCopier::PendingCopy*> videos;
    for (Copied& c : work.syncing) videos.push_back(&c.video);
    auto sync = [videos] { ImportCopier::PendingCopy::syncAll(videos); };
    work.sync.emplace(background::run(std::move(sync)));
    co_return landed;
}

QCoro::Task<std::vector<VideoItem>> ImportRun::landSynced(Work& work) {
    if (!work.sync) co_return std::vector<VideoItem>{};
    QCoro::Task<> syncing = std::move(*work.sync);
    work.sync.reset();
    try {
        co_await std::move(syncing);
    } catch (const std::exception&) {
        // Whatever was not synced is synced again as the batch settles.
    }
    std::vector<Copied> batch = std::move(work.syncing);
    work.syncing.clear();
    co_return co_await settleCopies(work, std::move(batch));
}

QCoro::Task<std::vector<VideoItem>> ImportRun::settleCopies(Work& work, std::vector<Copied> batch) {
    if (batch.empty() || !work.folder) co_return std::vector<VideoItem>{};
    struct Settled {
        std::optional<fs::path> video, sidecar;
        std::string videoError, sidecarError;
    };
    std::vector<Settled> settled(batch.size());
    const fs::path folder = *work.destination;
    // Off the GUI thread, without cancellation: the rows copied so far are kept. Every video is synced and
    // named first (the disk has had the whole loop to write them), then the sidecars, which follow the names
    // their videos got, are written and named, and the folder is synced once for all of them. The copies
    // still in flight meanwhile touch neither the names nor the batch.
    auto job = [&work, &batch, &settled, folder] {
        ImportTargetNames& names = work.names;
        std::vector<ImportCopier::PendingCopy*> videos;
        for (Copied& c : batch) videos.push_back(&c.video);
        // A name someone else took after the claim: the copy moves on to the next free one, never replacing it.
        const auto nextVideoName = [&names, &batch, folder](std::size_t i) -> ImportCopier::NextName {
            return [&names, &c = batch[i], folder](const fs::path& taken) {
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
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const Copied& c = batch[i];
            if (!settled[i].video || !c.row.proposedSidecarName || !c.row.source.sidecarPath || !c.claim.sidecarName)
                continue;
            try {
                sidecars.push_back(
                    ImportCopier::copyPending(*c.row.source.sidecarPath, work.folder, *c.claim.sidecarName, {}));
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
        work.folder.sync();
    };
    co_await background::run(std::move(job));

    std::vector<VideoItem> clips;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const Copied& c = batch[i];
        const Settled& s = settled[i];
        if (!s.video) {
            setCount(failedCount_, failedCount_ + 1, &ImportRun::failedCountChanged);
            addFailure(c.row.proposedName, s.videoError);
            continue;
        }
        VideoItem clip = makeInPlaceItem(c.row, c.written);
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
    co_return clips;
}

QCoro::Task<> ImportRun::readImportedMetadata(Work& work, const std::vector<VideoItem>& clips, StopFlagPtr stop) {
    if (!work.bound()) co_return;
    const fs::path cacheFolder = project_cache::folder(work.owner.projectFile());
    cache_files::openFolder(cacheFolder, {}, true);  // never through a link; the probe then writes nothing there
    std::vector<ClipReadings::Clip> wanted;
    for (const VideoItem& clip : clips) wanted.push_back({clip.id, fs::path(clip.sourcePath)});
    // Their facts are recorded in clip order, each as it comes due: the same edits in the same order as
    // reading one clip after another.
    const auto goOn = [&work, stop] { return !stop->stopRequested() && work.bound(); };
    ClipReadings readings(services_.probe, services_.detection, cacheFolder, std::move(wanted), goOn);
    const std::size_t total = clips.size();
    for (std::size_t i = 0; i < total; ++i) {
        if (stop->stopRequested()) break;
        const VideoItem& clip = clips[i];
        // The position among the new clips, so the screen never reads more than it has.
        setProgress(ImportProgress{int(i) + 1, int(total), "Reading metadata: " + clip.fileName, 0, 0});
        QCoro::Task<ClipReadings::Reading> due = readings.next();
        ClipReadings::Reading read = co_await std::move(due);
        if (!work.bound()) break;
        // Not an undo step of its own: undoing the import's commit takes these facts with it, and a large
        // import cannot push the commit out of the history.
        const bool unreadable = services_.probe && unreadable_media::isUnreadable(read.facts);
        work.owner.store()->apply(clip_edits::recordMediaFacts(std::move(read.facts), read.guess.first, read.guess.second));
        if (unreadable) {
            unreadableFiles_.push_back(clip.fileName);
            emit unreadableFilesChanged();
        }
    }
    co_await readings.finish();
}

void ImportRun::enqueueAutoTranscriptions(Work& work, const std::vector<VideoItem>& clips) {
    const std::shared_ptr<TranscriptionQueue> queue = transcription_.lock();
    if (!queue || !work.bound()) return;
    for (const VideoItem& made : clips) {
        if (!work.bound()) return;
        const VideoItem* clip = work.owner.store()->project()->videos.find(made.id);
        if (!clip || clip->hasSpeech != true || clip->autoTranscribeOnImport != true) continue;
        std::error_code ec;
        if (!fs::exists(fs::path(clip->sourcePath), ec)) continue;
        const TranscriptionModelTier tier =
            services_.transcriptionTier ? services_.transcriptionTier() : TranscriptionModelTier::fast;
        queue->enqueue(*clip, tier, *work.owner.store(), true);
    }
}

}  // namespace dorvik
