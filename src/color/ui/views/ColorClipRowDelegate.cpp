/*
 * Turns a row's model roles into style options and leaves the painting to QStyledItemDelegate. On
 * a draw, initStyleOption asks thumbnail for a pixmap, which looks in scaled_ first, then in the
 * shared ThumbnailCache, and otherwise requests the image and hands back the placeholder. A later
 * draw picks the image up. forget drops the small copy, so that the next draw goes back to the
 * shared cache.
 */
#include "color/ui/views/ColorClipRowDelegate.h"

#include "app/Styling.h"
#include "color/ui/ColorSidebarListModel.h"
#include "kit/views/Style.h"
#include "review/ThumbnailCache.h"

namespace dorvik {
namespace {

constexpr int kSubclipRowHeight = 24;
// Small copies kept: a few screens of rows.
constexpr int kScaledCopies = 256;

}  // namespace

const QSize ColorClipRowDelegate::kThumbSize(64, 36);

ColorClipRowDelegate::ColorClipRowDelegate(ThumbnailCache& thumbnails, int rowWidth, QObject* parent)
    : QStyledItemDelegate(parent), thumbnails_(thumbnails), rowWidth_(rowWidth), scaled_(kScaledCopies) {
    // Until its picture arrives a row shows an empty frame, so names line up and keep off the edge.
    placeholder_ = QPixmap(kThumbSize);
    placeholder_.fill(style::cardGround());
}

QSize ColorClipRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const bool subclip = index.data(ColorSidebarListModel::IsSubclipRole).toBool();
    return {rowWidth_, subclip ? kSubclipRowHeight : kThumbSize.height() + 10};
}

void ColorClipRowDelegate::forget(const QString& file) { scaled_.remove(file); }

QPixmap ColorClipRowDelegate::thumbnail(const QString& file, qreal ratio) const {
    if (file.isEmpty()) return placeholder_;
    // A copy made for another ratio counts as a miss: on a move from a 1x to a 2x screen the 64 by
    // 36 pixmap gives way to one fitted to 128 by 72.
    if (const QPixmap* held = scaled_.object(file); held && held->devicePixelRatio() == ratio) return *held;
    // The cache reads and scales the image on the pool and holds only the row's small copy.
    const std::filesystem::path path = file.toStdString();
    const QSize fit = (QSizeF(kThumbSize) * ratio).toSize();
    const QImage image = thumbnails_.cached(path, fit);
    if (image.isNull()) {
        thumbnails_.request(path, fit);
        return placeholder_;
    }
    auto* scaled = new QPixmap(QPixmap::fromImage(image));
    scaled->setDevicePixelRatio(ratio);
    // Each copy has a cost of 1, so the limit counts pixmaps. The cache takes ownership and
    // deletes a copy already held under the same file.
    scaled_.insert(file, scaled);
    return *scaled;
}

void ColorClipRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const bool subclip = index.data(ColorSidebarListModel::IsSubclipRole).toBool();
    const bool current = index.data(ColorSidebarListModel::IsCurrentRole).toBool();
    const bool ticked = index.data(ColorSidebarListModel::IsTickedRole).toBool();
    QColor ink = subclip ? view_style::secondaryText() : view_style::primaryText();
    if (current) ink = style::inkOnAccent();
    option->palette.setBrush(QPalette::Text, ink);
    if (current)
        option->backgroundBrush = style::appAccentColor();
    else if (ticked)
        option->backgroundBrush = style::withAlpha(style::rangeColor(), 70);
    if (!subclip) {
        const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : 1.0;
        const QPixmap image = thumbnail(index.data(ColorSidebarListModel::ThumbnailFileRole).toString(), ratio);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon(image);
        // Measured in logical pixels: a 128 by 72 pixmap at ratio 2 takes 64 by 36 in the row.
        option->decorationSize = image.deviceIndependentSize().toSize().boundedTo(kThumbSize);
    }
}

}  // namespace dorvik
