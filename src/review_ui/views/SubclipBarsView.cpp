/*
 * Turns a list of subclips into rounded bars, and mouse hits on those bars back into subclips.
 * Painting, tooltips and clicks start from bars(), which works out the rectangles anew from the
 * current width, so a resize leaves nothing stale. They use a rectangle's index as the index into
 * subclips_, so both must keep the same order. A left press stores such an index in pressed_, and
 * the release uses it up.
 */
#include "review_ui/views/SubclipBarsView.h"

#include "app/Styling.h"
#include "review_ui/SubclipBarsLayout.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <utility>

namespace dorvik {

SubclipBarsView::SubclipBarsView(QWidget* parent, double barHeight, double rowHeight)
    : QWidget(parent), barHeight_(barHeight), rowHeight_(rowHeight) {
    setObjectName(QStringLiteral("subclipBars"));
    setFixedHeight(static_cast<int>(rowHeight_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SubclipBarsView::setSubclips(std::vector<Subclip> subclips, double duration,
                                  std::optional<std::string> activeSubclipId) {
    subclips_ = std::move(subclips);
    duration_ = duration;
    activeId_ = std::move(activeSubclipId);
    // pressed_ is an index into the old list. If it were kept, a press on bar 2 followed by a list
    // of one subclip would leave the release with an index past the end.
    pressed_.reset();
    update();
}

std::vector<QRectF> SubclipBarsView::bars() const {
    return subclip_bars::barRects(subclips_, duration_, width(), barHeight_, rowHeight_);
}

QSize SubclipBarsView::sizeHint() const {
    return {480, static_cast<int>(rowHeight_)};
}

std::optional<std::size_t> SubclipBarsView::barAt(const QPointF& point) const {
    return subclip_bars::barAt(bars(), point);
}

bool SubclipBarsView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto bar = barAt(help->pos()))
            QToolTip::showText(help->globalPos(), subclip_bars::toolTip(subclips_[*bar]), this);
        else
            QToolTip::hideText();
        // Taken even when no bar is hit. Passed on, the event could reach the parent and bring up
        // its tooltip here.
        return true;
    }
    return QWidget::event(event);
}

void SubclipBarsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor& accent = style::appAccentColor();
    QColor faint = accent;
    faint.setAlphaF(static_cast<float>(subclip_bars::kInactiveOpacity));
    const std::vector<QRectF> rects = bars();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        painter.setBrush(subclip_bars::isActive(subclips_[i], activeId_) ? accent : faint);
        painter.drawRoundedRect(rects[i], subclip_bars::kCornerRadius, subclip_bars::kCornerRadius);
    }
}

void SubclipBarsView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = barAt(event->position());
}

void SubclipBarsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Cleared before the checks, so a release away from the bar ends the press too.
    const auto pressed = std::exchange(pressed_, std::nullopt);
    // A click is a press and a release on the same bar.
    if (!pressed || barAt(event->position()) != pressed || !onSelect_) return;
    const Subclip chosen = subclips_[*pressed];  // the caller may hand new bars back from inside the call
    onSelect_(chosen);
}

}  // namespace dorvik
