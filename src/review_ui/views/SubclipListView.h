#pragma once
// The "Subclips" section of one clip: a header with the count, one SubclipRow per subclip in creation order
// (or a hint when there is none) and a line of keyboard help. The caller passes the clip again whenever the
// store publishes a new project; rows keep their label drafts across that by subclip id.
#include "model/VideoItem.h"
#include "platform/base/FileIdentity.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace dorvik {

class DebounceClock;
class ProjectStore;
class SubclipRow;
class TextScaler;

class SubclipListView : public QWidget {
    Q_OBJECT
public:
    SubclipListView(ProjectStore& store, std::shared_ptr<DebounceClock> clock, TextScaler* scaler,
                    QWidget* parent = nullptr);

    void setVideo(const VideoItem& video);
    void setActiveSubclipId(std::optional<std::string> id);
    // The rows in the order shown.
    std::vector<SubclipRow*> rows() const;
    // Each row looks for its thumbnail again (one may have been written anew at the same path).
    void refreshThumbnails();
    // What the rows ask about their thumbnail files (the file system unless set).
    void setFileLookup(FileLookup lookup);

signals:
    void subclipSelected(const dorvik::Subclip& subclip);

private:
    void rebuild();

    ProjectStore& store_;
    std::shared_ptr<DebounceClock> clock_;
    TextScaler* scaler_;
    VideoItem video_;
    std::optional<std::string> activeSubclipId_;
    QLabel* count_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    QLabel* hint_;
    std::vector<SubclipRow*> rows_;
    FileLookup files_ = FileIdentity::ofPath;
};

}  // namespace dorvik
