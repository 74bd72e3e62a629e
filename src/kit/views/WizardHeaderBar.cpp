/*
 * Builds a row of breadcrumbs in its constructor and turns clicks on them into signals, leaving it
 * to the listener to dismiss the sheet or close the project. The project crumb and the separator
 * after it are kept as members because setProjectName shows, hides and relabels them later. The
 * bar paints its own background.
 */
#include "kit/views/WizardHeaderBar.h"

#include "app/HomeTexts.h"
#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace dorvik {
namespace {

QPushButton* crumb(const QString& text, const QString& toolTip, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(toolTip);
    view_style::setLook(b, view_style::Look::crumbButton);
    return b;
}

QLabel* separator(TextScaler* scaler, QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("/"), parent);
    scaler->apply(l, 14);
    view_style::setTextColor(l, view_style::secondaryText());
    return l;
}

}  // namespace

WizardHeaderBar::WizardHeaderBar(const QString& pageTitle, TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wizardHeaderBar"));
    setMinimumHeight(38);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbols::icon(QStringLiteral("play.rectangle.fill"), dorvik::style::appAccentColor()).pixmap(16, 16));
    row->addWidget(symbol);

    QPushButton* home = crumb(QStringLiteral("Quivane Dorvik"), QStringLiteral("Close project and return to Home"), this);
    home->setObjectName(QStringLiteral("homeCrumb"));
    scaler->apply(home, 14, QFont::DemiBold);
    // Its own colour: the sheets that host this bar may tint their palette for their panels.
    view_style::setTextColor(home, view_style::primaryText());
    // Order matters here: directly connected slots of backRequested finish before
    // closeProjectRequested goes out, so the sheet is told to leave while the project is still
    // open.
    connect(home, &QPushButton::clicked, this, [this] {
        emit backRequested();
        emit closeProjectRequested();
    });
    row->addWidget(home);
    row->addWidget(separator(scaler, this));

    // The text stays empty until setProjectName supplies a name; only the tooltip depends on the
    // page.
    projectCrumb_ = crumb({}, home_text::projectCrumbToolTip(pageTitle), this);
    projectCrumb_->setObjectName(QStringLiteral("projectCrumb"));
    scaler->apply(projectCrumb_, 14);
    view_style::setTextColor(projectCrumb_, view_style::secondaryText());
    connect(projectCrumb_, &QPushButton::clicked, this, &WizardHeaderBar::backRequested);
    row->addWidget(projectCrumb_);
    secondSeparator_ = separator(scaler, this);
    row->addWidget(secondSeparator_);

    auto* title = new QLabel(pageTitle, this);
    title->setObjectName(QStringLiteral("pageTitle"));
    scaler->apply(title, 14);
    row->addWidget(title);
    row->addStretch();
    // Must come after both members are created, since setProjectName dereferences them. The bar
    // thus starts as application / page.
    setProjectName(std::nullopt);
}

void WizardHeaderBar::setProjectName(const std::optional<QString>& name) {
    projectCrumb_->setVisible(name.has_value());
    secondSeparator_->setVisible(name.has_value());
    // The old text stays in the hidden button and is replaced when a name next arrives.
    if (!name) return;
    // One line, shortened in the middle when it does not fit.
    const QFontMetrics fm(projectCrumb_->font());
    // The limit is 360 pixels in the crumb's current font, so a shorter name is shown whole and a
    // longer one keeps its beginning and end.
    projectCrumb_->setText(fm.elidedText(*name, Qt::ElideMiddle, 360));
}

void WizardHeaderBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), style::panelGround());
}

}  // namespace dorvik
