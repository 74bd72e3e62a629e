/*
 * Draws a tag list as chips and reports the changes the user asks for without making them. A click
 * on a chip's button or a submitted text only emits tagRemoved or tagAdded; the chips change when
 * the owner answers with setTags(). That call rebuilds the chips and does not touch the field. The
 * Add button follows the field through textChanged, so clearing the field also hides the button.
 */
#include "review_ui/views/TagsEditor.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/ReviewControlRules.h"
#include "review_ui/views/FlowLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {

// One tag on a capsule, with its close button.
class TagChip : public QWidget {
public:
    TagChip(const QString& tag, TextScaler* scaler, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("tagChip"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        auto* text = new QLabel(tag, this);
        // Otherwise QLabel guesses the format, and a tag that looks like HTML would be rendered
        // instead of shown as typed.
        text->setTextFormat(Qt::PlainText);
        scaler->apply(text, 12);
        row->addWidget(text);
        close = new QToolButton(this);
        close->setObjectName(QStringLiteral("removeTag"));
        close->setAutoRaise(true);
        close->setCursor(Qt::PointingHandCursor);
        view_style::setLook(close, view_style::Look::plainSymbolButton);
        close->setIcon(symbols::icon(QStringLiteral("xmark"), view_style::secondaryText()));
        const int size = qRound(9 * scaler->scale());
        close->setIconSize(QSize(size, size));
        row->addWidget(close);
    }
    QToolButton* close;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF r = rect();
        // Half the height as the radius gives round ends at any text size: 12 for a chip 24 high.
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, style::veil(qRound(255 * 0.10)));
    }
};

}  // namespace

TagsEditor::TagsEditor(TextScaler* scaler, QWidget* parent) : QWidget(parent), scaler_(scaler) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    chips_ = new QWidget(this);
    chips_->setObjectName(QStringLiteral("tagChips"));
    flow_ = new FlowLayout(6, chips_);
    stack->addWidget(chips_);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("tagField"));
    field_->setPlaceholderText(QStringLiteral("Add tag…"));
    field_->setMaximumWidth(200);
    scaler_->apply(field_, 11);
    row->addWidget(field_);
    add_ = new QPushButton(QStringLiteral("Add"), this);
    add_->setObjectName(QStringLiteral("addTag"));
    // In a dialog, Return also presses an auto-default button, and the field already submits on
    // Return.
    add_->setAutoDefault(false);
    scaler_->apply(add_, 11);
    view_style::styleBorderedButton(add_);
    view_style::tightenBorderedButton(add_, true);
    row->addWidget(add_);
    row->addStretch();
    stack->addLayout(row);

    // The button shows for any typed text, blanks included; the add rule decides.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { add_->setVisible(!text.isEmpty()); });
    connect(field_, &QLineEdit::returnPressed, this, &TagsEditor::submit);
    connect(add_, &QPushButton::clicked, this, &TagsEditor::submit);
    add_->setVisible(false);
    // Needed because an empty list equals the initial tags_, so setTags() returns before it
    // reaches its own setVisible().
    chips_->setVisible(false);
}

void TagsEditor::setTags(const QStringList& tags) {
    if (tags == tags_) return;
    tags_ = tags;
    // Later, not now: the click that removed a tag may still be running in its chip's button.
    while (QLayoutItem* item = flow_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt() hands over the layout item but does not delete its widget, so the two are freed
        // separately.
        delete item;
    }
    for (const QString& tag : tags_) {
        auto* chip = new TagChip(tag, scaler_, chips_);
        // Holds its own copy of the tag, since tags_ may be replaced while the signal is being
        // handled.
        connect(chip->close, &QToolButton::clicked, this, [this, tag] { emit tagRemoved(tag); });
        flow_->addWidget(chip);
    }
    chips_->setVisible(!tags_.isEmpty());
}

void TagsEditor::submit() {
    const std::optional<QString> tag = review_controls::tagToAdd(field_->text());
    // A text the rule turns down stays in the field, so the user can correct it.
    if (!tag) return;
    emit tagAdded(*tag);
    // Fires textChanged, which hides the Add button. The focus then goes back to the field for the
    // next tag, as a click may have moved it to that button.
    field_->clear();
    field_->setFocus(Qt::OtherFocusReason);
}

}  // namespace dorvik
