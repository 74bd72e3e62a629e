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
    const bool subclip = index.data(ColorSidebarListModel::SubclipIdRole).isValid();
    return {rowWidth_, subclip ? kSubclipRowHeight : kThumbSize.height() + 10};
}

void ColorClipRowDelegate::forget(const QString& file) { scaled_.remove(file); }

QPixmap ColorClipRowDelegate::thumbnail(const QString& file) const {
    if (file.isEmpty()) return placeholder_;
    if (const QPixmap* held = scaled_.object(file)) return *held;
    const std::filesystem::path path = file.toStdString();
    const QImage image = thumbnails_.cached(path);
    if (image.isNull()) {
        thumbnails_.request(path);
        return placeholder_;
    }
    auto* scaled = new QPixmap(QPixmap::fromImage(image.scaled(kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    scaled_.insert(file, scaled);
    return *scaled;
}

void ColorClipRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const bool subclip = index.data(ColorSidebarListModel::SubclipIdRole).isValid();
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
        const QPixmap image = thumbnail(index.data(ColorSidebarListModel::ThumbnailFileRole).toString());
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon(image);
        option->decorationSize = image.size().boundedTo(kThumbSize);
    }
}

}  // namespace dorvik
