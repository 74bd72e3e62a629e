/*
 * Fills the widget's whole rectangle with one antialiased rounded shape and no outline, leaving
 * the corners outside it unpainted.
 */
#include "output_ui/views/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace dorvik {

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, fill_);
}

}  // namespace dorvik
