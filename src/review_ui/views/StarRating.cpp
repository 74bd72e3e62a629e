/*
 * Shows a rating as star buttons with a clear button beside them and reports clicks through
 * ratingChosen. A click does not change rating_; only setRating() does, so the stars follow once
 * the owner calls it. refresh() derives the icons, check states and sizes from rating_ and the
 * text scale, and can run at any time after construction.
 */
#include "review_ui/views/StarRating.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/ReviewControlRules.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace dorvik {
namespace {

QToolButton* plainButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    view_style::setLook(b, view_style::Look::plainSymbolButton);
    return b;
}

}  // namespace

StarRating::StarRating(TextScaler* scaler, QWidget* parent) : QWidget(parent), scaler_(scaler) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int n = 1; n <= review_controls::kStarCount; ++n) {
        QToolButton* star = plainButton(this);
        star->setObjectName(QStringLiteral("star%1").arg(n));
        star->setAccessibleName(review_controls::starLabel(n));
        star->setToolTip(review_controls::starLabel(n));
        // Checkable so that assistive tools read filled stars as selected; the state follows the rating.
        star->setCheckable(true);
        connect(star, &QToolButton::clicked, this, [this, n] {
            // The click has already flipped the button's own check state. This puts back what
            // rating_ says, so a choice the owner does not accept leaves no star wrongly checked.
            refresh();
            emit ratingChosen(review_controls::ratingAfterStarClick(rating_, n));
        });
        stars_[n - 1] = star;
        row->addWidget(star);
    }
    clear_ = plainButton(this);
    clear_->setObjectName(QStringLiteral("clearRating"));
    clear_->setAccessibleName(review_controls::kClearRatingLabel);
    clear_->setToolTip(review_controls::kClearRatingHelp);
    connect(clear_, &QToolButton::clicked, this, [this] { emit ratingChosen(0); });
    row->addWidget(clear_);
    connect(scaler_, &TextScaler::scaleChanged, this, &StarRating::refresh);
    // Has to come last, since it uses all the stars and the clear button.
    refresh();
}

void StarRating::setRating(int rating) {
    if (rating == rating_) return;
    rating_ = rating;
    refresh();
}

void StarRating::refresh() {
    QColor empty = view_style::secondaryText();
    empty.setAlphaF(empty.alphaF() * float(review_controls::emptyStarOpacity(view_style::increasedContrast())));
    // Sizes follow the text scale: at 1.5 a star is 27 and the clear symbol 21.
    const int starSize = qRound(18 * scaler_->scale());
    for (int n = 1; n <= review_controls::kStarCount; ++n) {
        QToolButton* star = stars_[n - 1];
        const bool filled = review_controls::isStarFilled(rating_, n);
        star->setIcon(filled ? symbols::icon(QStringLiteral("star.fill"), style::appAccentColor())
                             : symbols::icon(QStringLiteral("star"), empty));
        star->setIconSize(QSize(starSize, starSize));
        // This sends toggled but not clicked, so a refresh never reports a rating.
        star->setChecked(filled);
    }
    const int clearSize = qRound(14 * scaler_->scale());
    clear_->setIcon(symbols::icon(QStringLiteral("xmark.circle"), view_style::tertiaryText()));
    clear_->setIconSize(QSize(clearSize, clearSize));
    clear_->setVisible(review_controls::showsClearButton(rating_));
}

}  // namespace dorvik
