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

PlayerView::~PlayerView() {
    if (output_) output_->hideView(this);
}

void PlayerView::setOutput(VideoOutput* output) {
    if (output == output_) return;
    QObject::disconnect(frameConnection_);
    if (output_) output_->hideView(this);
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

// Only a view on screen tells its size, and it takes it back when it hides: a hidden view, or one shown for a moment
// while the screens change over (at whatever size it had before it was laid out), would otherwise leave the player
// drawing pictures too small for the view that shows them.
void PlayerView::reportViewSize() {
    if (output_ && isVisible() && !size().isEmpty()) output_->showView(this, deviceSize());
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportViewSize();
}

void PlayerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reportViewSize();
}

void PlayerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (output_) output_->hideView(this);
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
