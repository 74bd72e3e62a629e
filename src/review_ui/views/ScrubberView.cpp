/*
 * Paints a scrub bar from the last values given and turns left-button presses and drags into
 * callbacks. Painting and hit testing both take their rectangles from currentLayout(), so what is
 * seen and what can be grabbed agree. A press fixes the target in held_, moves keep driving that
 * target, and the release clears it. The values change only through setValues(), so a drag shows
 * on the bar once the caller passes new values back.
 */
#include "review_ui/views/ScrubberView.h"

#include "app/Styling.h"

#include <QMouseEvent>
#include <QPainter>

namespace dorvik {

namespace {

void fillCapsule(QPainter& painter, const QRectF& r, const QColor& colour) {
    if (r.width() <= 0) return;
    // Half the shorter side rounds the ends fully: 100 by 4 gets radius 2, and a piece only 3 wide
    // gets 1.5.
    const double radius = std::min(r.width(), r.height()) / 2;
    painter.setBrush(colour);
    painter.drawRoundedRect(r, radius, radius);
}

void drawBracket(QPainter& painter, const scrub_bar::Bracket& b, const QColor& colour) {
    painter.fillRect(b.bar, colour);
    painter.fillRect(b.topCap, colour);
    painter.fillRect(b.bottomCap, colour);
}

}  // namespace

ScrubberView::ScrubberView(QWidget* parent, scrub_bar::Metrics metrics) : QWidget(parent), metrics_(metrics) {
    setObjectName(QStringLiteral("scrubber"));
    setFixedHeight(static_cast<int>(metrics_.hitHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScrubberView::setValues(const scrub_bar::Values& values) {
    values_ = values;
    update();
}

scrub_bar::Layout ScrubberView::currentLayout() const {
    return scrub_bar::layout(values_, width(), metrics_);
}

QSize ScrubberView::sizeHint() const {
    return {480, static_cast<int>(metrics_.hitHeight)};
}

void ScrubberView::paintEvent(QPaintEvent*) {
    const scrub_bar::Layout l = currentLayout();
    const QColor& accent = style::appAccentColor();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    fillCapsule(painter, l.track, style::veilF(scrub_bar::kTrackOpacity));
    fillCapsule(painter, l.played, accent);
    painter.setBrush(accent);
    painter.drawEllipse(l.playhead);
    if (l.range) {
        // The alpha goes on a copy, so the brackets drawn next keep the metrics' own colour.
        QColor shade = metrics_.bracketColor;
        shade.setAlphaF(static_cast<float>(scrub_bar::kRangeOpacity));
        painter.fillRect(*l.range, shade);
    }
    if (l.inBracket) drawBracket(painter, *l.inBracket, metrics_.bracketColor);
    if (l.outBracket) drawBracket(painter, *l.outBracket, metrics_.bracketColor);
}

void ScrubberView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The target is chosen once for the whole drag, so crossing a bracket later does not switch to
    // it. The two flags tell which brackets have a callback to drive.
    held_ = scrub_bar::targetAt(currentLayout(), event->position(), bool(onDraftInChanged_), bool(onDraftOutChanged_));
    drive(event->position().x());
}

void ScrubberView::mouseMoveEvent(QMouseEvent* event) {
    // During a move only buttons() tells what is down; button() is NoButton.
    if (!held_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    drive(event->position().x());
}

void ScrubberView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) held_.reset();
    QWidget::mouseReleaseEvent(event);
}

// Needs held_ to be set: the press sets it just before, and the move checks it.
void ScrubberView::drive(double x) {
    // The pointer's place decides, not the distance dragged: a bracket jumps under the pointer at once.
    const double t = scrub_bar::timeAt(x, width(), values_.duration);
    switch (*held_) {
        case scrub_bar::Target::seek:
            if (onSeek_) onSeek_(t);
            break;
        case scrub_bar::Target::inBracket:
            if (onDraftInChanged_) onDraftInChanged_(t);
            break;
        case scrub_bar::Target::outBracket:
            if (onDraftOutChanged_) onDraftOutChanged_(t);
            break;
    }
}

}  // namespace dorvik
