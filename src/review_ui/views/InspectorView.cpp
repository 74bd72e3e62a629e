/*
 * Builds the inspector's controls once and then only refills them, turning user input into store
 * edits for the clip held in video_. The constructor wires each control to an action that reads
 * video_ when the signal fires, so the same connections serve whichever clip is shown. setVideo
 * carries data the other way and must not set off edits of its own. Separately, sizeRowLabels and
 * arrangeLabelledRows keep the labelled rows readable as the text scale or the panel width
 * changes, sharing rowLabelWidth_ and rowsStacked_.
 */
#include "review_ui/views/InspectorView.h"

#include "app/Styling.h"
#include "app/TextFit.h"
#include "kit/views/Style.h"
#include "review_ui/InspectorActions.h"
#include "review_ui/InspectorText.h"
#include "review_ui/views/FlagButton.h"
#include "review_ui/views/FlowLayout.h"
#include "kit/views/ElidedLabel.h"
#include "review_ui/views/StarRating.h"
#include "review_ui/views/TagsEditor.h"
#include "store/ProjectStore.h"

#include <QHBoxLayout>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorvik {
namespace {

// This colour and the one below are fetched once at static initialisation, so later changes in the
// style do not reach them. The accent colour in flagColor is asked for when a flag button is
// built.
const QColor kPanelBackground = style::panelGround();
// The system red of a dark interface, for the reject flag.
const QColor kRejectRed = style::errorColor();

// The least width of the label column; sizeRowLabels widens it when the scaled text needs more.
constexpr int kRowLabelWidth = 60;

QLabel* fieldLabel(const QString& text, TextScaler* scaler, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    scaler->apply(label, 13, QFont::Medium);
    view_style::setTextColor(label, view_style::secondaryText());
    return label;
}

// Made without a parent; the layout it is added to takes ownership. The margins are zero because
// the surrounding stack already supplies the panel's padding.
QHBoxLayout* row(int spacing) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

QVBoxLayout* block() {
    auto* b = new QVBoxLayout;
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(6);
    return b;
}

// With autoDefault off, Enter does not press the button when the panel sits inside a dialog.
QPushButton* borderedButton(const QString& objectName, const QString& toolTip, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(toolTip);
    b->setAutoDefault(false);
    view_style::styleBorderedButton(b);
    return b;
}

QColor flagColor(InspectorFlag::Tint tint) {
    return tint == InspectorFlag::Tint::red ? kRejectRed : style::appAccentColor();
}

}  // namespace

