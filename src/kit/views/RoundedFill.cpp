/*
 * Fills a widget's whole rectangle with one antialiased colour, rounded at the corners, and
 * repaints it when the colour changes.
 */
#include "kit/views/RoundedFill.h"

#include <QPainter>

#include <algorithm>

namespace dorvik {

RoundedFill::RoundedFill(QColor fill, double cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(cornerRadius) {}

void RoundedFill::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void RoundedFill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    // Keeps the corner arcs from overlapping vertically: radius 20 at height 24 becomes 12.
    const double r = std::min(radius_, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
}

}  // namespace dorvik
