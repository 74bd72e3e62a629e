/*
 * Shows the active subclip's label and draft marks in one row and turns button clicks into calls
 * on the editor and the view. No copy of the edit is kept: refresh() reads the subclip and the
 * draft afresh, and the buttons that need the clip or the subclip look them up when clicked. Four
 * signals lead to refresh(), which also shows or hides the whole bar.
 */
#include "workspace/views/SubclipEditingBarView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "store/ProjectStore.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/SubclipEditor.h"
#include "workspace/SubclipEditorRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace dorvik {

namespace {

// In pixels; refresh() cuts the text to it, the layout does not.
constexpr int kLabelMaxWidth = 240;

QLabel* text(const QString& content, TextScaler* scaler, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    scaler->apply(label, 12);
    view_style::setTextColor(label, view_style::secondaryText());
    return label;
}

QPushButton* smallButton(const QString& title, TextScaler* scaler, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    scaler->apply(button, 11);
    view_style::styleBorderedButton(button);
    return button;
}

}  // namespace

SubclipEditingBarView::SubclipEditingBarView(ProjectLoadedView& view, SubclipEditor& editor, TextScaler* scaler,
                                             QWidget* parent)
    : QWidget(parent), view_(view), editor_(editor) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbols::icon("scissors", style::appAccentColor()).pixmap(14, 14));
    row->addWidget(icon);
    row->addWidget(text("Editing", scaler, this));
    row->addWidget(text(QStringLiteral("\u00b7"), scaler, this));
    label_ = new QLabel(this);
    scaler->apply(label_, 12, QFont::Medium);
    view_style::setTextColor(label_, view_style::primaryText());
    row->addWidget(label_, 0);
    range_ = text({}, scaler, this);
    // Replaces the font text() has just set: with a monospaced one the range keeps its width while
    // its digits change.
    scaler->apply(range_, 12, QFont::Normal, FontDesign::monospaced);
    row->addWidget(range_);
    row->addStretch(1);
    inHere_ = smallButton(QStringLiteral("In \u2190 here"), scaler, this);
    outHere_ = smallButton(QStringLiteral("Out \u2190 here"), scaler, this);
    apply_ = new QPushButton("Apply", this);
    scaler->apply(apply_, 12);
    view_style::styleAccentButton(apply_, true);
    apply_->setDefault(true);
    exit_ = view_style::symbolButton("xmark.circle.fill", 13, "Exit (Esc). Discards any pending bracket changes.", this);
    for (QWidget* w : std::initializer_list<QWidget*>{inHere_, outHere_, apply_, exit_}) row->addWidget(w);

    connect(inHere_, &QPushButton::clicked, this, [this] { editor_.setDraftInHere(); });
    connect(outHere_, &QPushButton::clicked, this, [this] {
        // There may be no selected clip, and the click then does nothing.
        if (const ClipList::Ptr clip = view_.selectedVideo()) editor_.setDraftOutHere(*clip);
    });
    connect(apply_, &QPushButton::clicked, this, [this] {
        const ClipList::Ptr clip = view_.selectedVideo();
        const std::optional<Subclip> subclip = view_.activeSubclip();
        // Both must be present. The editor gets the subclip's id along with the clip it is to be
        // found in.
        if (clip && subclip) editor_.applyDraftRange(*clip, subclip->id);
    });
    connect(exit_, &QToolButton::clicked, this, [this] { view_.exitSubclip(); });
    // The selection settles which subclip is active, the draft its marks, the selected clip
    // whether the two mark buttons show, and the project what is stored.
    connect(&view_.selection(), &ListSelection::changed, this, &SubclipEditingBarView::refresh);
    connect(&view_.draft(), &SubclipDraft::changed, this, &SubclipEditingBarView::refresh);
    connect(&view_.reviewState(), &ReviewState::selectedVideoIdChanged, this, &SubclipEditingBarView::refresh);
    connect(&view_.store(), &ProjectStore::projectChanged, this, &SubclipEditingBarView::refresh);
    // None of the signals need have fired yet, so this first call hides the bar when no subclip is
    // active.
    refresh();
}

void SubclipEditingBarView::refresh() {
    const std::optional<Subclip> subclip = view_.activeSubclip();
    // Settled before the early return, which leaves the old texts in the hidden bar until the next
    // subclip replaces them.
    setVisible(subclip.has_value());
    if (!subclip) return;
    const auto bar = subclip_editor_rules::editingBar(*subclip, view_.draft().in(), view_.draft().out());
    // One line, shortened in the middle so that both ends of a long label stay readable.
    const QString label = QString::fromStdString(bar.label);
    // A label 300 wide is cut to at most 240 including the ellipsis, one 200 wide stays whole; the
    // tooltip has the full text either way.
    label_->setText(label_->fontMetrics().elidedText(label, Qt::ElideMiddle, kLabelMaxWidth));
    label_->setToolTip(label);
    range_->setText(QString::fromStdString(bar.range));
    const bool clipSelected = view_.selectedVideo() != nullptr;
    inHere_->setVisible(clipSelected);
    outHere_->setVisible(clipSelected);
    apply_->setVisible(bar.changed);
}

void SubclipEditingBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor tint = style::appAccentColor();
    // Mostly transparent, so the parent's ground shows through; the labels and buttons are painted
    // over it afterwards.
    tint.setAlphaF(0.16f);
    painter.fillRect(rect(), tint);
}

}  // namespace dorvik
