#pragma once
// The review workspace's clip list: the rows of the list mode in force (plain list, Selected filter or
// subclips view) in one scrolling item view, or, when no row passes the filters, the empty state with its
// "Clear filters" button. Rows come from the window's list model; drawing and clicks are ClipListDelegate's.
#include <QWidget>

#include <memory>
#include <utility>

class QListView;
class QPushButton;
class QStackedLayout;

namespace dorvik {

class ClipListDelegate;
class DebounceClock;
class MixedSidebarListModel;
class ProjectLoadedView;
class SidebarSubclipRowDelegate;
class SubclipEntryProxyModel;
class TextScaler;
class ThumbnailCache;

class ClipListView : public QWidget {
    Q_OBJECT
public:
    ClipListView(ProjectLoadedView& view, ThumbnailCache& clipThumbnails, ThumbnailCache& subclipThumbnails,
                 std::shared_ptr<DebounceClock> clock, TextScaler* scaler, QWidget* parent = nullptr);
    ~ClipListView() override;

    QListView* list() const { return list_; }
    MixedSidebarListModel& rows() const { return *rows_; }
    ClipListDelegate& delegate() const { return *delegate_; }
    // The empty state (`noMatchingClipsState`) is shown in place of the rows.
    bool showsNoMatchingClipsState() const;
    QPushButton* clearFiltersButton() const { return clearFilters_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void relayout();
    // subclipsView and selectedOnly: the list mode rows were last laid out for.
    std::pair<bool, bool> listMode() const;

    ProjectLoadedView& view_;
    MixedSidebarListModel* rows_;
    SubclipEntryProxyModel* entries_;
    SidebarSubclipRowDelegate* subclipRows_;
    ClipListDelegate* delegate_;
    QListView* list_;
    QWidget* empty_;
    QPushButton* clearFilters_;
    QStackedLayout* stack_;
    bool rowsReplaced_ = true;
    std::pair<bool, bool> laidOutMode_;
};

}  // namespace dorvik
