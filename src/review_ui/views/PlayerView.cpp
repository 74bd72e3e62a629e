#include "review_ui/views/PlayerView.h"

#include "app/Styling.h"
#include "platform/media/VideoOutput.h"
#include "review_ui/PlayerControls.h"

#include <QPainter>

namespace dorvik {

PlayerView::PlayerView(VideoOutput* output, QWidget* parent) : QWidget(parent) {
    // Every pixel is painted (bars and picture), so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setOutput(output);
}

void PlayerView::setOutput(VideoOutput* output) {
    if (output == output_) return;
    QObject::disconnect(frameConnection_);
    output_ = output;
    if (output_) {
        frameConnection_ = connect(output_, &VideoOutput::frameChanged, this, qOverload<>(&QWidget::update));
        reportViewSize();
    }
    update();
}

QSize PlayerView::deviceSize() const {
    const qreal ratio = devicePixelRatioF();
    return {qRound(width() * ratio), qRound(height() * ratio)};
}

void PlayerView::reportViewSize() {
    if (output_ && !size().isEmpty()) output_->setViewSize(deviceSize());
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportViewSize();
}

void PlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), style::canvas());
    if (!output_) return;
    // Implicitly shared: this holds a reference to the player's pixels, it does not copy them.
    const QImage frame = output_->frame();
    if (frame.isNull()) return;
    // Place the picture in device pixels: a frame the player already scaled to fit lands pixel for pixel,
    // and only a picture of another size is resampled.
    const QRect target = player_controls::letterboxRect(frame.size(), deviceSize());
    const qreal ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != frame.size());
    painter.drawImage(target, frame);
}

}  // namespace dorvik
