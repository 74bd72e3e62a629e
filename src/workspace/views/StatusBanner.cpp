/*
 * Lays out a symbol, a wrapping text and a close button in one row and paints an opaque, tinted
 * ground under them. The close button only emits dismissRequested; the banner neither hides itself
 * nor clears its text. oneLineWidth() adds up the parts of that same row.
 */
#include "workspace/views/StatusBanner.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace dorvik {

StatusBanner::StatusBanner(TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    info_ = new QLabel(this);
    const int side = QFontMetrics(scaler->font(12)).height();
    info_->setPixmap(symbols::icon(QStringLiteral("info.circle")).pixmap(side, side));
    text_ = new QLabel(this);
    scaler->apply(text_, 13);
    // Shown as written: by default a QLabel guesses whether its text is rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    close_ = view_style::symbolButton(QStringLiteral("xmark"), 12, QString(), this);
    close_->setAccessibleName(QStringLiteral("Dismiss"));
    close_->setIcon(symbols::icon(QStringLiteral("xmark"), view_style::secondaryText()));
    connect(close_, &QToolButton::clicked, this, &StatusBanner::dismissRequested);
    row->addWidget(info_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(close_, 0, Qt::AlignVCenter);
}

void StatusBanner::setMessage(const QString& text) { text_->setText(text); }

QString StatusBanner::message() const { return text_->text(); }

int StatusBanner::oneLineWidth() const {
    const auto* row = static_cast<const QHBoxLayout*>(layout());
    const QMargins margins = row->contentsMargins();
    const int frame = 2 * text_->frameWidth() + 2 * text_->margin() + 1;  // the label's own edges, rounding
    // Three items have two gaps. A symbol 15 wide, text of 200, a frame of 1 and a button 20 wide
    // take 16 + 15 + 200 + 1 + 20 + 16 + 16 = 284.
    return margins.left() + info_->sizeHint().width() + text_->fontMetrics().horizontalAdvance(text_->text()) +
           frame + close_->sizeHint().width() + 2 * row->spacing() + margins.right();
}

void StatusBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // It lies over the header bar: the tint goes on the window's own ground, not on what is beneath.
    p.fillRect(rect(), palette().color(QPalette::Window));
    QColor fill = style::appAccentColor();
    fill.setAlphaF(0.18f);
    p.fillRect(rect(), fill);
}

}  // namespace dorvik
