/*
 * Edits the two padding values, lead and tail, in a popup frame. Both fields are built by one
 * lambda and end in commit, which parses the text, hands the number to the padding object and then
 * calls reload, so the fields show what was stored and not what was typed.
 */
#include "transcript_ui/views/SubclipPaddingPopover.h"

#include "kit/views/Style.h"
#include "transcript_ui/SubclipListTexts.h"
#include "transcript_ui/TextToSubclipPadding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <limits>

namespace dorvik {
namespace {

namespace texts = subclip_list_texts;

QLabel* quiet(const QString& text, TextScaler* scaler, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (scaler) scaler->apply(label, 12);
    view_style::setTextColor(label, view_style::secondaryText());
    return label;
}

}  // namespace

SubclipPaddingPopover::SubclipPaddingPopover(TextToSubclipPadding& padding, TextScaler* scaler, QWidget* parent)
    : QFrame(parent, Qt::Popup), padding_(padding) {
    setObjectName(QStringLiteral("transcriptPaddingPopover"));
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* title = new QLabel(texts::kPaddingTitle, this);
    if (scaler) scaler->apply(title, 12, QFont::DemiBold);
    column->addWidget(title);
    // The lead flag picks the object name here and, captured by the connection, the setter that
    // commit calls.
    const auto addRow = [&](const QString& name, const QString& placeholder, bool lead) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* field = new QLineEdit(this);
        field->setObjectName(lead ? QStringLiteral("transcriptLeadPadding") : QStringLiteral("transcriptTailPadding"));
        field->setFixedWidth(60);
        field->setPlaceholderText(placeholder);
        if (scaler) scaler->apply(field, 12);
        view_style::setLook(field, view_style::Look::textField);
        // editingFinished comes on Return and when the field loses the focus, so a value need not
        // be confirmed by key.
        connect(field, &QLineEdit::editingFinished, this, [this, field, lead] { commit(field, lead); });
        row->addWidget(quiet(name, scaler, this));
        row->addWidget(field);
        row->addWidget(quiet(texts::kSecondsUnit, scaler, this));
        row->addStretch(1);
        column->addLayout(row);
        return field;
    };
    lead_ = addRow(texts::kLead, texts::kLeadPlaceholder, true);
    tail_ = addRow(texts::kTail, texts::kTailPlaceholder, false);
    auto* note = quiet(texts::kPaddingNote, scaler, this);
    note->setWordWrap(true);
    note->setFixedWidth(220);
    column->addWidget(note);
    reload();
}

// Numbers are written by the same default locale that commit reads with: 0.25 shows as "0,25"
// under a German locale and parses back to 0.25.
void SubclipPaddingPopover::reload() {
    const QLocale locale;
    lead_->setText(locale.toString(padding_.lead()));
    tail_->setText(locale.toString(padding_.tail()));
}

// The user's locale reads the number; text that is no number stores 0, as a negative value does.
void SubclipPaddingPopover::commit(QLineEdit* field, bool lead) {
    const QString text = field->text().trimmed();
    // An emptied field stores nothing; the stored value simply returns.
    if (text.isEmpty()) {
        reload();
        return;
    }
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    const double entered = ok ? value : std::numeric_limits<double>::quiet_NaN();
    if (lead)
        padding_.setLead(entered);
    else
        padding_.setTail(entered);
    reload();
}

}  // namespace dorvik
