/*
 * Builds the widgets for one line of the import preview and fills them from an ImportPreviewRow.
 * The constructor creates the controls once, without row values, then hands the row to display(),
 * which sets what depends on it. A click on a box goes through flipped(), which emits the matching
 * signal and then shows shown_ again, so the boxes follow the last row given to display() and not
 * the click itself.
 */
#include "import_ui/views/PreviewRowView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "import_ui/ImportPreviewTexts.h"
#include "kit/views/RoundedFill.h"
#include "platform/base/NumberFormat.h"
#include "kit/views/ElidedLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace dorvik {

namespace {

// Scales the alpha the colour already has: a colour at 0.5 with a factor of 0.4 comes out at 0.2.
// The factor has to stay within 0 to 1 to keep the result in range.
QColor withAlpha(QColor color, double factor) {
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

QLabel* quietLabel(const QString& text, TextScaler* scaler, QWidget* parent,
                   FontDesign design = FontDesign::default_) {
    auto* label = new QLabel(text, parent);
    scaler->apply(label, 13, QFont::Normal, design);
    view_style::setTextColor(label, view_style::secondaryText());
    return label;
}

QAbstractButton* bareCheckbox(const char* name, TextScaler* scaler, QWidget* parent) {
    auto* box = new QuivaneCheckbox(QString(), scaler, parent);
    box->setObjectName(QString::fromLatin1(name));
    // Without this, setChecked() in display() would have no effect and a click would not toggle
    // the box.
    box->setCheckable(true);
    return box;
}

}  // namespace

PreviewRowView::PreviewRowView(const ImportPreviewRow& row, TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewRow"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);

    include_ = bareCheckbox("include", scaler, this);
    connect(include_, &QAbstractButton::clicked, this, [this] { flipped(&PreviewRowView::includeFlipped); });
    line->addWidget(include_);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    name_ = new ElidedLabel(1, Qt::ElideMiddle, this);
    name_->setObjectName(QStringLiteral("sourceName"));
    scaler->apply(name_, 13, QFont::Normal, FontDesign::monospaced);
    // Both names have a stretch of 1 and share the spare width; while proposed_ is hidden the
    // layout skips it and name_ can use its share.
    nameLine->addWidget(name_, 1);
    arrow_ = new QLabel(this);
    arrow_->setPixmap(symbols::icon(QStringLiteral("arrow.right"), view_style::secondaryText()).pixmap(13, 13));
    nameLine->addWidget(arrow_);
    proposed_ = new ElidedLabel(1, Qt::ElideMiddle, this);
    proposed_->setObjectName(QStringLiteral("proposedName"));
    scaler->apply(proposed_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(proposed_, view_style::secondaryText());
    nameLine->addWidget(proposed_, 1);
    text->addLayout(nameLine);

    auto* detail = new QHBoxLayout;
    detail->setSpacing(6);
    badge_ = new RoundedFill(QColor(), 1000, this);
    badge_->setObjectName(QStringLiteral("collisionBadge"));
    auto* badgeRow = new QHBoxLayout(badge_);
    badgeRow->setContentsMargins(6, 2, 6, 2);
    badgeText_ = new QLabel(badge_);
    scaler->apply(badgeText_, 13, QFont::Medium);
    badgeRow->addWidget(badgeText_);
    detail->addWidget(badge_);
    sidecar_ = quietLabel(QStringLiteral("+ sidecar"), scaler, this);
    sidecar_->setObjectName(QStringLiteral("sidecar"));
    detail->addWidget(sidecar_);
    size_ = quietLabel(QString(), scaler, this, FontDesign::monospaced);
    size_->setObjectName(QStringLiteral("size"));
    detail->addWidget(size_);
    detail->addStretch();
    text->addLayout(detail);
    line->addLayout(text, 1);

    auto* speechControls = new QHBoxLayout;
    speechControls->setSpacing(12);
    speech_ = bareCheckbox("speech", scaler, this);
    speech_->setToolTip(QString::fromUtf8(import_stage::kRowSpeechToolTip));
    connect(speech_, &QAbstractButton::clicked, this, [this] { flipped(&PreviewRowView::speechFlipped); });
    speechControls->addWidget(speech_);
    speechControls->addWidget(quietLabel(QStringLiteral("speech"), scaler, this));
    auto_ = bareCheckbox("autoTranscribe", scaler, this);
    connect(auto_, &QAbstractButton::clicked, this, [this] { flipped(&PreviewRowView::autoTranscribeFlipped); });
    speechControls->addWidget(auto_);
    // Kept in a member, unlike the speech label, because display() dims it for a row without
    // speech.
    autoLabel_ = quietLabel(QStringLiteral("auto-transcribe"), scaler, this);
    speechControls->addWidget(autoLabel_);
    line->addLayout(speechControls);

    display(row);
}

// Emits the signal the member pointer names, so the three boxes share one path. A directly
// connected slot runs inside the emit; if it calls display() with the changed row, shown_ is
// already the new row when it is drawn again below. Such a slot must not delete this view, which
// is still used after the emit.
void PreviewRowView::flipped(void (PreviewRowView::*signal)()) {
    emit(this->*signal)();
    // The box toggled itself on the click; the model may have refused the change.
    display(shown_);
}

void PreviewRowView::display(const ImportPreviewRow& row) {
    // When flipped() calls, the argument is shown_ itself, so this assigns the member to itself.
    shown_ = row;
    // setChecked() does not emit clicked, so filling the boxes here cannot report a flip.
    include_->setChecked(row.included);
    include_->setEnabled(import_stage::includeEnabled(row));
    name_->setFullText(QString::fromStdString(import_stage::sourceFileName(row)));
    const auto proposed = import_stage::shownProposedName(row);
    arrow_->setVisible(proposed.has_value());
    proposed_->setVisible(proposed.has_value());
    proposed_->setFullText(QString::fromStdString(proposed.value_or(std::string())));

    const auto badge = import_stage::collisionBadge(row.status);
    // Without a badge the old text and fill stay in the hidden widget; they are set afresh when a
    // badge returns.
    badge_->setVisible(badge.has_value());
    if (badge) {
        const QColor colour =
            row.status == CollisionStatus::renamed ? style::appAccentColor() : view_style::secondaryText();
        badgeText_->setText(QString::fromStdString(*badge));
        view_style::setTextColor(badgeText_, colour);
        badge_->setFill(withAlpha(colour, 0.15));
    }
    sidecar_->setVisible(row.proposedSidecarName.has_value());
    size_->setText(QString::fromStdString(numfmt::byteCount(row.source.fileSizeBytes)));

    speech_->setChecked(row.hasSpeech);
    auto_->setChecked(row.autoTranscribeOnImport);
    auto_->setEnabled(row.hasSpeech);
    auto_->setToolTip(QString::fromStdString(import_stage::rowAutoTranscribeToolTip(row)));
    view_style::setTextColor(autoLabel_, withAlpha(view_style::secondaryText(), row.hasSpeech ? 1.0 : 0.4));

    const double opacity = import_stage::rowOpacity(row);
    // The effect is installed only while the row is dimmed. setGraphicsEffect() takes ownership,
    // so a further dimmed row reuses the installed effect and changes just its opacity, and
    // passing nullptr deletes it once the opacity is back to 1.
    if (opacity < 1.0) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

}  // namespace dorvik
