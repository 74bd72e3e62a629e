#pragma once
// Draws every row of the workspace's clip list: clip rows itself (compact or card), subclip rows through
// the review sidebar's subclip delegate, and the dividers between groups. Clicks go to the window's
// selection rules. Row heights depend only on the row's kind, the list's width and the text scale, so a
// list of tens of thousands of rows lays out without touching a thumbnail; images come from the cache and
// are requested while rows are drawn.
#include "workspace/views/ClipRowPainter.h"

#include <QStyledItemDelegate>

#include <map>

namespace dorvik {

class MixedSidebarListModel;
class ProjectLoadedView;
class SidebarSubclipRowDelegate;
class ThumbnailCache;

class ClipListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ClipListDelegate(ProjectLoadedView& view, const MixedSidebarListModel& rows, ThumbnailCache& clipThumbnails,
                     SidebarSubclipRowDelegate& subclipRows, TextScaler* scaler, QObject* parent = nullptr);

    // The width rows are laid out for (the list's viewport).
    void setRowWidth(int width);
    int rowWidth() const { return width_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The divider under a row, by its opacity; 0 for none. The plain list closes each clip's group with
    // one; the Selected list and the subclips view put one under every row.
    double dividerOpacity(int row) const;
    clip_row::Display display(int row) const;

private:
    int subclipRowHeight(bool flat) const;
    int clipRowHeight(bool large) const;

    ProjectLoadedView& view_;
    const MixedSidebarListModel& rows_;
    ThumbnailCache& thumbnails_;
    SidebarSubclipRowDelegate& subclipRows_;
    TextScaler* scaler_;
    ClipRowPainter painter_;
    int width_ = 280;
    mutable std::map<std::pair<bool, int>, int> subclipHeights_;  // by (flat, width)
    mutable std::map<std::pair<bool, int>, int> clipHeights_;     // by (large, width)
};

}  // namespace dorvik
