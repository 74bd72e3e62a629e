/*
 * Builds a heading, a row of segment buttons and two lines of text, and keeps them in step with
 * TranscriptionControls. A click only hands its tier to the controls; refresh, run on tierChanged
 * and once at the end of construction, reads the selection back and restyles everything from it.
 * No tier is stored in the widget, so the controls stay the one source of the selection.
 */
#include "transcript_ui/views/TranscriptTierPicker.h"

#include "kit/views/Style.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TranscriptionControlTexts.h"
#include "transcript_ui/TranscriptionControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {

constexpr int kSegmentsWidth = 240;
constexpr int kTextWidth = 360;

// The fixed width gives the wrapped text a definite width to break at and be measured by. Without
// a scaler the label keeps its default font.
QLabel* text(const QString& content, TextScaler* scaler, QWidget* parent, QFont::Weight weight = QFont::Normal,
             FontDesign design = FontDesign::default_) {
    auto* l = new QLabel(content, parent);
    if (scaler) scaler->apply(l, 12, weight, design);
    view_style::setTextColor(l, view_style::secondaryText());
    l->setWordWrap(true);
    l->setFixedWidth(kTextWidth);
    return l;
}

}  // namespace

TranscriptTierPicker::TranscriptTierPicker(TranscriptionControls& controls, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), controls_(controls) {
    setObjectName(QStringLiteral("transcriptTierPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(text(transcription_texts::kModelTier, scaler, this, QFont::Medium));

    auto* bar = new QWidget(this);
    bar->setFixedWidth(kSegmentsWidth);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto& choice : TranscriptionControls::offeredTiers()) {
        auto* segment = new QPushButton(choice.label, bar);
        segment->setObjectName(QStringLiteral("tierSegment:") + choice.label);
        segment->setFocusPolicy(Qt::NoFocus);
        if (scaler) scaler->apply(segment, 12);
        const TranscriptionModelTier tier = choice.tier;
        connect(segment, &QPushButton::clicked, this, [this, tier] { controls_.chooseTier(tier); });
        // Equal stretch shares the bar evenly: two tiers get about 120 of its 240 each.
        row->addWidget(segment, 1);
        // A segment's index here is its tier's index in offeredTiers; refresh relies on the two
        // orders matching.
        segments_.push_back(segment);
    }
    column->addWidget(bar);
    description_ = text(QString(), scaler, this);
    description_->setObjectName(QStringLiteral("transcriptTierDescription"));
    model_ = text(QString(), scaler, this, QFont::Normal, FontDesign::monospaced);
    model_->setObjectName(QStringLiteral("transcriptTierModel"));
    column->addWidget(description_);
    column->addWidget(model_);
    connect(&controls_, &TranscriptionControls::tierChanged, this, &TranscriptTierPicker::refresh);
    refresh();
}

void TranscriptTierPicker::refresh() {
    const auto selected = controls_.selectedSegment();
    // An empty selection equals no index, so every segment is then drawn unselected.
    for (std::size_t i = 0; i < segments_.size(); ++i) view_style::styleSegment(segments_[i], selected == i);
    // The picker's own tier is the screen's; the description follows it, Fast for a tier not offered.
    const auto& tiers = TranscriptionControls::offeredTiers();
    const TranscriptionModelTier shown = selected ? tiers[*selected].tier : TranscriptionModelTier::fast;
    description_->setText(TranscriptionControls::tierDescription(shown));
    model_->setText(TranscriptionControls::modelLine(shown));
}

}  // namespace dorvik
