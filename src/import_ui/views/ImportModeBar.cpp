/*
 * Lays out a row with a single framed pill at its centre, holding a symbol and a title. The
 * constructor does all the work once: it stacks the widgets, takes fonts from the scaler and keeps
 * no pointer to any of them, since Qt's parent links own them. The local Pill class adds only
 * painting, so its size comes from the layout inside it.
 */
#include "import_ui/views/ImportModeBar.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace dorvik {
namespace {

constexpr double kPillRadius = 9;

// The pill: white at 18 % behind its content, clipped to its rounded rectangle, with the control border.
class Pill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-point inset leaves room for the outline, which would lose its outer half at the
        // widget's edge: a 100-wide pill gets a shape from 0.5 to 99.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, kPillRadius, kPillRadius);
        p.fillPath(shape, style::veilF(0.18f));
        view_style::paintControlBorder(p, r, kPillRadius, 0.3);
    }
};

}  // namespace

ImportModeBar::ImportModeBar(TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("importModeBar"));
    view_style::fillBackground(this, style::barGround());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    // This stretch and its twin after the pill share the spare width equally, which centres the
    // pill.
    row->addStretch();

    auto* pill = new Pill(this);
    pill->setObjectName(QStringLiteral("importModePill"));
    pill->setAccessibleName(QStringLiteral("Import Footage"));
    auto* content = new QHBoxLayout(pill);
    // 14/7 around the content, then 4 more on every side.
    content->setContentsMargins(18, 11, 18, 11);
    content->setSpacing(6);
    auto* symbol = new QLabel(pill);
    // The symbol is as tall as the ascent of the title's own font, so the two match at the
    // scaler's current size.
    const int symbolSize = QFontMetrics(scaler->font(13, QFont::Medium)).ascent();
    symbol->setPixmap(symbols::icon(QStringLiteral("tray.and.arrow.down"), view_style::primaryText())
                          .pixmap(symbolSize, symbolSize));
    content->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("Import Footage"), pill);
    title->setObjectName(QStringLiteral("importModeTitle"));
    scaler->apply(title, 13, QFont::Medium);
    view_style::setTextColor(title, view_style::primaryText());
    content->addWidget(title);
    row->addWidget(pill);
    row->addStretch();
}

}  // namespace dorvik
