#include "transcript_ui/views/TrimEditorBar.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "store/ProjectStore.h"
#include "transcript_ui/SubclipListTexts.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TranscriptSubclips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvik {
namespace {

namespace texts = subclip_list_texts;

void scale(TextScaler* scaler, QWidget* widget, double size, QFont::Weight weight = QFont::Normal,
           FontDesign design = FontDesign::default_) {
    if (scaler) scaler->apply(widget, size, weight, design);
}

}  // namespace

TrimEditorBar::TrimEditorBar(TranscriptScreenModel& model, ProjectStore& store, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("transcriptTrimEditor"));
    // Two lines: the left pane is too narrow for what is edited and its buttons side by side.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(12, 6, 12, 6);
    lines->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    lines->addLayout(row);
    lines->addLayout(buttons);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbols::icon(QStringLiteral("scissors"), style::appAccentColor()).pixmap(12, 12));
    auto* editing = new QLabel(texts::kEditing, this);
    scale(scaler, editing, 12, QFont::Medium);
    range_ = new QLabel(this);
    range_->setObjectName(QStringLiteral("transcriptTrimRange"));
    scale(scaler, range_, 12, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(range_, view_style::secondaryText());
    inHere_ = new QPushButton(texts::kInHere, this);
    outHere_ = new QPushButton(texts::kOutHere, this);
    for (QPushButton* button : {inHere_, outHere_}) {
        scale(scaler, button, 11);
        view_style::styleBorderedButton(button);
        view_style::tightenBorderedButton(button, true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    apply_ = new QPushButton(texts::kApply, this);
    apply_->setObjectName(QStringLiteral("transcriptTrimApply"));
    scale(scaler, apply_, 12);
    view_style::styleAccentButton(apply_, true);
    apply_->setFocusPolicy(Qt::NoFocus);
    // Apply comes and goes with the draft's changes; the bar's height stays, so the rows below stay put.
    QSizePolicy applyPolicy = apply_->sizePolicy();
    applyPolicy.setRetainSizeWhenHidden(true);
    apply_->setSizePolicy(applyPolicy);
    row->addWidget(icon);
    row->addWidget(editing);
    row->addWidget(range_);
    row->addStretch(1);
    buttons->addWidget(inHere_);
    buttons->addWidget(outHere_);
    buttons->addStretch(1);
    buttons->addWidget(apply_);

    TranscriptSubclips& subclips = model_.subclips();
    connect(inHere_, &QPushButton::clicked, this, [&subclips] { subclips.setTrimInAtPlayhead(); });
    connect(outHere_, &QPushButton::clicked, this, [this, &subclips] {
        if (const auto clip = model_.focusedClip()) subclips.setTrimOutAtPlayhead(*clip);
    });
    connect(apply_, &QPushButton::clicked, this, [&subclips] { subclips.applyActiveTrimDraft(); });
    connect(&model_, &TranscriptScreenModel::subclipChanged, this, &TrimEditorBar::refresh);
    connect(&model_, &TranscriptScreenModel::focusedClipChanged, this, &TrimEditorBar::refresh);
    connect(&store, &ProjectStore::projectChanged, this, &TrimEditorBar::refresh);
    if (scaler) connect(scaler, &TextScaler::scaleChanged, this, &TrimEditorBar::fitHeight);
    fitHeight();
    refresh();
}

// The bar keeps its room while it is hidden, and that room is the height it has when shown: measured from its
// controls and fonts, not from its layouts, which are not measured again while it is hidden (a change of the text
// scale then would leave the old room), and with the range measured on a range of the same form, for it is empty
// until the bar is shown.
void TrimEditorBar::fitHeight() {
    auto* lines = static_cast<QBoxLayout*>(layout());
    const QMargins margins = lines->contentsMargins();
    int height = margins.top() + margins.bottom() + lines->spacing() * (lines->count() - 1);
    const QRect rangeSample =
        range_->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                           Qt::AlignLeft | Qt::TextSingleLine, texts::draftRange(0, 0));
    for (int i = 0; i < lines->count(); ++i) {
        QLayout* line = lines->itemAt(i)->layout();
        if (!line) continue;
        int lineHeight = 0;
        for (int j = 0; j < line->count(); ++j) {
            QWidget* widget = line->itemAt(j)->widget();
            if (!widget) continue;
            const QMargins text = widget->contentsMargins();
            lineHeight = std::max(lineHeight, widget == range_ ? rangeSample.height() + text.top() + text.bottom()
                                                               : widget->sizeHint().height());
        }
        height += lineHeight;
    }
    setFixedHeight(height);
}

void TrimEditorBar::refresh() {
    const auto clip = model_.focusedClip();
    const auto bar = clip ? model_.subclips().editorBar(*clip) : std::nullopt;
    setVisible(bar.has_value());
    if (!bar) return;
    range_->setText(bar->rangeText);
    apply_->setVisible(bar->changed);
}

void TrimEditorBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), style::withAlpha(style::appAccentColor(), qRound(0.12 * 255)));
}

}  // namespace dorvik
