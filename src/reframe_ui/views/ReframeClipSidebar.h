#pragma once
// The clip list beside the reframe workspace: the header with the count, the All / Selects filter, and the
// clip rows each followed by their subclip rows, highlighted as open or multi-selected. Rows are painted as
// they scroll into view; a click reports the row and its modifier (reframe_sidebar) to the owner.
#include "reframe_ui/ReframeSidebarModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace dorvik {

class TextScaler;
class ThumbnailCache;

class ReframeClipSidebar : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::vector<VideoItem> videos;
        std::optional<std::string> selectedVideoId;
        std::optional<std::string> activeSubclipId;
        std::set<ReframeSelectionItem> multiSelection;
        std::function<std::optional<std::filesystem::path>(const VideoItem&)> thumbnailPath;
    };

    ReframeClipSidebar(ThumbnailCache& thumbnails, TextScaler* scaler, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    reframe_sidebar::Filter filter() const { return filter_; }
    void setFilter(reframe_sidebar::Filter filter);
    // The rows listed now, top to bottom.
    const std::vector<reframe_sidebar::Row>& rows() const { return rows_; }
    // The row's rectangle in the list's own coordinates.
    QRect rowRect(std::size_t index) const;
    QWidget* list() const;

    std::function<void(const ReframeSelectionItem&, ReframeTapModifier)> onClick;

private:
    class Rows;
    void rebuild();

    ThumbnailCache& thumbnails_;
    TextScaler* scaler_;
    Inputs inputs_;
    reframe_sidebar::Filter filter_ = reframe_sidebar::Filter::all;
    std::vector<const VideoItem*> visible_;
    std::vector<reframe_sidebar::Row> rows_;
    QLabel* count_;
    QPushButton* all_;
    QPushButton* selects_;
    QScrollArea* scroll_;
    Rows* list_;
};

}  // namespace dorvik
