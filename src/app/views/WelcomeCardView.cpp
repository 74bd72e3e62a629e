#include "app/views/WelcomeCardView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {

WelcomeCardView::WelcomeCardView(bool showStartButtons, bool showSampleButton, QWidget* parent)
    : CardOverlay(460, parent), scaler_(new TextScaler(1.0, this)) {
    setObjectName(QStringLiteral("welcomeCard"));
    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    QToolButton* close = view_style::symbolButton(QStringLiteral("xmark.circle.fill"), 18, {}, card());
    close->setObjectName(QStringLiteral("closeWelcome"));
    close->setAccessibleName(QStringLiteral("Close welcome"));
    connect(close, &QToolButton::clicked, this, &WelcomeCardView::dismissRequested);
    closeRow->addWidget(close);
    column->addLayout(closeRow);

    auto* symbol = new QLabel(card());
    symbol->setPixmap(symbols::icon(QStringLiteral("film.stack"), dorvik::style::appAccentColor()).pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    column->addSpacing(14);

    auto* title = new QLabel(QStringLiteral("Welcome to Quivane Dorvik"), card());
    scaler_->apply(title, 22, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(10);

    auto* body = new QLabel(QStringLiteral("Quivane Dorvik turns a folder of footage into finished selects. Review, "
                                           "transcribe, reframe, and grade, then export."),
                            card());
    scaler_->apply(body, 14);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setContentsMargins(8, 0, 8, 0);
    view_style::setTextColor(body, view_style::secondaryText());
    column->addWidget(body);

    // The start buttons stand 24 points below the text, "Skip" 16 points below them, or 24 points
    // below the text when there are none.
    startRow_ = new QWidget(card());
    auto* row = new QHBoxLayout(startRow_);
    row->setContentsMargins(0, 24, 0, 0);
    row->setSpacing(12);
    row->addStretch();
    if (showSampleButton) {
        auto* sample = new QPushButton(QStringLiteral("Open Sample Project"), startRow_);
        sample->setObjectName(QStringLiteral("welcomeOpenSample"));
        scaler_->apply(sample, 14, QFont::Medium);
        view_style::styleAccentButton(sample, true);
        connect(sample, &QPushButton::clicked, this, &WelcomeCardView::openSampleRequested);
        row->addWidget(sample);
    }
    auto* create = new QPushButton(QStringLiteral("New Project"), startRow_);
    create->setObjectName(QStringLiteral("welcomeNewProject"));
    create->setProperty("prominent", !showSampleButton);
    scaler_->apply(create, 14, QFont::Medium);
    view_style::styleAccentButton(create, !showSampleButton);
    connect(create, &QPushButton::clicked, this, &WelcomeCardView::newProjectRequested);
    row->addWidget(create);
    row->addStretch();
    for (auto* b : startRow_->findChildren<QPushButton*>()) b->setAutoDefault(false);
    column->addWidget(startRow_);
    skipGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(skipGap_);
    setShowStartButtons(showStartButtons);

    QPushButton* skip = view_style::quietTextButton(QStringLiteral("Skip"), card());
    skip->setObjectName(QStringLiteral("welcomeSkip"));
    scaler_->apply(skip, 13);
    connect(skip, &QPushButton::clicked, this, &WelcomeCardView::dismissRequested);
    column->addWidget(skip, 0, Qt::AlignHCenter);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &WelcomeCardView::dismissRequested);
    connect(this, &CardOverlay::backdropClicked, this, &WelcomeCardView::dismissRequested);
}

void WelcomeCardView::setShowStartButtons(bool show) {
    startRow_->setVisible(show);
    skipGap_->changeSize(0, show ? 16 : 24, QSizePolicy::Minimum, QSizePolicy::Fixed);
    card()->layout()->invalidate();
}

}  // namespace dorvik
