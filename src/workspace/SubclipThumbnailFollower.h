#pragma once
// Keeps each subclip's thumbnail at its in point. When a subclip of the open project moves its in point (a trim
// applied in Review or in the transcript, an undo or redo that brings another range back), its plain thumbnail
// is written again from the source, and then the clip's graded and rotated variants are made again from the
// plain files: every picture of the subclip, and what a hand-off carries of it, shows its range as it now is.
// Writes of one subclip follow one another, the latest in point last. A new subclip's first thumbnail is not
// made here (SubclipThumbnails, by whoever adds it). GUI thread only.
#include "model/Project.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace dorvik {

class ProjectStore;

class SubclipThumbnailFollower : public QObject {
    Q_OBJECT

public:
    // Writes the subclip's plain thumbnail anew from `source` at `seconds`, replacing the one there; true when
    // one was written.
    using Write = std::function<QCoro::Task<bool>(Subclip subclip, std::filesystem::path source,
                                                  std::filesystem::path cacheFolder, double seconds)>;
    // Makes the clip's graded and rotated thumbnail variants again from its plain files.
    using RenderVariants = std::function<void(const VideoItem& clip, const std::filesystem::path& cacheFolder)>;

    // Follows the project open in `store` from now on. Without `write`, SubclipThumbnails writes on the pool.
    explicit SubclipThumbnailFollower(ProjectStore& store, Write write = {}, RenderVariants variants = {},
                                      QObject* parent = nullptr);
    ~SubclipThumbnailFollower() override;

    // Writes under way or waiting.
    std::size_t pendingWrites() const { return writes_.size(); }

signals:
    // A subclip's plain thumbnail of the clip was written anew (its variants follow through their own renders).
    void thumbnailWritten(const QString& clipId);
    // Every write asked for so far has ended.
    void idle();

private:
    struct Job {
        std::string clipId;
        Subclip subclip;
        std::filesystem::path source;
        std::filesystem::path cacheFolder;
    };

    void follow();
    void start(Job job);
    QCoro::Task<> run(Job job);
    void finish(const Job& job, bool written);

    ProjectStore& store_;
    Write write_;
    RenderVariants variants_;
    // The project as last seen: an in point is compared with what it was there.
    std::optional<Project> seen_;
    // By subclip id: a write under way, with the job to start once it ends when the in point moved meanwhile.
    std::map<std::string, std::optional<Job>> writes_;
};

}  // namespace dorvik
