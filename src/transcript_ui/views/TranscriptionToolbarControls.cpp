/*
 * Offers one of two controls for the focused clip, or neither. The choice comes from
 * TranscriptionControls::toolbarControl, asked again on each jobsChanged and transcriptChanged, so
 * no job state is kept here. A press goes the other way, to cancel or rerunTranscription, and the
 * visible control changes only when refresh next runs.
 */
#include "transcript_ui/views/TranscriptionToolbarControls.h"

#include "kit/views/Style.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TranscriptionControlTexts.h"
#include "transcript_ui/TranscriptionControls.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace dorvik {
namespace {

namespace texts = transcription_texts;
using Control = TranscriptionControls::ToolbarControl;
constexpr int kMenuWidth = 130;

}  // namespace

TranscriptionToolbarControls::TranscriptionToolbarControls(TranscriptionControls& controls,
                                                           TranscriptScreenModel& model, TextScaler* scaler,
                                                           QWidget* parent)
    : QWidget(parent), controls_(controls), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    cancel_ = new QPushButton(texts::kCancel, this);
    cancel_->setObjectName(QStringLiteral("transcriptionCancel"));
    // Neither control takes the keyboard focus, so a click leaves it where it was.
    cancel_->setFocusPolicy(Qt::NoFocus);
    view_style::styleBorderedButton(cancel_);
    if (scaler) scaler->apply(cancel_, 12);
    // The clip is looked up at the press, not when the handler is connected: one button serves
    // whichever clip has the focus, and without one the press does nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (const auto clip = model_.focusedClip()) controls_.cancel(*clip);
    });

    retranscribe_ = new QToolButton(this);
    retranscribe_->setObjectName(QStringLiteral("transcriptRetranscribe"));
    retranscribe_->setText(texts::kRetranscribe);
    retranscribe_->setToolTip(texts::kRetranscribeHelp);
    retranscribe_->setPopupMode(QToolButton::InstantPopup);
    retranscribe_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    retranscribe_->setAutoRaise(true);
    retranscribe_->setFocusPolicy(Qt::NoFocus);
    retranscribe_->setFixedWidth(kMenuWidth);
    if (scaler) scaler->apply(retranscribe_, 12);
    auto* menu = new QMenu(retranscribe_);
    for (const auto& choice : TranscriptionControls::offeredTiers()) {
        // Copied out so that the handler, which outlives the loop, holds its own tier and no
        // reference to the loop's choice.
        const TranscriptionModelTier tier = choice.tier;
        connect(menu->addAction(choice.label), &QAction::triggered, this, [this, tier] {
            if (const auto clip = model_.focusedClip()) controls_.rerunTranscription(*clip, tier);
        });
    }
    retranscribe_->setMenu(menu);
    row->addWidget(cancel_);
    row->addWidget(retranscribe_);
    connect(&controls_, &TranscriptionControls::jobsChanged, this, &TranscriptionToolbarControls::refresh);
    connect(&model_, &TranscriptScreenModel::transcriptChanged, this, &TranscriptionToolbarControls::refresh);
    // The signals tell only of later changes, so the first state is set here.
    refresh();
}

// Both visibilities are tested against one value, so the two controls can't show together; with no
// focused clip the value is none and both hide.
void TranscriptionToolbarControls::refresh() {
    const auto clip = model_.focusedClip();
    const Control control = clip ? controls_.toolbarControl(*clip) : Control::none;
    cancel_->setVisible(control == Control::cancel);
    retranscribe_->setVisible(control == Control::retranscribe);
}

}  // namespace dorvik
