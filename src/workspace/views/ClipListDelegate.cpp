/*
 * Sizes and paints the rows of the mixed clip list and answers their clicks and tooltips. Each of
 * these entry points first checks the index against the row model, then passes a subclip row to
 * the subclip delegate or treats a clip row itself, painting from a Display built afresh from the
 * window's state. Row heights are measured once per presentation and width and kept until the text
 * scale changes. Sizing and painting ask the same dividerOpacity, so the pixel reserved for a
 * divider is the one it is drawn in.
 */
#include "workspace/views/ClipListDelegate.h"

#include "kit/views/Style.h"
#include "review/ThumbnailCache.h"
#include "review_ui/views/SidebarSubclipRowDelegate.h"
#include "store/ProjectStore.h"
#include "workspace/MixedSidebarListModel.h"
#include "workspace/ProjectLoadedView.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolTip>

#include <cmath>

namespace dorvik {

namespace row = sidebar_subclip_row;

namespace {

// What a subclip row needs at most: a label, the file name line and every mark.
row::Entry tallestEntry(bool flat) {
    // The texts are samples, since only the height they take up matters.
    row::Entry e;
    e.style = flat ? row::Style::flat : row::Style::inlineUnderParent;
    e.title = "Subclip";
    e.parentFileName = "clip.mov";
    e.range = "00:00:00 – 00:00:01";
    e.stars = "★★★★★";
    e.favorite = e.speech = e.exportMark = true;
    return e;
}

}  // namespace

ClipListDelegate::ClipListDelegate(ProjectLoadedView& view, const MixedSidebarListModel& rows,
                                   ThumbnailCache& clipThumbnails, SidebarSubclipRowDelegate& subclipRows,
                                   TextScaler* scaler, QObject* parent)
    : QStyledItemDelegate(parent),
      view_(view),
      rows_(rows),
      thumbnails_(clipThumbnails),
      subclipRows_(subclipRows),
      scaler_(scaler),
      painter_(scaler) {
    // The height caches are keyed by presentation and width, not by text scale, so a new scale has
    // to empty them or rows would keep their old heights.
    connect(scaler_, &TextScaler::scaleChanged, this, [this] {
        subclipHeights_.clear();
        clipHeights_.clear();
    });
}

// A viewport without any width yet counts as 1. The cached heights can stay, because the width is
// part of their key.
void ClipListDelegate::setRowWidth(int width) { width_ = std::max(width, 1); }

double ClipListDelegate::dividerOpacity(int r) const {
    const ReviewState& state = view_.reviewState();
    if (state.subclipsView() || state.selectedOnly()) return 0.3;
    // With a clip at row 4 and its subclips at rows 5 and 6, rows 4 and 5 get 0 because a subclip
    // follows, and row 6 gets 0.4. The last row of the list closes its group too, and testing for
    // it first keeps rowAt from being asked past the end.
    const bool lastOfGroup = r + 1 >= rows_.rowCount() || !rows_.rowAt(r + 1).isSubclip();
    return lastOfGroup ? 0.4 : 0;
}

// The row must exist, as nothing is checked here; paint and helpEvent test the index before they
// call.
clip_row::Display ClipListDelegate::display(int r) const {
    const MixedSidebarRow& listRow = rows_.rowAt(r);
    clip_row::RowState state;
    state.selectedVideoId = view_.reviewState().selectedVideoId();
    state.subclipActive = view_.selection().activeSubclipId().has_value();
    state.inMultiSelection = view_.multiSelectOutline(listRow.video->id).has_value();
    state.large = view_.reviewState().useLargeThumbnails();
    // What the rows know of files comes from the cache's memory: painting asks no drive.
    return clip_row::makeDisplay(view_.store().project(), *listRow.video, state, thumbnails_.lookup());
}

int ClipListDelegate::subclipRowHeight(bool flat) const {
    const auto key = std::make_pair(flat, width_);
    if (const auto it = subclipHeights_.find(key); it != subclipHeights_.end()) return it->second;
    // The subclip delegate measures from the entry a row carries; this measures its tallest form once.
    QStandardItemModel probe;
    // The subclip delegate reads its entry through a model index, so a one-row model is made to
    // carry it. The model owns the item once it is appended and frees it when the function
    // returns.
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(tallestEntry(flat)), SidebarSubclipRowDelegate::EntryRole);
    probe.appendRow(item);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width_, 0);
    const int height = subclipRows_.sizeHint(option, item->index()).height();
    subclipHeights_[key] = height;
    return height;
}

