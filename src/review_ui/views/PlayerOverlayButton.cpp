#include "review_ui/views/PlayerOverlayButton.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/PlayerControls.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace dorvik {

namespace pc = player_controls;

namespace {
// The usual ease-in-out: slow start, slow end.
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QIcon symbolFor(bool isPlaying) {
    QColor ink = style::ink();
    ink.setAlphaF(static_cast<float>(player_controls::kOverlaySymbolOpacity));
    return symbols::icon(player_controls::playPauseSymbol(isPlaying), ink);
}
}  // namespace

PlayerOverlayButton::PlayerOverlayButton(TextScaler* scaler, QWidget* parent)
    : QAbstractButton(parent), scaler_(scaler), symbol_(symbolFor(false)), fade_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("playerOverlayButton"));
    setFixedSize(pc::kOverlayDiameter, pc::kOverlayDiameter);
    setCursor(Qt::PointingHandCursor);
    // Space is the window's shortcut; a focused button would take it as a second toggle.
    setFocusPolicy(Qt::NoFocus);
    fade_->setDuration(pc::kOverlayFadeMilliseconds);
    fade_->setEasingCurve(easeInOut());
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onToggle_) onToggle_();
    });
    connect(scaler_, &TextScaler::scaleChanged, this, qOverload<>(&QWidget::update));
    if (parent) {
        parent->installEventFilter(this);
        centreInParent();
    }
}

void PlayerOverlayButton::setPlaying(bool isPlaying) {
    if (isPlaying == isPlaying_) return;
    isPlaying_ = isPlaying;
    symbol_ = symbolFor(isPlaying_);
    update();
}

void PlayerOverlayButton::setOverlayVisible(bool visible) {
    if (visible == isOverlayVisible_) return;
    isOverlayVisible_ = visible;
    // Hit testing follows the new state at once; only the look takes its time. Transparent for the mouse,
    // the button is skipped and the click goes to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    if (!visible) setDown(false);
    fade_->stop();
    fade_->setStartValue(shown_);
    fade_->setEndValue(visible ? 1.0 : 0.0);
    fade_->start();
}

QSize PlayerOverlayButton::sizeHint() const { return {pc::kOverlayDiameter, pc::kOverlayDiameter}; }

bool PlayerOverlayButton::hitButton(const QPoint& pos) const {
    // Only the disc is the button; its corners belong to the picture beneath.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const double r = pc::kOverlayDiameter / 2.0;
    return isOverlayVisible_ && d.x() * d.x() + d.y() * d.y() <= r * r;
}

bool PlayerOverlayButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) centreInParent();
    return QAbstractButton::eventFilter(watched, event);
}

void PlayerOverlayButton::centreInParent() {
    if (QWidget* host = parentWidget()) move((host->width() - width()) / 2, (host->height() - height()) / 2);
}

void PlayerOverlayButton::paintEvent(QPaintEvent*) {
    const pc::OverlayLook look = pc::overlayLook(shown_);
    if (look.opacity <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(look.opacity);
    const QRectF frame(rect());
    const QPointF centre = frame.center();
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);
    painter.setPen(Qt::NoPen);
    QColor fill = style::scrim(255);
    fill.setAlphaF(static_cast<float>(pc::kOverlayFillOpacity));
    painter.setBrush(fill);
    painter.drawEllipse(frame);
    // The symbol is sized like text at the user's text scale.
    const double side = style::scaledPointSize(pc::kOverlaySymbolSize, scaler_->scale());
    const QRectF symbolRect(centre.x() - side / 2, centre.y() - side / 2, side, side);
    QPainterPath disc;
    disc.addEllipse(frame);
    painter.setClipPath(disc);
    symbol_.paint(&painter, symbolRect.toRect());
}

}  // namespace dorvik
