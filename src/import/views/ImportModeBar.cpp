/*
 * Lays out a dark strip with one chip in its middle. The chip's icon and text are child labels
 * placed by a layout, while its border is painted by the chip itself beneath them. Nothing here
 * reacts to input or changes after construction.
 */
#include "import/views/ImportModeBar.h"

#include "app/views/Style.h"
#include "app/views/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace dorvik {

namespace {

// The chip: symbol and text on the shared control border.
class Chip : public QWidget {
public:
    Chip(TextScaler* scaler, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 5, 12, 5);
        row->setSpacing(6);
        auto* icon = new QLabel(this);
        icon->setPixmap(symbols::icon(QStringLiteral("tray.and.arrow.down")).pixmap(14, 14));
        row->addWidget(icon);
        auto* text = new QLabel(QStringLiteral("Import Footage"), this);
        scaler->apply(text, 13, QFont::Medium);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An antialiased stroke is centred on its path, so the half-pixel inset keeps the outer
        // half of a one-pixel line from being cut off at the widget's edge.
        view_style::paintControlBorder(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 0.12);
    }
};

}  // namespace

ImportModeBar::ImportModeBar(TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("importModeBar"));
    view_style::fillBackground(this, QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    // Equal stretches on both sides keep the chip centred at any width.
    row->addStretch();
    row->addWidget(new Chip(scaler, this));
    row->addStretch();
}

}  // namespace dorvik
