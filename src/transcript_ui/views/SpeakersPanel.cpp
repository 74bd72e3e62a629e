/*
 * Shows the speakers as a wrapping row of chips followed by two buttons. The constructor makes the
 * caption and the buttons once, while refresh discards the chips and makes new ones from the
 * model's list. The buttons only call the model; its changed signal comes back through
 * scheduleRefresh, so a click never alters the row directly.
 */
#include "transcript_ui/views/SpeakersPanel.h"

#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/views/FlowLayout.h"
#include "transcript_ui/SpeakerTexts.h"
#include "transcript_ui/SpeakersPanelModel.h"
#include "transcript_ui/views/SpeakerChip.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {

SpeakersPanel::SpeakersPanel(SpeakersPanelModel& model, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), model_(model), scaler_(scaler) {
    setObjectName(QStringLiteral("speakersPanel"));
    // window() is asked for when the prompt opens, so the dialog belongs to whichever top-level
    // window holds the panel by then.
    prompt_ = [this](const QString& current) { return speaker_menus::promptSpeakerName(window(), current); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(speaker_texts::kCaption, this);
    if (scaler_) scaler_->apply(caption, 12, QFont::Medium);
    view_style::setTextColor(caption, view_style::secondaryText());
    column->addWidget(caption);
    auto* row = new QWidget(this);
    flow_ = new FlowLayout(6, row);
    flow_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(row);

    add_ = new QPushButton(symbols::icon(QStringLiteral("plus"), view_style::primaryText()), speaker_texts::kAdd, row);
    add_->setObjectName(QStringLiteral("speakersAdd"));
    add_->setToolTip(speaker_texts::kAddHelp);
    clearAll_ = new QPushButton(speaker_texts::kClearAll, row);
    clearAll_->setObjectName(QStringLiteral("speakersClearAll"));
    for (QPushButton* b : {add_, clearAll_}) {
        b->setFocusPolicy(Qt::NoFocus);
        view_style::styleBorderedButton(b);
        view_style::tightenBorderedButton(b, true);
        if (scaler_) scaler_->apply(b, 12);
    }
    add_->setIconSize(QSize(12, 12));
    connect(add_, &QPushButton::clicked, this, [this] { model_.addSpeaker(); });
    connect(clearAll_, &QPushButton::clicked, this, [this] { model_.clearAllSpeakerAssignments(); });
    connect(&model_, &SpeakersPanelModel::changed, this, &SpeakersPanel::scheduleRefresh);
    refresh();
}

// A chip's own menu may start the change that rebuilds the chips: the rebuild waits for the event loop.
void SpeakersPanel::scheduleRefresh() {
    // The first change queues a refresh and later ones return here until it has run, so three
    // changes in one turn of the event loop cost one rebuild.
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void SpeakersPanel::refresh() {
    // Cleared before the rebuild, so a change signalled during it can queue another refresh.
    refreshPending_ = false;
    setVisible(model_.showsPanel());
    while (flow_->count() > 0) delete flow_->takeAt(0);
    // Deleting the layout items above leaves their widgets alive, so the chips have to be released
    // here.
    for (SpeakerChip* chip : chips_) chip->deleteLater();
    chips_.clear();
    QWidget* row = flow_->parentWidget();
    const bool selected = model_.hasSelection();
    for (const TranscriptSpeaker& speaker : model_.speakers()) {
        auto* chip = new SpeakerChip(model_, speaker, selected, prompt_, scaler_, row);
        chips_.push_back(chip);
        flow_->addWidget(chip);
    }
    // The two buttons outlive every rebuild; adding them after the new chips keeps them at the end
    // of the row.
    flow_->addWidget(add_);
    flow_->addWidget(clearAll_);
    clearAll_->setVisible(model_.showsClearAll());
    flow_->invalidate();
    updateGeometry();
}

}  // namespace dorvik
