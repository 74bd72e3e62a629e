/*
 * Lays out the count and the button under a one-pixel edge and passes a click on as
 * applyRequested, leaving the grade to whoever listens.
 */
#include "color/ui/views/BatchApplyBar.h"

#include "app/Styling.h"
#include "color/ui/ColorTexts.h"
#include "kit/views/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {

BatchApplyBar::BatchApplyBar(TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    view_style::fillBackground(this, style::withAlpha(style::rangeColor(), 26));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* edge = new QWidget(this);
    edge->setFixedHeight(1);
    view_style::fillBackground(edge, style::withAlpha(style::rangeColor(), 102));
    column->addWidget(edge);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 6, 12, 6);
    count_ = new QLabel(this);
    view_style::setTextColor(count_, view_style::secondaryText());
    if (scaler) scaler->apply(count_, 12);
    apply_ = new QPushButton(this);
    view_style::styleAccentButton(apply_, true);
    view_style::tightenBorderedButton(apply_, true);
    if (scaler) scaler->apply(apply_, 11);
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(apply_);
    column->addLayout(row);
    connect(apply_, &QPushButton::clicked, this, &BatchApplyBar::applyRequested);
    // Run last because it writes to both the label and the button; it fills in their texts and
    // leaves a new bar hidden.
    setCandidateCount(0);
}

// Sets visibility and both texts together. A count of 1 hides the bar just as 0 does, yet the
// texts are still written, so they fit the count when it next shows.
void BatchApplyBar::setCandidateCount(std::size_t count) {
    setVisible(count >= 2);
    count_->setText(QString::fromStdString(color_texts::batchCountText(count)));
    apply_->setText(QString::fromStdString(color_texts::batchButtonText(count)));
}

}  // namespace dorvik