// The order matters at the end: every control must exist before the rows are measured and before
// setVideo fills them.
InspectorView::InspectorView(ProjectStore& store, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), store_(store), scaler_(scaler) {
    setObjectName(QStringLiteral("inspector"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and there is no horizontal scroll bar, so whatever
    // does not fit has to elide, wrap or stack.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    // arrangeLabelledRows repeats this side margin as kPadding and the 14 of the labelled rows as
    // kSpacing. Change them together, or the rows will stack at the wrong width.
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);
    scroll->setWidget(content);
    // setWidget turns the fill on; the panel's own grey shows through instead.
    content->setAutoFillBackground(false);

    // 1. Header.
    auto* header = block();
    // An ellipsis in the middle keeps both the start of the name and its extension readable.
    fileName_ = new ElidedLabel(1, Qt::ElideMiddle, content);
    fileName_->setObjectName(QStringLiteral("fileName"));
    scaler_->apply(fileName_, 17, QFont::DemiBold);
    header->addWidget(fileName_);
    mediaLine_ = new ElidedLabel(1, Qt::ElideRight, content);
    mediaLine_->setObjectName(QStringLiteral("mediaLine"));
    scaler_->apply(mediaLine_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(mediaLine_, view_style::secondaryText());
    header->addWidget(mediaLine_);
    stack->addLayout(header);
    stack->addWidget(view_style::divider(content));

    // 3. Rating.
    auto* ratingRow = row(14);
    ratingRow->addWidget(rowLabel(QStringLiteral("Rating"), content));
    stars_ = new StarRating(scaler_, content);
    connect(stars_, &StarRating::ratingChosen, this,
            [this](int rating) { store_.apply(inspector_actions::rate(video_, rating)); });
    ratingRow->addWidget(stars_);
    ratingRow->addStretch();
    stack->addLayout(ratingRow);
    // Rows listed here are switched between side by side and stacked by arrangeLabelledRows. A new
    // labelled row has to be added too, or it keeps its label beside the control in a narrow
    // panel.
    labelledRows_.push_back(ratingRow);

    // 4. Flags, wrapped onto as many rows as the panel's width needs.
    auto* flagsRow = row(14);
    QLabel* flagsLabel = rowLabel(QStringLiteral("Flags"), content);
    // The flags may take several rows, so the label stays at the top, and the small margin moves
    // its text down towards the first row's titles.
    flagsLabel->setContentsMargins(0, 4, 0, 0);
    flagsRow->addWidget(flagsLabel, 0, Qt::AlignTop);
    auto* chips = new QWidget(content);
    chips->setObjectName(QStringLiteral("flowChips"));
    chips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* flow = new FlowLayout(6, chips);
    // flags_ has five places and setVideo walks all of them, so inspectorFlags must hold exactly
    // five entries, in the order used here.
    for (std::size_t i = 0; i < inspectorFlags().size(); ++i) {
        const InspectorFlag& flag = inspectorFlags()[i];
        auto* button = new FlagButton(flag.title, flag.symbol, flag.shortcut, flagColor(flag.tint), scaler_, chips);
        button->setObjectName(QStringLiteral("flag") + flag.title);
        // The handler keeps a reference to the table entry rather than a copy, so the table must
        // outlive this panel.
        connect(button, &FlagButton::toggleRequested, this, [this, &flag] { store_.apply(flag.toggle(video_.id)); });
        flow->addWidget(button);
        flags_[i] = button;
    }
    flagsRow->addWidget(chips, 1);
    stack->addLayout(flagsRow);
    labelledRows_.push_back(flagsRow);

    // 5. The subclip list's place.
    subclipDivider_ = view_style::divider(content);
    stack->addWidget(subclipDivider_);
    subclipSlot_ = new QVBoxLayout;
    subclipSlot_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(subclipSlot_);
    stack->addWidget(view_style::divider(content));

    // 7. Notes: every change of the text is saved as it is typed.
    auto* notesBlock = block();
    notesBlock->addWidget(fieldLabel(QStringLiteral("Notes"), scaler_, content));
    notes_ = new QPlainTextEdit(content);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setFrameShape(QFrame::NoFrame);
    notes_->document()->setDocumentMargin(6);
    view_style::setLook(notes_, view_style::Look::panelNotesField);
    scaler_->apply(notes_, 13);
    notes_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    notes_->setFixedHeight(70);
    // At least 70 points; longer notes grow the editor rather than hide behind its scroll bar.
    connect(notes_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                // A plain text document reports its height in lines, not pixels, so it is
                // multiplied by the line spacing. The 2 * 6 matches the document margin set above.
                // With a spacing of 16, three lines want 48 + 16 = 64 and stay at 70, while four
                // want 80 and grow the editor.
                const int lines = int(std::ceil(size.height()));
                const int wanted = lines * notes_->fontMetrics().lineSpacing() + 2 * 6 + 4;
                notes_->setFixedHeight(std::max(70, wanted));
            });
    // This fires on programmatic changes too, which is why setVideo blocks the editor's signals
    // while it replaces the text.
    connect(notes_, &QPlainTextEdit::textChanged, this,
            [this] { store_.apply(inspector_actions::setNotes(video_, notes_->toPlainText())); });
    notesBlock->addWidget(notes_);
    stack->addLayout(notesBlock);

    // 8. Tags.
    auto* tagsBlock = block();
    tagsBlock->addWidget(fieldLabel(QStringLiteral("Tags"), scaler_, content));
    tags_ = new TagsEditor(scaler_, content);
    connect(tags_, &TagsEditor::tagAdded, this,
            [this](const QString& tag) { store_.apply(inspector_actions::addTag(video_, tag)); });
    connect(tags_, &TagsEditor::tagRemoved, this,
            [this](const QString& tag) { store_.apply(inspector_actions::removeTag(video_, tag)); });
    tagsBlock->addWidget(tags_);
    stack->addLayout(tagsBlock);
    stack->addWidget(view_style::divider(content));

    // 10. Colour summary, a way into the colour workspace.
    auto* colorRow = row(14);
    colorRow->addWidget(rowLabel(QStringLiteral("Color"), content));
    color_ = borderedButton(QStringLiteral("colorSummary"), inspector_text::kColorButtonHelp, content);
    view_style::tightenBorderedButton(color_, false);
    color_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The summary sits in a label of its own so that a long one ends in an ellipsis instead of
    // widening the panel.
    auto* colorLayout = new QHBoxLayout(color_);
    colorLayout->setContentsMargins(8, 4, 8, 4);
    colorSummary_ = new ElidedLabel(1, Qt::ElideRight, color_);
    colorSummary_->setObjectName(QStringLiteral("colorSummaryText"));
    // Without this the label would lie over the button and take the clicks and hover meant for it.
    colorSummary_->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_style::setLook(colorSummary_, view_style::Look::transparentLabel);
    scaler_->apply(colorSummary_, 12);
    colorLayout->addWidget(colorSummary_);
    // A push button takes its size from its own text, which is empty here, so the label's height
    // plus the layout's top and bottom margins of 4 is set by hand.
    color_->setMinimumHeight(colorSummary_->minimumSizeHint().height() + 8);
    connect(color_, &QPushButton::clicked, this, &InspectorView::jumpToColorModeRequested);
    colorRow->addWidget(color_, 1);
    stack->addLayout(colorRow);
    labelledRows_.push_back(colorRow);
    stack->addWidget(view_style::divider(content));

    // 12. Rotation override.
    auto* rotationRow = row(14);
    rotationRow->addWidget(rowLabel(QStringLiteral("Rotation"), content));
    rotation_ = borderedButton(QStringLiteral("rotation"), inspector_text::kRotationButtonHelp, content);
    view_style::tightenBorderedButton(rotation_, false);
    rotation_->setMinimumWidth(96);
    scaler_->apply(rotation_, 13, QFont::Medium);
    connect(rotation_, &QPushButton::clicked, this, [this] { store_.apply(inspector_actions::cycleRotation(video_)); });
    auto* rotationControls = row(14);
    rotationControls->addWidget(rotation_);
    // Shown only while the clip has an override; setVideo decides that.
    resetRotation_ = borderedButton(QStringLiteral("resetRotation"), inspector_text::kRotationResetHelp, content);
    resetRotation_->setText(QStringLiteral("Reset"));
    view_style::tightenBorderedButton(resetRotation_, true);
    scaler_->apply(resetRotation_, 11);
    connect(resetRotation_, &QPushButton::clicked, this,
            [this] { store_.apply(inspector_actions::resetRotation(video_)); });
    rotationControls->addWidget(resetRotation_);
    rotationControls->addStretch();
    rotationRow->addLayout(rotationControls, 1);
    stack->addLayout(rotationRow);
    labelledRows_.push_back(rotationRow);
    stack->addWidget(view_style::divider(content));

    // 14. Source.
    auto* sourceBlock = block();
    auto* sourceHead = row(8);
    sourceHead->addWidget(fieldLabel(QStringLiteral("Source"), scaler_, content));
    sourceBadge_ = new QLabel(content);
    sourceBadge_->setObjectName(QStringLiteral("sourceBadge"));
    scaler_->apply(sourceBadge_, 12, QFont::Medium);
    view_style::setLook(sourceBadge_, view_style::Look::sourceBadge);
    sourceHead->addWidget(sourceBadge_);
    sourceHead->addStretch();
    sourceBlock->addLayout(sourceHead);
    sourcePath_ = new ElidedLabel(2, Qt::ElideMiddle, content);
    sourcePath_->setObjectName(QStringLiteral("sourcePath"));
    sourcePath_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    scaler_->apply(sourcePath_, 12, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(sourcePath_, view_style::secondaryText());
    sourceBlock->addWidget(sourcePath_);
    stack->addLayout(sourceBlock);
    stack->addStretch();

    // This also arranges the rows for the first time, which reads the size hints of the stars and
    // both rotation buttons.
    sizeRowLabels();
    connect(scaler_, &TextScaler::scaleChanged, this, &InspectorView::sizeRowLabels);
    updateSubclipSection();
    // An empty clip gives every control a defined state until the owner passes a real one.
    setVideo(VideoItem{});
}

// Registers the label for the shared column. Headings that stand above their control use
// fieldLabel directly and keep their natural width.
QLabel* InspectorView::rowLabel(const QString& text, QWidget* parent) {
    QLabel* label = fieldLabel(text, scaler_, parent);
    rowLabels_.push_back(label);
    return label;
}

// The row labels share one column, 60 points wide unless the scaled text needs more.
void InspectorView::sizeRowLabels() {
    QStringList texts;
    for (QLabel* label : rowLabels_) texts << label->text();
    // All row labels are made by fieldLabel with the same font, so the first one's metrics serve
    // for all. The panel's own font stands in if there are none.
    const QFontMetricsF metrics(rowLabels_.empty() ? font() : rowLabels_.front()->font());
    rowLabelWidth_ = text_fit::columnWidth(texts, kRowLabelWidth,
                                           [&metrics](const QString& t) { return metrics.horizontalAdvance(t); });
    for (QLabel* label : rowLabels_) label->setFixedWidth(rowLabelWidth_);
    // Forgetting the last arrangement makes the next comparison fail, so direction and spacing are
    // applied again with the new label width.
    rowsStacked_.reset();
    arrangeLabelledRows();
}

void InspectorView::setVideo(const VideoItem& video) {
    // Stored before the controls are touched, so that an edit started from here on is made for the
    // new clip.
    video_ = video;
    fileName_->setFullText(QString::fromStdString(video.fileName));
    mediaLine_->setFullText(inspector_text::mediaSummary(video));
    stars_->setRating(int(video.rating));
    // setOn changes the checked state without emitting clicked, so no toggle request goes back to
    // the store.
    for (std::size_t i = 0; i < flags_.size(); ++i) flags_[i]->setOn(inspectorFlags()[i].isOn(video));

    // Only a text that differs is put back, so typing keeps its cursor and no edit echoes into the store.
    const QString notes = QString::fromStdString(video.notes.value_or(std::string()));
    if (notes_->toPlainText() != notes) {
        // Only the editor's own signals are muted. The document layout is a separate object and
        // still reports its new size, so the height follows the new text.
        const QSignalBlocker quiet(notes_);
        notes_->setPlainText(notes);
    }
    QStringList tags;
    for (const std::string& tag : video.tags) tags << QString::fromStdString(tag);
    tags_->setTags(tags);

    colorSummary_->setFullText(inspector_text::colorSummary(video.colorAdjustment));
    // The button's text is its label child; assistive tools read the summary from the button.
    color_->setAccessibleName(colorSummary_->fullText());
    rotation_->setText(inspector_text::rotationLabel(video.manualRotationDegrees));
    resetRotation_->setVisible(video.manualRotationDegrees.has_value());
    sourceBadge_->setText(inspector_text::sourceBadge(video.sourceImportMode));
    sourcePath_->setFullText(QString::fromStdString(video.sourcePath));
}

// Takes over the list: the one it replaces is removed and deleted, so the owner must not use it
// again. Null clears the place and hides the divider. Passing the current list again does nothing,
// which keeps it from being deleted.
void InspectorView::setSubclipList(QWidget* list) {
    if (subclipList_ == list) return;
    if (subclipList_) {
        subclipSlot_->removeWidget(subclipList_);
        // Deletion waits for the event loop, so a list can be replaced from within one of its own
        // signal handlers.
        subclipList_->deleteLater();
    }
    subclipList_ = list;
    if (list) subclipSlot_->addWidget(list);
    updateSubclipSection();
}

// The list stays in its slot while hidden, so it can be shown again without the owner handing it
// over anew.
void InspectorView::setHidesSubclipList(bool hides) {
    hidesSubclipList_ = hides;
    updateSubclipSection();
}

void InspectorView::updateSubclipSection() {
    // subclipList_ is a QPointer and turns null if the list is destroyed elsewhere, so this test
    // does not meet a dangling pointer.
    const bool shown = !hidesSubclipList_ && subclipList_;
    subclipDivider_->setVisible(shown);
    if (subclipList_) subclipList_->setVisible(shown);
}

void InspectorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kPanelBackground);
}

void InspectorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeLabelledRows();
}

// Chooses one arrangement for all labelled rows together, so that their labels keep lining up.
void InspectorView::arrangeLabelledRows() {
    constexpr int kPadding = 20, kSpacing = 14;
    // Only the rating and rotation rows are measured, since the flags wrap and the colour summary
    // elides. Reset counts even while hidden, so its coming and going does not change the width
    // needed.
    const int controls = std::max(stars_->sizeHint().width(),
                                  rotation_->sizeHint().width() + kSpacing + resetRotation_->sizeHint().width());
    // Room for a vertical scroll bar is kept whether or not one shows, so that the rows do not flip back
    // and forth as it comes and goes.
    const int room = width() - 2 * kPadding - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With labels 60 wide, controls 180 and a scroll bar of 14, a row needs 60 + 14 + 180 = 254. A
    // panel 300 wide leaves 300 - 40 - 14 = 246 and stacks; one 320 wide leaves 266 and does not.
    const bool stacked = room < rowLabelWidth_ + kSpacing + controls;
    // An empty rowsStacked_ equals neither true nor false, so the first call always goes on. Later
    // resizes that change nothing stop here and leave the layouts alone.
    if (stacked == rowsStacked_) return;
    rowsStacked_ = stacked;
    for (QBoxLayout* row : labelledRows_) {
        row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        row->setSpacing(stacked ? 6 : kSpacing);
    }
}

}  // namespace dorvik
