#pragma once
// Draws a row of the colour workspace's clip list as a plain list item: a clip row with its thumbnail (an
// empty frame until the image arrives) and its file name, a subclip row as an indented name; the focused
// clip's row in the accent colour, ticked rows tinted. Row heights follow the row's kind alone, so tens of
// thousands of rows lay out without reading a record or an image. Images come from the thumbnail cache and
// are asked for only when a row is drawn, at the row's size; their pixmaps are kept for the rows drawn most
// recently.
#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace dorvik {

class ThumbnailCache;

class ColorClipRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static const QSize kThumbSize;

    ColorClipRowDelegate(ThumbnailCache& thumbnails, int rowWidth, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The small copy of an image that was read again is made afresh.
    void forget(const QString& file);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QPixmap thumbnail(const QString& file, qreal ratio) const;

    ThumbnailCache& thumbnails_;
    int rowWidth_;
    QPixmap placeholder_;
    mutable QCache<QString, QPixmap> scaled_;
};

}  // namespace dorvik
