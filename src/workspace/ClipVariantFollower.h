#pragma once
// Keeps a clip's turned and graded thumbnails, the pictures the lists show for it, at its present rotation and
// grade. Whichever screen changes them, and an undo or redo that brings others back, the variants are asked for
// again: the turned ones when the rotation changed or a turned clip's grade did (they hold the grade they were made
// with), the graded ones when the grade changed. A project opened with turned clips whose turned picture is not
// there (a received hand-off package), or with pictures made from another rotation or grade, has them made. GUI
// thread only.
#include "model/Project.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvik {

class ProjectStore;

class ClipVariantFollower : public QObject {
    Q_OBJECT

public:
    // Which variants of `clip` to make again (or remove, for no rotation or a neutral grade) from its plain files.
    struct Request {
        bool turned = false;
        bool graded = false;
    };
    using Render =
        std::function<void(const VideoItem& clip, const std::filesystem::path& cacheFolder, Request request)>;
    // Which pictures of `clips` an open makes again, by clip id; run on the pool.
    using Stale = std::function<std::vector<std::pair<std::string, Request>>(std::filesystem::path cacheFolder,
                                                                             std::vector<VideoItem> clips)>;

    // Follows the project open in `store` from now on, and the ones opened later.
    ClipVariantFollower(ProjectStore& store, Render render, Stale stale = stalePictures, QObject* parent = nullptr);
    ~ClipVariantFollower() override;

    // Looks in the cache folder at each clip's turned and graded thumbnails: a turned clip's turned one that is not
    // there, and one that records being made from another rotation or grade than the clip's now (a render dropped
    // as the project closed), are stale. One that records nothing is left as it is.
    static std::vector<std::pair<std::string, Request>> stalePictures(std::filesystem::path cacheFolder,
                                                                      std::vector<VideoItem> clips);

signals:
    // The look for missing turned pictures of a project just opened has ended (its renders are asked for).
    void openedChecked();

private:
    void follow();
    QCoro::Task<> makeStale(std::string projectId, std::filesystem::path projectFile, std::vector<VideoItem> clips);

    ProjectStore& store_;
    Render render_;
    Stale stale_;
    // The project as last seen: a clip's rotation and grade are compared with what they were there.
    std::optional<Project> seen_;
};

}  // namespace dorvik
