/*
 * Sizes and paints a flag pill and turns a click into toggleRequested without flipping the flag
 * itself. What is drawn follows on_, which setOn alone changes after construction. sizeHint and
 * paintEvent both build on titleFont, iconSize and kGap, so a change to the pill's arrangement has
 * to be made in both.
 */
#include "review_ui/views/FlagButton.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/ReviewControlRules.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace dorvik {
namespace {

constexpr double kPadX = 12, kPadY = 6, kGap = 6;

}  // namespace

FlagButton::FlagButton(const QString& title, const QString& symbol, const std::optional<QString>& shortcut,
                       const QColor& activeColor, TextScaler* scaler, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), activeColor_(activeColor), scaler_(scaler) {
    setText(title);
    setToolTip(review_controls::flagHelp(title, shortcut));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Checkable so that assistive tools read the flag's state; the state follows setOn only.
    setCheckable(true);
    // Qt has already flipped the checked state when clicked arrives, so it is put back to on_
    // before the wish is reported. setChecked emits no clicked, so this cannot loop.
    connect(this, &QAbstractButton::clicked, this, [this] {
        setChecked(on_);
        emit toggleRequested();
    });
    // A new text scale changes both the size hint and the drawing, so the parent layout is told as
    // well.
    connect(scaler_, &TextScaler::scaleChanged, this, [this] { updateGeometry(); update(); });
}

void FlagButton::setOn(bool on) {
    on_ = on;
    setChecked(on);
    update();
}

QFont FlagButton::titleFont() const { return scaler_->font(13, QFont::Medium); }
double FlagButton::iconSize() const { return 12 * scaler_->scale(); }

QSize FlagButton::sizeHint() const {
    const QFontMetricsF fm(titleFont());
    // At scale 1 a title 40 wide gives 12 + 12 + 6 + 40 + 12 = 82.
    const double w = kPadX + iconSize() + kGap + fm.horizontalAdvance(text()) + kPadX;
    const double h = std::max(iconSize(), fm.height()) + 2 * kPadY;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void FlagButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor fill = on_ ? activeColor_ : style::veil(qRound(255 * 0.08));
    p.fillPath(capsule, fill);
    p.setClipPath(capsule);

    const QColor ink = on_ ? style::inkOnAccent() : view_style::primaryText();
    const double icon = iconSize();
    const QFontMetricsF fm(titleFont());
    const double content = icon + kGap + fm.horizontalAdvance(text());
    // At the hinted width this comes to about kPadX: (82 - 58) / 2 = 12. Extra width is split
    // evenly between both sides.
    double x = (r.width() - content) / 2;
    const QRectF iconRect(x, (r.height() - icon) / 2, icon, icon);
    p.drawPixmap(iconRect.toRect(), symbols::icon(symbol_, ink).pixmap(QSize(64, 64)));
    x += icon + kGap;
    p.setFont(titleFont());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) view_style::paintControlBorder(p, r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, 0.5);
}

}  // namespace dorvik
