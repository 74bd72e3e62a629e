/*
 * Keeps the rotated and graded thumbnails in step with the project. Each projectChanged leads to
 * follow, which compares the clips with the copy in seen_ and asks render_ for those whose
 * rotation or grade changed. A project seen for the first time has nothing to compare with, so
 * makeStale has its cached files checked in the background, then requests the outdated ones and
 * emits openedChecked.
 */
#include "workspace/ClipVariantFollower.h"

#include "model/ProjectCache.h"
#include "model/TranscriptSidecar.h"
#include "platform/Background.h"
#include "platform/base/FileIdentity.h"
#include "review/ColorThumbnails.h"
#include "store/ProjectStore.h"

#include <QPointer>

#include <utility>

namespace dorvik {
namespace {

// A stored rotation of 0 counts as not turned, the same as none.
bool isTurned(const VideoItem& clip) { return clip.manualRotationDegrees && *clip.manualRotationDegrees != 0; }

}  // namespace

ClipVariantFollower::ClipVariantFollower(ProjectStore& store, Render render, Stale stale, QObject* parent)
    : QObject(parent), store_(store), render_(std::move(render)), stale_(std::move(stale)) {
    connect(&store_, &ProjectStore::projectChanged, this, &ClipVariantFollower::follow);
    // Picks up a project that was open before the signal was connected.
    follow();
}

ClipVariantFollower::~ClipVariantFollower() = default;

// Uses only its arguments and the files, no member of the follower, so it can run in the
// background.
std::vector<std::pair<std::string, ClipVariantFollower::Request>> ClipVariantFollower::stalePictures(
    std::filesystem::path cacheFolder, std::vector<VideoItem> clips) {
    std::vector<std::pair<std::string, Request>> stale;
    // Stale when it records being made from something else; missing only counts where asked.
    const auto isStale = [&cacheFolder](project_cache::Variant variant, const std::string& id, const std::string& made,
                                        bool missingIsStale) {
        const std::filesystem::path file = cacheFolder / project_cache::thumbnail(id, variant);
        if (!FileIdentity::ofPath(file)) return missingIsStale;
        // A file without a record is left alone, since nothing shows that it was made from other
        // values.
        const std::optional<std::string> recorded = ColorThumbnails::recordedMadeFrom(file);
        return recorded && *recorded != made;
    };
    for (const VideoItem& clip : clips) {
        std::optional<int> degrees;
        if (clip.manualRotationDegrees) degrees = static_cast<int>(*clip.manualRotationDegrees);
        Request request;
        // The rotated picture depends on rotation and grade together, so a clip still at 90
        // degrees is stale once its grade differs from the recorded one. The graded picture below
        // is compared without the rotation.
        if (isTurned(clip))
            request.turned = isStale(project_cache::Variant::rotated, clip.id,
                                     ColorThumbnails::madeFrom(degrees, clip.colorAdjustment), true);
        if (!ColorThumbnails::isNeutral(clip.colorAdjustment))
            request.graded = isStale(project_cache::Variant::color, clip.id,
                                     ColorThumbnails::madeFrom(std::nullopt, clip.colorAdjustment), false);
        if (request.turned || request.graded) stale.emplace_back(clip.id, request);
    }
    return stale;
}

void ClipVariantFollower::follow() {
    const Project* project = store_.project();
    if (!project) {
        // Forgetting the copy makes the next project count as newly opened, even if it is the same
        // one, so its files are checked again.
        seen_.reset();
        return;
    }
    // Another project (or the first one seen): its turned and graded clips get the pictures they lack or that were
    // made from another rotation or grade; nothing has changed yet.
    if (!seen_ || seen_->id != project->id || seen_->filePath != project->filePath) {
        // Stored before the background check starts, so edits made meanwhile are already compared
        // with this state.
        seen_ = *project;
        std::vector<VideoItem> varied;
        for (const VideoItem& clip : project->videos)
            if (isTurned(clip) || !ColorThumbnails::isNeutral(clip.colorAdjustment)) varied.push_back(clip);
        // Started even with no varied clips, because openedChecked is emitted at its end.
        background::detach(makeStale(project->id, project->filePath, std::move(varied)), "workspace");
        return;
    }
    const std::filesystem::path cache = transcript_sidecar::cacheFolder(project->filePath);
    for (const VideoItem& clip : project->videos) {
        const VideoItem* before = seen_->videos.find(clip.id);
        // Clips an edit did not touch are shared with the copy seen before; a new clip's pictures are its import's.
        if (!before || before == &clip) continue;
        const bool turnChanged = before->manualRotationDegrees != clip.manualRotationDegrees;
        const bool gradeChanged = before->colorAdjustment != clip.colorAdjustment;
        Request request;
        // Turning from 90 back to 0 still requests the turned picture, as the rotation changed. A
        // new grade on a clip at 90 requests both pictures; on an unturned clip, only the graded
        // one.
        request.turned = turnChanged || (gradeChanged && isTurned(clip));
        request.graded = gradeChanged;
        if (request.turned || request.graded) render_(clip, cache, request);
    }
    // Replaced only after the loop, because `before` points into the old copy.
    seen_ = *project;
}

// The parameters are taken by value because the coroutine can outlast the caller's variables
// across its wait.
QCoro::Task<> ClipVariantFollower::makeStale(std::string projectId, std::filesystem::path projectFile,
                                             std::vector<VideoItem> clips) {
    const QPointer<ClipVariantFollower> self(this);
    std::vector<std::pair<std::string, Request>> stale;
    if (!clips.empty()) {
        // Holds its own copies of the check, folder and clips, so the background work needs
        // nothing from the follower, which may be destroyed meanwhile.
        auto look = [stalePictures = stale_, cache = transcript_sidecar::cacheFolder(projectFile),
                     clips = std::move(clips)] { return stalePictures(cache, clips); };
        stale = co_await background::run(std::move(look));
    }
    // Must come before any member is used after the wait.
    if (!self) co_return;
    const Project* project = store_.project();
    // Results for a project that has since been closed or replaced are dropped.
    if (project && project->id == projectId && project->filePath == projectFile) {
        const std::filesystem::path cache = transcript_sidecar::cacheFolder(projectFile);
        // Asked for as the clip is now; an edit since has asked for its own pictures.
        for (const auto& [id, request] : stale)
            if (const VideoItem* clip = project->videos.find(id); clip && (isTurned(*clip) || request.graded))
                render_(*clip, cache, request);
    }
    // Emitted also when nothing was stale or the project has changed, but not once the follower is
    // gone.
    emit openedChecked();
}

}  // namespace dorvik
