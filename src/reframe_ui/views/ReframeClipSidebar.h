#pragma once
// The clip list beside the reframe workspace: the header with the count, the All / Selects filter, and the
// clip rows each followed by their subclip rows, highlighted as open or multi-selected. The rows are a model
// over the store's project drawn by ReframeSidebarDelegate as they scroll into view; a click reports the row
// and its modifier (reframe_sidebar) to the owner.
#include "reframe_ui/ReframeSidebarModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;

namespace dorvik {

class ProjectStore;
class ReframeSidebarDelegate;
class ReframeSidebarListModel;
class TextScaler;
class ThumbnailCache;

class ReframeClipSidebar : public QWidget {
    Q_OBJECT
public:
    ReframeClipSidebar(ProjectStore& store, ThumbnailCache& thumbnails, TextScaler* scaler, QWidget* parent = nullptr);

    // The open row and the multi-selection; only rows whose highlight changes are redrawn.
    void setMarks(const std::optional<std::string>& selectedVideoId, const std::optional<std::string>& activeSubclipId,
                  const std::set<ReframeSelectionItem>& multiSelection);
    reframe_sidebar::Filter filter() const;
    void setFilter(reframe_sidebar::Filter filter);
    ReframeSidebarListModel& model() const { return *model_; }
    // The rows listed now, top to bottom.
    const std::vector<reframe_sidebar::Row>& rows() const;
    // The row's rectangle in the coordinates of list().
    QRect rowRect(std::size_t index) const;
    // The widget the rows are drawn on and clicked in.
    QWidget* list() const;
    QListView* listView() const { return list_; }

    std::function<void(const ReframeSelectionItem&, ReframeTapModifier)> onClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshHeader();

    ReframeSidebarListModel* model_;
    ReframeSidebarDelegate* delegate_;
    QLabel* count_;
    QPushButton* all_;
    QPushButton* selects_;
    QStackedLayout* stack_;
    QListView* list_;
    QLabel* empty_;
};

}  // namespace dorvik
