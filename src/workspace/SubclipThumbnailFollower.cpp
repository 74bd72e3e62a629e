#include "workspace/SubclipThumbnailFollower.h"

#include "model/TranscriptSidecar.h"
#include "platform/Background.h"
#include "store/ClipFileResolver.h"
#include "store/ProjectStore.h"
#include "workspace/SubclipThumbnails.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace dorvik {
namespace {

// The time of the source a subclip's thumbnail shows (SubclipThumbnails takes the frame at 0 for an in point below
// it).
double shownAt(const Subclip& subclip) {
    return std::isfinite(subclip.inSeconds) ? std::max(subclip.inSeconds, 0.0) : 0.0;
}

const Subclip* subclipWithId(const VideoItem& clip, const std::string& id) {
    const auto found =
        std::find_if(clip.subclips.begin(), clip.subclips.end(), [&](const Subclip& s) { return s.id == id; });
    return found == clip.subclips.end() ? nullptr : &*found;
}

QCoro::Task<bool> writeOnPool(Subclip subclip, std::filesystem::path source, std::filesystem::path cacheFolder,
                              double seconds) {
    QCoro::Task<std::optional<std::filesystem::path>> writing = SubclipThumbnails::generateSubclipThumbnail(
        std::move(subclip), std::move(source), std::move(cacheFolder), seconds, SubclipThumbnails::Existing::replace);
    const std::optional<std::filesystem::path> written = co_await std::move(writing);
    co_return written.has_value();
}

}  // namespace

SubclipThumbnailFollower::SubclipThumbnailFollower(ProjectStore& store, Write write, RenderVariants variants,
                                                   QObject* parent)
    : QObject(parent),
      store_(store),
      write_(write ? std::move(write) : Write(&writeOnPool)),
      variants_(std::move(variants)) {
    if (const Project* project = store_.project()) seen_ = *project;
    connect(&store_, &ProjectStore::projectChanged, this, &SubclipThumbnailFollower::follow);
}

SubclipThumbnailFollower::~SubclipThumbnailFollower() = default;

void SubclipThumbnailFollower::follow() {
    const Project* project = store_.project();
    if (!project) {
        seen_.reset();
        return;
    }
    // Another project (or the first one seen): nothing of it has moved yet.
    if (!seen_ || seen_->id != project->id || seen_->filePath != project->filePath) {
        seen_ = *project;
        return;
    }
    const std::filesystem::path cache = transcript_sidecar::cacheFolder(project->filePath);
    const ClipFileResolver files(store_);
    for (const VideoItem& clip : project->videos) {
        const VideoItem* before = seen_->videos.find(clip.id);
        // Clips an edit did not touch are shared with the copy seen before.
        if (!before || before == &clip) continue;
        // A clip whose file is not its own shows no picture of that file, and a hand-off carries none.
        const ClipFiles source = files.resolve(clip);
        if (!source.usable()) continue;
        for (const Subclip& subclip : clip.subclips) {
            const Subclip* was = subclipWithId(*before, subclip.id);
            if (was && shownAt(*was) != shownAt(subclip)) start(Job{clip.id, subclip, source.media, cache});
        }
    }
    seen_ = *project;
}

void SubclipThumbnailFollower::start(Job job) {
    const auto running = writes_.find(job.subclip.id);
    if (running != writes_.end()) {
        running->second = std::move(job);  // written once the one under way has ended
        return;
    }
    writes_.emplace(job.subclip.id, std::nullopt);
    background::detach(run(std::move(job)), "workspace");
}

QCoro::Task<> SubclipThumbnailFollower::run(Job job) {
    const QPointer<SubclipThumbnailFollower> self(this);
    bool written = false;
    try {
        QCoro::Task<bool> writing = write_(job.subclip, job.source, job.cacheFolder, shownAt(job.subclip));
        written = co_await std::move(writing);
    } catch (const std::exception&) {
        // The thumbnail stays as it was; a later move of the in point tries again.
    }
    if (self) finish(job, written);
}

void SubclipThumbnailFollower::finish(const Job& job, bool written) {
    if (written) {
        const Project* project = store_.project();
        const VideoItem* clip = project ? project->videos.find(job.clipId) : nullptr;
        if (variants_ && clip) variants_(*clip, job.cacheFolder);
        emit thumbnailWritten(QString::fromStdString(job.clipId));
    }
    const auto running = writes_.find(job.subclip.id);
    if (running == writes_.end()) return;
    if (running->second) {
        Job next = std::move(*running->second);
        running->second.reset();
        background::detach(run(std::move(next)), "workspace");
        return;
    }
    writes_.erase(running);
    if (writes_.empty()) emit idle();
}

}  // namespace dorvik