// Measuring a clip row builds its fonts; a layout asks once per row, so each presentation is measured once.
int ClipListDelegate::clipRowHeight(bool large) const {
    const auto key = std::make_pair(large, width_);
    if (const auto it = clipHeights_.find(key); it != clipHeights_.end()) return it->second;
    // Rounded up so that a fractional height does not lose its last pixels: 40.2 becomes 41.
    const int height = int(std::ceil(painter_.height(width_, large)));
    clipHeights_[key] = height;
    return height;
}

QSize ClipListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The index comes from the view's model while the rows are read from rows_, so a row number
    // that rows_ does not have gets no height instead of a lookup out of range.
    if (!index.isValid() || index.row() >= rows_.rowCount()) return {width_, 0};
    const bool divider = dividerOpacity(index.row()) > 0;
    const int height = rows_.rowAt(index.row()).isSubclip()
                           ? subclipRowHeight(view_.reviewState().subclipsView() || view_.reviewState().selectedOnly())
                           : clipRowHeight(view_.reviewState().useLargeThumbnails());
    return {width_, height + (divider ? 1 : 0)};
}

void ClipListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_.rowCount()) return;
    const double divider = dividerOpacity(index.row());
    QStyleOptionViewItem body = option;
    if (divider > 0) body.rect.setBottom(body.rect.bottom() - 1);
    if (rows_.rowAt(index.row()).isSubclip()) {
        subclipRows_.paint(painter, body, index);
    } else {
        const clip_row::Display shown = display(index.row());
        QImage image;
        if (shown.thumbnail) {
            // On a miss the row is painted with a null image and the load is requested.
            // ClipListView repaints the viewport when the cache reports an image ready, and that
            // paint finds it here.
            image = thumbnails_.cached(*shown.thumbnail);
            if (image.isNull()) thumbnails_.request(*shown.thumbnail);
        }
        painter_.paint(*painter, QRectF(body.rect), shown, image);
    }
    if (divider > 0) {
        QColor line = view_style::secondaryText();
        // The row's opacity scales a base of 0.35: 0.4 at the end of a group gives an alpha of
        // 0.14, and 0.3 gives 0.105.
        line.setAlphaF(static_cast<float>(0.35 * divider));
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), line);
    }
}

bool ClipListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (!index.isValid() || index.row() >= rows_.rowCount()) return false;
    const MixedSidebarRow listRow = rows_.rowAt(index.row());  // a copy: the click may rebuild the rows
    if (listRow.isSubclip()) return subclipRows_.editorEvent(event, model, option, index);
    // Clip rows act on the release alone; returning false for other events leaves them unhandled
    // for the view.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A press that is dragged off the row and released elsewhere does not count as a click.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
    RowClickModifiers modifiers;
    modifiers.shift = mouse->modifiers().testFlag(Qt::ShiftModifier);
    // Qt reports the Command key as ControlModifier on macOS, so this one test covers both
    // platforms' keys.
    modifiers.command = mouse->modifiers().testFlag(Qt::ControlModifier);
    view_.handleClipRowTap(*listRow.video, modifiers);
    return true;
}

bool ClipListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (!index.isValid() || index.row() >= rows_.rowCount()) return false;
    if (rows_.rowAt(index.row()).isSubclip()) return subclipRows_.helpEvent(event, view, option, index);
    const clip_row::Display shown = display(index.row());
    const ClipRowPainter::Geometry g = painter_.geometry(QRectF(option.rect), shown);
    using Kind = clip_row::Badge::Kind;
    // The first badge under the pointer wins. badgeRect may return nothing, so its result is
    // tested before the position is compared.
    for (const auto& [kind, tip] : {std::pair{Kind::unreadable, clip_row::kUnreadableBadgeToolTip},
                                    std::pair{Kind::speech, clip_row::kSpeechBadgeToolTip}}) {
        if (const auto badge = painter_.badgeRect(g, shown, kind); badge && badge->contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QString::fromUtf8(tip), view);
            return true;
        }
    }
    // Takes down the tip of a badge the pointer has since left.
    QToolTip::hideText();
    return false;
}

}  // namespace dorvik
