/*
 * Makes one flat checkable button per segment and draws a shared rounded background behind them.
 * `current_` alone decides which segment is selected. A click does not change it: restyle puts the
 * checks back, `pressed` reports the index, and the selection moves only when the owner calls
 * setCurrentIndex.
 */
#include "output_ui/views/SegmentedPicker.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace dorvik {

SegmentedPicker::SegmentedPicker(const std::vector<Segment>& segments, TextScaler* scaler, double fontSize,
                                 QWidget* parent)
    : QWidget(parent) {
    // The picker never grows beyond its preferred width, so in a wide section it stays as compact
    // as its segments.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto* button = new QPushButton(segments[i].text, this);
        button->setFlat(true);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(segments[i].text);
        if (scaler) scaler->apply(button, fontSize, QFont::Medium);
        // Stored even when empty, because restyle reads `symbols_` and `buttons_` by the same
        // index.
        symbols_.push_back(segments[i].symbol);
        // A checkable button would uncheck itself on a second press; the owner decides what is current.
        connect(button, &QPushButton::clicked, this, [this, i] {
            // If segment 0 is current and 2 is clicked, Qt has already checked 2; this unchecks it
            // and leaves 0 checked until the owner answers.
            restyle();
            emit pressed(static_cast<int>(i));
        });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    restyle();
}

// An index that matches no segment, such as -1, leaves none selected. Nothing is emitted, so the
// owner can call this from its handler for `pressed` without a loop.
void SegmentedPicker::setCurrentIndex(int index) {
    current_ = index;
    restyle();
}

void SegmentedPicker::restyle() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool current = static_cast<int>(i) == current_;
        QPushButton* button = buttons_[i];
        button->setChecked(current);
        const QColor content = current ? style::inkOnAccent() : view_style::primaryText();
        if (!symbols_[i].isEmpty()) button->setIcon(symbols::icon(symbols_[i], content));
        view_style::styleSegment(button, current);
    }
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a point keeps a line drawn along the outline from being cut off at the
    // widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 9, 9);
    painter.fillPath(shape, style::veil(qRound(0.18 * 255)));
    view_style::paintControlBorder(painter, bounds, 9, 0.3);
}

}  // namespace dorvik
