#include "review_ui/views/VideoThumbnail.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "platform/Background.h"
#include "review/ThumbnailCache.h"
#include "review_ui/ThumbnailGeometry.h"

#include <QPainter>
#include <QPixmapCache>
#include <QPointer>

namespace dorvik {

namespace geometry = thumbnail_geometry;

namespace {

// Every placeholder draws the same symbol; it is drawn once per pixel ratio, not once per row.
QPixmap filmSymbol(qreal ratio) {
    const int side = qRound(geometry::kPlaceholderSymbolSize * ratio);
    const QString key = QStringLiteral("dorvik.thumbnail.film.%1").arg(side);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = symbols::icon(QStringLiteral("film"), view_style::tertiaryText()).pixmap(side, side);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// `image` smoothly scaled to `size` points, kept in the pixmap cache under the image and the size.
QPixmap scaledPicture(const QImage& image, QSize size, qreal ratio) {
    const QSize pixels = size * ratio;
    const QString key =
        QStringLiteral("dorvik.thumbnail.%1.%2x%3").arg(image.cacheKey()).arg(pixels.width()).arg(pixels.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

}  // namespace

VideoThumbnail::VideoThumbnail(ThumbnailCache& cache, QWidget* parent) : QWidget(parent), cache_(cache) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void VideoThumbnail::setPath(std::optional<std::filesystem::path> path) {
    if (path == path_) return;
    path_ = std::move(path);
    if (isVisible()) startLoading();
}

void VideoThumbnail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startLoading();
}

void VideoThumbnail::startLoading() {
    const quint64 generation = ++generation_;
    if (!path_) {
        image_ = QImage();
        update();
        emit imageApplied();
        return;
    }
    // A rebuilt row draws what the cache holds at once rather than flashing the placeholder.
    if (image_.isNull()) {
        image_ = cache_.cached(*path_);
        if (!image_.isNull()) update();
    }
    background::detach(load(generation, *path_), "Review");
}

QCoro::Task<> VideoThumbnail::load(quint64 generation, std::filesystem::path file) {
    const QPointer<VideoThumbnail> self(this);
    QImage image = co_await cache_.load(std::move(file));
    if (!self || generation != generation_) co_return;
    image_ = std::move(image);
    update();
    emit imageApplied();
}

void VideoThumbnail::paint(QPainter& painter, const QRectF& bounds, const QImage& image) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (!image.isNull()) {
        // The picture is scaled once per size and kept, then drawn as the fill of the rounded rectangle:
        // rows repainted while a list scrolls neither rescale it nor clip through a path.
        const QRect target = geometry::imageRect(QSizeF(image.size()), bounds).toRect();
        painter.setBrush(scaledPicture(image, target.size(), painter.device()->devicePixelRatioF()));
        painter.setBrushOrigin(target.topLeft());
        painter.drawRoundedRect(target, geometry::kCornerRadius, geometry::kCornerRadius);
    } else {
        const QRectF target = geometry::placeholderRect(bounds);
        QColor fill = style::ink();
        fill.setAlphaF(static_cast<float>(geometry::kPlaceholderOpacity));
        painter.setBrush(fill);
        painter.drawRoundedRect(target, geometry::kCornerRadius, geometry::kCornerRadius);
        const double side = geometry::kPlaceholderSymbolSize;
        const QRectF symbol(target.center().x() - side / 2, target.center().y() - side / 2, side, side);
        painter.drawPixmap(symbol.toAlignedRect(), filmSymbol(painter.device()->devicePixelRatioF()));
    }
    painter.restore();
}

void VideoThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), image_);
}

}  // namespace dorvik
