/*
 * Mirrors the panel model's filter: refresh() pulls the bar's data from the model, once in the
 * constructor and again at each changed signal, and hides the bar when there is none. The speaker
 * id and colour it stores serve the subclip button and paintEvent() in between. The buttons only
 * call the model; the bar itself changes with the next refresh.
 */
#include "transcript_ui/views/SpeakerFilterBar.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "transcript_ui/SpeakerTexts.h"
#include "transcript_ui/SpeakersPanelModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace dorvik {

SpeakerFilterBar::SpeakerFilterBar(SpeakersPanelModel& model, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("speakerFilterBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    icon_ = new QLabel(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("speakerFilterText"));
    if (scaler) scaler->apply(text_, 12, QFont::Medium);
    subclip_ = new QPushButton(symbols::icon(QStringLiteral("scissors"), view_style::primaryText()),
                               speaker_texts::kSubclipAllTurns, this);
    subclip_->setObjectName(QStringLiteral("speakerFilterSubclips"));
    showAll_ = new QPushButton(speaker_texts::kShowAll, this);
    showAll_->setObjectName(QStringLiteral("speakerFilterShowAll"));
    for (QPushButton* b : {subclip_, showAll_}) {
        b->setFocusPolicy(Qt::NoFocus);
        view_style::styleBorderedButton(b);
        view_style::tightenBorderedButton(b, true);
        if (scaler) scaler->apply(b, 12);
    }
    subclip_->setIconSize(QSize(12, 12));
    row->addWidget(icon_);
    row->addWidget(text_);
    row->addStretch(1);
    row->addWidget(subclip_);
    row->addWidget(showAll_);
    connect(subclip_, &QPushButton::clicked, this, [this] {
        if (!speakerId_.empty()) model_.makeTurnSubclips(speakerId_);
    });
    connect(showAll_, &QPushButton::clicked, this, [this] { model_.clearSpeakerFilter(); });
    connect(&model_, &SpeakersPanelModel::changed, this, &SpeakerFilterBar::refresh);
    // Has to come last, as refresh() writes to the labels and the button without checking that
    // they exist.
    refresh();
}

void SpeakerFilterBar::refresh() {
    const auto bar = model_.filterBar();
    setVisible(bar.has_value());
    if (!bar) {
        // Text, icon and colour keep their last values, unseen while the bar is hidden; the id
        // goes, so that the subclip button cannot act on the former speaker.
        speakerId_.clear();
        return;
    }
    speakerId_ = bar->speakerId;
    color_ = style::speakerColor(bar->colorToken);
    icon_->setPixmap(symbols::icon(bar->symbol, color_).pixmap(14, 14));
    text_->setText(bar->text);
    subclip_->setToolTip(bar->subclipHelp);
    // The ground is painted from color_, and storing a new colour does not by itself cause a
    // repaint.
    update();
}

void SpeakerFilterBar::paintEvent(QPaintEvent*) {
    QColor ground = color_;
    ground.setAlphaF(0.12f);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

}  // namespace dorvik
