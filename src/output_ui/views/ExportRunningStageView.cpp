#include "output_ui/views/ExportRunningStageView.h"

#include "app/Styling.h"
#include "app/views/Style.h"
#include "app/views/WizardHeaderBar.h"
#include "output_ui/ExportRunningTexts.h"
#include "review/views/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace dorvik {

namespace {
constexpr int kBarSteps = 1000;
}

ExportRunningStageView::ExportRunningStageView(TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    view_style::fillBackground(this, Qt::black);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new WizardHeaderBar(export_running::kPageTitle, scaler, this);
    connect(header_, &WizardHeaderBar::backRequested, this, &ExportRunningStageView::dismissRequested);
    column->addWidget(header_);
    column->addWidget(view_style::divider(this));

    auto* centre = new QVBoxLayout;
    centre->setSpacing(18);
    centre->addStretch();
    auto* heading = new QLabel(export_running::kHeading, this);
    if (scaler) scaler->apply(heading, 17, QFont::DemiBold);
    centre->addWidget(heading, 0, Qt::AlignHCenter);

    indeterminate_ = new QProgressBar(this);
    indeterminate_->setRange(0, 0);
    indeterminate_->setTextVisible(false);
    indeterminate_->setFixedWidth(240);
    centre->addWidget(indeterminate_, 0, Qt::AlignHCenter);

    block_ = new QWidget(this);
    block_->setMaximumWidth(480 + 2 * 32);
    auto* lines = new QVBoxLayout(block_);
    lines->setContentsMargins(32, 0, 32, 0);
    lines->setSpacing(12);
    position_ = new ElidedLabel(1, Qt::ElideMiddle, block_);
    if (scaler) scaler->apply(position_, 13, QFont::Normal, FontDesign::monospaced);
    lines->addWidget(position_, 0, Qt::AlignHCenter);
    auto* overallRow = new QHBoxLayout;
    overallRow->setSpacing(8);
    overall_ = new QProgressBar(block_);
    overall_->setRange(0, kBarSteps);
    overall_->setTextVisible(false);
    overall_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,30); border: none;"
                                           " border-radius: 3px; max-height: 6px; }"
                                           " QProgressBar::chunk { background: %1; border-radius: 3px; }")
                                .arg(style::appAccentColor().name()));
    overallPercent_ = new QLabel(block_);
    overallPercent_->setFixedWidth(48);
    overallPercent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (scaler) scaler->apply(overallPercent_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(overallPercent_, view_style::secondaryText());
    overallRow->addWidget(overall_, 1);
    overallRow->addWidget(overallPercent_);
    lines->addLayout(overallRow);
    auto* rowLine = new QHBoxLayout;
    rowLine->setSpacing(8);
    phase_ = new QLabel(block_);
    rowPercent_ = new QLabel(block_);
    if (scaler) scaler->apply(phase_, 13);
    if (scaler) scaler->apply(rowPercent_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(phase_, view_style::secondaryText());
    view_style::setTextColor(rowPercent_, view_style::secondaryText());
    rowLine->addWidget(phase_);
    rowLine->addStretch();
    rowLine->addWidget(rowPercent_);
    lines->addLayout(rowLine);
    centre->addWidget(block_, 0, Qt::AlignHCenter);
    block_->setMinimumWidth(400);
    centre->addStretch();

    cancel_ = new QPushButton(this);
    view_style::styleBorderedButton(cancel_);
    if (scaler) scaler->apply(cancel_, 15);
    connect(cancel_, &QPushButton::clicked, this, &ExportRunningStageView::cancelPressed);
    centre->addWidget(cancel_, 0, Qt::AlignHCenter);
    centre->addSpacing(24);
    column->addLayout(centre, 1);
    present(std::nullopt, CancelStage::none);
}

void ExportRunningStageView::present(const std::optional<ExportProgress>& progress, CancelStage stage) {
    cancel_->setText(export_running::cancelLabel(stage));
    indeterminate_->setVisible(!progress);
    block_->setVisible(progress.has_value());
    if (!progress) return;
    position_->setFullText(export_running::positionText(*progress));
    overall_->setValue(static_cast<int>(std::lround(export_running::overallFraction(*progress) * kBarSteps)));
    overallPercent_->setText(export_running::overallPercentText(*progress));
    phase_->setText(export_running::phaseLabel(*progress));
    rowPercent_->setText(export_running::rowPercentText(*progress));
}

}  // namespace dorvik
