/*
 * Paints a row of frame pictures, or a centred text when there are none, and turns left-button
 * presses and drags into seek fractions. setFrames hands the paths to the loader, whose
 * imageChanged signal triggers a repaint, so pictures can appear one after another. Painting reads
 * whatever the loader holds at that moment.
 */
#include "review_ui/views/FilmstripScrubberView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "review_ui/FilmstripScrubberLayout.h"
#include "review/SeekFraction.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace dorvik {

FilmstripScrubberView::FilmstripScrubberView(TextScaler* scaler, QWidget* parent)
    : QWidget(parent), scaler_(scaler), pictures_(this) {
    setObjectName(QStringLiteral("filmstripScrubber"));
    setFixedHeight(static_cast<int>(filmstrip_scrubber::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&pictures_, &FilmstripFrameLoader::imageChanged, this, [this] { update(); });
    // The scaler may be null; painting then falls back to the widget's own font.
    if (scaler_) connect(scaler_, &TextScaler::scaleChanged, this, [this] { update(); });
}

void FilmstripScrubberView::setFrames(const std::vector<std::filesystem::path>& frames, bool isGenerating) {
    isGenerating_ = isGenerating;
    pictures_.setFrames(frames);
    update();
}

QSize FilmstripScrubberView::sizeHint() const {
    return {480, static_cast<int>(filmstrip_scrubber::kHeight)};
}

void FilmstripScrubberView::paintEvent(QPaintEvent*) {
    using namespace filmstrip_scrubber;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF strip = rect();
    QPainterPath rounded;
    rounded.addRoundedRect(strip, kCornerRadius, kCornerRadius);
    // Set before the first fill so that the background and the pictures are both cut to the
    // rounded corners.
    painter.setClipPath(rounded);
    painter.fillRect(strip, style::scrimF(kBackgroundOpacity));

    if (pictures_.count() == 0) {
        const QString text = emptyText(isGenerating_);
        if (text.isEmpty()) return;
        painter.setFont(scaler_ ? scaler_->font(kTextSize) : font());
        painter.setPen(view_style::secondaryText());
        painter.drawText(strip, Qt::AlignCenter, text);
        return;
    }
    const std::vector<QRectF> cells = cellRects(pictures_.count(), strip);
    for (int i = 0; i < pictures_.count(); ++i) {
        const QRectF& cell = cells[static_cast<std::size_t>(i)];
        const QImage& image = pictures_.image(i);
        // A frame without a picture keeps its cell as a plain fill, so the other frames stay at
        // their places.
        if (image.isNull()) {
            painter.fillRect(cell, style::canvas());
            continue;
        }
        // The source rectangle depends on both sizes, so the image is scaled from that part to the
        // whole cell.
        painter.drawImage(cell, image, fillSource(image.size(), cell.size()));
    }
}

void FilmstripScrubberView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    seek(event->position().x());
}

void FilmstripScrubberView::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the held buttons are tested here, unlike in
    // the press handler.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    seek(event->position().x());
}

void FilmstripScrubberView::seek(double x) {
    // Qt keeps sending moves to the pressed widget when the pointer leaves it, so x can be
    // negative or beyond the width.
    if (onSeek_) onSeek_(seekFraction(x, width()));
}

}  // namespace dorvik
