#pragma once
// Draws the reframe sidebar's rows: a clip row with its thumbnail, file name and duration, a subclip row with
// its name and range, each highlighted as open or multi-selected, and the divider after a clip's last row.
// A row's height follows only its kind, so the list lays out without touching a thumbnail; images come from
// the cache and are requested only for the rows drawn. A press reports the row and its modifier.
#include "reframe_ui/ReframeViewModel.h"

#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>

namespace dorvik {

class ReframeSidebarListModel;
class TextScaler;
class ThumbnailCache;

class ReframeSidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kClipRowHeight = 12 + 44;    // insets 6 + 6 around a 56 × 44 fitted thumbnail
    static constexpr int kSubclipRowHeight = 8 + 32;  // insets 4 + 4 around two lines

    ReframeSidebarDelegate(const ReframeSidebarListModel& rows, ThumbnailCache& thumbnails, TextScaler* scaler,
                           QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The width rows are laid out for (the list's viewport).
    void setRowWidth(int width) { width_ = std::max(width, 1); }
    int rowWidth() const { return width_; }

    std::function<void(const ReframeSelectionItem&, ReframeTapModifier)> onClick;

private:
    const ReframeSidebarListModel& rows_;
    ThumbnailCache& thumbnails_;
    TextScaler* scaler_;
    int width_ = 200;
};

}  // namespace dorvik
