/*
 * Measures and paints the sidebar's rows from the list model, taking only the row number from the
 * model index. Measuring and painting both branch on whether the row carries a subclip, so heights
 * and drawing offsets have to change together. While a clip row is painted, its picture is looked
 * up in the thumbnail cache; a miss is drawn with a null image and requested. Presses leave
 * through onClick, and no selection is changed here.
 */
#include "reframe_ui/views/ReframeSidebarDelegate.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "model/ClipThumbnailFile.h"
#include "reframe_ui/ReframeSidebarListModel.h"
#include "review/ThumbnailCache.h"
#include "review_ui/views/VideoThumbnail.h"

#include <QMouseEvent>
#include <QPainter>

namespace dorvik {

namespace rs = reframe_sidebar;

ReframeSidebarDelegate::ReframeSidebarDelegate(const ReframeSidebarListModel& rows, ThumbnailCache& thumbnails,
                                               TextScaler* scaler, QObject* parent)
    : QStyledItemDelegate(parent), rows_(rows), thumbnails_(thumbnails), scaler_(scaler) {}

QSize ReframeSidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The last row of a clip's group is one pixel taller to hold the divider: a clip without
    // subclips takes 56 + 1 = 57, a subclip in the middle of its group 40.
    const int row = index.row();
    const int height = rows_.rowAt(row).subclip ? kSubclipRowHeight : kClipRowHeight;
    return {width_, height + (rows_.endsClip(row) ? 1 : 0)};
}

void ReframeSidebarDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int i = index.row();
    const rs::Row& r = rows_.rowAt(i);
    // The content height leaves out the divider pixel, so the highlight and the centred marks sit
    // alike in every row of a kind.
    const int h = r.subclip ? kSubclipRowHeight : kClipRowHeight;
    const QRect row(option.rect.left(), option.rect.top(), option.rect.width(), h);
    const int width = row.width();
    const QFont regular = scaler_ ? scaler_->font(12) : option.font;
    const QFont mono = scaler_ ? scaler_->font(12, QFont::Normal, FontDesign::monospaced) : option.font;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    switch (rows_.highlight(i)) {
        case rs::Highlight::open: p->fillRect(row, style::withAlpha(style::appAccentColor(), 56)); break;
        case rs::Highlight::multiSelected: p->fillRect(row, style::withAlpha(style::rangeColor(), 41)); break;
        case rs::Highlight::none: break;
    }
    if (!r.subclip) {
        const QRectF thumb(8, row.top() + 6, 56, 44);
        QImage image;
        // The size is in device pixels, so the picture stays sharp on a dense screen: at a ratio
        // of 2 the 56 × 44 box asks for 112 × 88. The lookup and the request must use the same
        // size, or the copy that arrives would not be the one looked for.
        if (const auto path = clip_thumbnail::resolved(*r.clip, rows_.cacheFolder(), thumbnails_.lookup())) {
            // The row's small copy, not the whole image: thousands of rows scroll past.
            const QSize fit = (thumb.size() * p->device()->devicePixelRatioF()).toSize();
            image = thumbnails_.cached(*path, fit);
            if (image.isNull()) thumbnails_.request(*path, fit);
        }
        VideoThumbnail::paint(*p, thumb, image);
        // Text starts after the left inset, the thumbnail and a gap, at 72; a 200 wide row leaves
        // 200 - 72 - 8 = 120 for it. Names are elided in the middle, which keeps the file
        // extension readable.
        const int textX = 8 + 56 + 8;
        const int textW = width - textX - 8;
        p->setFont(regular);
        p->setPen(view_style::primaryText());
        const QString name =
            QFontMetrics(regular).elidedText(QString::fromStdString(r.clip->fileName), Qt::ElideMiddle, textW);
        p->drawText(QRect(textX, row.top() + 10, textW, 18), Qt::AlignLeft | Qt::AlignVCenter, name);
        p->setFont(mono);
        p->setPen(view_style::secondaryText());
        p->drawText(QRect(textX, row.top() + 30, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    rs::durationText(r.clip->durationSeconds));
    } else {
        p->fillRect(QRectF(18, row.top() + (h - 20) / 2.0, 2, 20), style::withAlpha(style::appAccentColor(), 128));
        const QIcon scissors = symbols::icon(QStringLiteral("scissors"), view_style::secondaryText());
        scissors.paint(p, QRect(28, row.top() + (h - 12) / 2, 12, 12));
        const int textX = 48;
        const int textW = width - textX - 8;
        p->setFont(regular);
        p->setPen(view_style::primaryText());
        const QString name = QFontMetrics(regular).elidedText(rs::subclipName(*r.subclip), Qt::ElideMiddle, textW);
        p->drawText(QRect(textX, row.top() + 4, textW, 16), Qt::AlignLeft | Qt::AlignVCenter, name);
        p->setFont(mono);
        p->setPen(view_style::secondaryText());
        p->drawText(QRect(textX, row.top() + 20, textW, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    rs::subclipRangeText(*r.subclip));
    }
    // Drawn just below the content, in the extra pixel sizeHint adds for this row; the two must
    // test endsClip alike, or the line would fall on the next row.
    if (rows_.endsClip(i)) p->fillRect(QRect(0, row.bottom() + 1, width, 1), style::veilF(0.25f * 0.2f));
    p->restore();
}

bool ReframeSidebarDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&,
                                         const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Other buttons and presses off a row return false, leaving them unhandled here. A left press
    // on a row counts as handled even when onClick is empty.
    if (mouse->button() != Qt::LeftButton || !index.isValid()) return false;
    if (onClick) onClick(rows_.rowAt(index.row()).item(), rs::tapModifier(mouse->modifiers()));
    return true;
}

}  // namespace dorvik
