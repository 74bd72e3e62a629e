#include "workspace/ClipVariantFollower.h"

#include "model/ProjectCache.h"
#include "model/TranscriptSidecar.h"
#include "platform/Background.h"
#include "platform/base/FileIdentity.h"
#include "store/ProjectStore.h"

#include <QPointer>

#include <utility>

namespace dorvik {
namespace {

bool isTurned(const VideoItem& clip) { return clip.manualRotationDegrees && *clip.manualRotationDegrees != 0; }

}  // namespace

ClipVariantFollower::ClipVariantFollower(ProjectStore& store, Render render, MissingTurned missing, QObject* parent)
    : QObject(parent), store_(store), render_(std::move(render)), missing_(std::move(missing)) {
    connect(&store_, &ProjectStore::projectChanged, this, &ClipVariantFollower::follow);
    follow();
}

ClipVariantFollower::~ClipVariantFollower() = default;

std::vector<std::string> ClipVariantFollower::missingTurned(std::filesystem::path cacheFolder,
                                                            std::vector<std::string> clipIds) {
    std::vector<std::string> missing;
    for (std::string& id : clipIds)
        if (!FileIdentity::ofPath(cacheFolder / project_cache::thumbnail(id, project_cache::Variant::rotated)))
            missing.push_back(std::move(id));
    return missing;
}

void ClipVariantFollower::follow() {
    const Project* project = store_.project();
    if (!project) {
        seen_.reset();
        return;
    }
    // Another project (or the first one seen): its turned clips get the pictures they lack, nothing has changed yet.
    if (!seen_ || seen_->id != project->id || seen_->filePath != project->filePath) {
        seen_ = *project;
        std::vector<std::string> turned;
        for (const VideoItem& clip : project->videos)
            if (isTurned(clip)) turned.push_back(clip.id);
        background::detach(makeMissing(project->id, project->filePath, std::move(turned)), "workspace");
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
        request.turned = turnChanged || (gradeChanged && isTurned(clip));
        request.graded = gradeChanged;
        if (request.turned || request.graded) render_(clip, cache, request);
    }
    seen_ = *project;
}

QCoro::Task<> ClipVariantFollower::makeMissing(std::string projectId, std::filesystem::path projectFile,
                                               std::vector<std::string> ids) {
    const QPointer<ClipVariantFollower> self(this);
    std::vector<std::string> missing;
    if (!ids.empty()) {
        auto look = [missing = missing_, cache = transcript_sidecar::cacheFolder(projectFile), ids = std::move(ids)] {
            return missing(cache, ids);
        };
        missing = co_await background::run(std::move(look));
    }
    if (!self) co_return;
    const Project* project = store_.project();
    if (project && project->id == projectId && project->filePath == projectFile) {
        const std::filesystem::path cache = transcript_sidecar::cacheFolder(projectFile);
        for (const std::string& id : missing)
            if (const VideoItem* clip = project->videos.find(id); clip && isTurned(*clip))
                render_(*clip, cache, Request{true, false});
    }
    emit openedChecked();
}

}  // namespace dorvik
