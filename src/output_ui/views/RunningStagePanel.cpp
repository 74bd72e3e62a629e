/*
 * The constructor builds every widget once, and from then on presentLines is the one place that
 * changes what the panel shows. Without lines the indeterminate bar is visible and the progress
 * block hidden; with lines it is the other way round. User input only leaves as signals: the
 * header's back request becomes dismissRequested and the button becomes cancelPressed. The panel
 * does not change its own state on a press, so the owner has to call presentLines with the new
 * cancel stage.
 */
#include "output_ui/views/RunningStagePanel.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/WizardHeaderBar.h"
#include "output_ui/ExportRunningTexts.h"
#include "kit/views/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorvik {

namespace {
// QProgressBar counts in whole numbers, so the fraction is scaled to 1000 steps: 0.256 becomes
// 256, where a range of 100 would show 26.
constexpr int kBarSteps = 1000;
}

RunningStagePanel::RunningStagePanel(const QString& pageTitle, const QString& heading, double headingSize,
                                     TextScaler* scaler, QWidget* parent)
    : QWidget(parent) {
    view_style::fillBackground(this, style::canvas());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new WizardHeaderBar(pageTitle, scaler, this);
    connect(header_, &WizardHeaderBar::backRequested, this, &RunningStagePanel::dismissRequested);
    column->addWidget(header_);
    column->addWidget(view_style::divider(this));

    auto* centre = new QVBoxLayout;
    centre->setSpacing(18);
    centre->addStretch();
    auto* title = new QLabel(heading, this);
    title->setObjectName(QStringLiteral("runningHeading"));
    if (scaler) scaler->apply(title, headingSize, QFont::DemiBold);
    centre->addWidget(title, 0, Qt::AlignHCenter);

    indeterminate_ = new QProgressBar(this);
    // An empty range from 0 to 0 makes Qt draw a busy indicator instead of a measured bar.
    indeterminate_->setRange(0, 0);
    indeterminate_->setTextVisible(false);
    indeterminate_->setFixedWidth(240);
    centre->addWidget(indeterminate_, 0, Qt::AlignHCenter);

    block_ = new QWidget(this);
    // The maximum includes the side margins set below: 544 in all, less 32 on each side, leaves
    // 480 for the content.
    block_->setMaximumWidth(480 + 2 * 32);
    auto* lines = new QVBoxLayout(block_);
    lines->setContentsMargins(32, 0, 32, 0);
    lines->setSpacing(12);
    position_ = new ElidedLabel(1, Qt::ElideMiddle, block_);
    position_->setObjectName(QStringLiteral("positionLine"));
    if (scaler) scaler->apply(position_, 13, QFont::Normal, FontDesign::monospaced);
    // The line takes the block's whole width and centres its text, so a name is shortened only when the
    // block has no more room (a label placed centred would get no more than its preferred width).
    position_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lines->addWidget(position_);
    auto* overallRow = new QHBoxLayout;
    overallRow->setSpacing(8);
    overall_ = new QProgressBar(block_);
    overall_->setRange(0, kBarSteps);
    overall_->setTextVisible(false);
    view_style::setLook(overall_, view_style::Look::progressBar);
    overallPercent_ = new QLabel(block_);
    // A fixed width keeps the bar beside it from changing length as the percentage gains digits.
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
    trailing_ = new QLabel(block_);
    if (scaler) scaler->apply(phase_, 13);
    if (scaler) scaler->apply(trailing_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(phase_, view_style::secondaryText());
    view_style::setTextColor(trailing_, view_style::secondaryText());
    rowLine->addWidget(phase_);
    rowLine->addStretch();
    rowLine->addWidget(trailing_);
    lines->addLayout(rowLine);
    // As wide as the block may be (480 points and its margins) while the screen has room: placed with an
    // alignment it would get no more than its preferred width.
    auto* blockRow = new QHBoxLayout;
    // With stretches of 1, 100 and 1 the block gets nearly all the width until it reaches its
    // maximum, and the two sides share the rest. In a row 1020 wide it stops at 544 and leaves
    // about 238 on each side.
    blockRow->addStretch(1);
    blockRow->addWidget(block_, 100);
    blockRow->addStretch(1);
    centre->addLayout(blockRow);
    block_->setMinimumWidth(400);
    // This stretch pairs with the one above the heading: the two centre the heading and progress
    // vertically and push the cancel button and its note to the bottom.
    centre->addStretch();

    cancel_ = new QPushButton(this);
    view_style::styleBorderedButton(cancel_);
    if (scaler) scaler->apply(cancel_, 15);
    connect(cancel_, &QPushButton::clicked, this, &RunningStagePanel::cancelPressed);
    centre->addWidget(cancel_, 0, Qt::AlignHCenter);
    cancelNote_ = new QLabel(this);
    cancelNote_->setObjectName(QStringLiteral("cancelNote"));
    cancelNote_->setAlignment(Qt::AlignHCenter);
    // The text is set although the note starts hidden, so the space kept for it has the height of
    // a real line.
    cancelNote_->setText(export_running::cancelNote(CancelStage::graceful));
    if (scaler) scaler->apply(cancelNote_, 13);
    view_style::setTextColor(cancelNote_, view_style::secondaryText());
    // The note keeps its line while hidden, so the button does not jump when it appears.
    QSizePolicy keep = cancelNote_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    cancelNote_->setSizePolicy(keep);
    centre->addWidget(cancelNote_, 0, Qt::AlignHCenter);
    centre->addSpacing(24);
    column->addLayout(centre, 1);
    // This has to come last, because it works on the widgets created above. It gives the panel its
    // first state: busy indicator, no block, no note.
    presentLines(std::nullopt, CancelStage::none);
}

// Returns the whole line even when the label shows it shortened.
QString RunningStagePanel::positionText() const { return position_->fullText(); }

// The cancel label and note are updated before the early return, so a press made before the first
// report still shows its effect.
void RunningStagePanel::presentLines(const std::optional<Lines>& lines, CancelStage stage) {
    cancel_->setText(export_running::cancelLabel(stage));
    const QString note = export_running::cancelNote(stage);
    // An empty note only hides the label. The old text stays in it, so the space it keeps does not
    // shrink.
    if (!note.isEmpty()) cancelNote_->setText(note);
    cancelNote_->setVisible(!note.isEmpty());
    indeterminate_->setVisible(!lines);
    block_->setVisible(lines.has_value());
    if (!lines) return;
    position_->setFullText(lines->position);
    // A fraction that is not finite, such as 0 divided by 0, counts as 0, since clamp would let
    // NaN through to the rounding. Others are limited to 0 to 1: 0.3337 gives 334 steps, and 1.2
    // gives 1000.
    const double fraction = std::isfinite(lines->fraction) ? std::clamp(lines->fraction, 0.0, 1.0) : 0.0;
    overall_->setValue(static_cast<int>(std::lround(fraction * kBarSteps)));
    overallPercent_->setText(lines->percent);
    phase_->setText(lines->phase);
    trailing_->setText(lines->trailing);
    trailing_->setVisible(!lines->trailing.isEmpty());
}

}  // namespace dorvik
