/*
 * Builds the bar above the workspace: a title button that closes the project, the project's name,
 * and two icon buttons that run callbacks given by the owner. The constructor does nearly all the
 * work and wires two lasting updates: a project change renews the name, and a text scale change
 * resizes the icons. The store and the scaler are held without ownership and are used for as long
 * as the bar lives.
 */
#include "workspace/views/ProjectHeaderBar.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "platform/Background.h"
#include "kit/views/ElidedLabel.h"
#include "store/ProjectStore.h"
#include "workspace/ProjectHeaderTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace dorvik {
namespace {

constexpr char kLog[] = "ProjectHeaderBar";
constexpr double kAppSymbolSize = 16;
constexpr double kButtonSymbolSize = 13;
constexpr int kButtonFrame = 22;

QToolButton* accentButton(const QString& symbol, const QString& label, const QString& toolTip, QWidget* parent) {
    QToolButton* b = view_style::symbolButton(symbol, kButtonSymbolSize, toolTip, parent);
    // Replaces the icon the helper set with one in the accent colour. The button shows no text, so
    // the accessible name below is what a screen reader has to go by.
    b->setIcon(symbols::icon(symbol, style::appAccentColor()));
    b->setAccessibleName(label);
    b->setFixedSize(kButtonFrame, kButtonFrame);
    return b;
}

QHBoxLayout* group() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

}  // namespace

ProjectHeaderBar::ProjectHeaderBar(ProjectStore& store, TextScaler* scaler, std::function<void()> onShowShortcuts,
                                   std::function<void()> openUserGuide, QWidget* parent)
    : QWidget(parent), store_(store) {
    namespace ph = project_header;
    setObjectName(QStringLiteral("projectHeaderBar"));
    setMinimumHeight(38);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(10);

    QHBoxLayout* left = group();
    auto* appSymbol = new QLabel(this);
    left->addWidget(appSymbol);
    title_ = new QPushButton(ph::kTitle, this);
    title_->setObjectName(QStringLiteral("closeProjectButton"));
    title_->setFlat(true);
    title_->setCursor(Qt::PointingHandCursor);
    title_->setToolTip(ph::kTitleToolTip);
    view_style::setLook(title_, view_style::Look::plainTextButton);
    scaler->apply(title_, 14, QFont::DemiBold);
    view_style::setTextColor(title_, view_style::primaryText());
    // The store flushes a pending save before it lets the project go; the bar does not wait for it.
    connect(title_, &QPushButton::clicked, this, [this] { background::detach(store_.close(), kLog); });
    left->addWidget(title_);
    auto* separator = new QLabel(ph::kSeparator, this);
    scaler->apply(separator, 14);
    view_style::setTextColor(separator, view_style::secondaryText());
    left->addWidget(separator);
    name_ = new ElidedLabel(1, Qt::ElideMiddle, this);
    name_->setObjectName(QStringLiteral("projectName"));
    scaler->apply(name_, 14);
    view_style::setTextColor(name_, view_style::secondaryText());
    // A long name gives way (shortened in the middle) before the buttons on the right do.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With an ignored size hint and the only stretch in its group, the name takes whatever width
    // the other items leave, however long its text is.
    left->addWidget(name_, 1);
    row->addLayout(left, 1);

    QHBoxLayout* right = group();
    shortcuts_ = accentButton(ph::kShortcutsSymbol, ph::kShortcutsLabel, ph::kShortcutsToolTip, this);
    connect(shortcuts_, &QToolButton::clicked, this, [f = std::move(onShowShortcuts)] {
        // An empty callback is allowed; the button then does nothing.
        if (f) f();
    });
    right->addWidget(shortcuts_);
    guide_ = accentButton(ph::kUserGuideSymbol, ph::kUserGuideLabel, ph::kUserGuideToolTip, this);
    connect(guide_, &QToolButton::clicked, this, [f = std::move(openUserGuide)] {
        if (f) f();
    });
    right->addWidget(guide_);
    row->addLayout(right);

    // Used both for the first layout and after each scale change. It reads shortcuts_ and guide_,
    // so it may only run once both buttons exist.
    const auto applySymbolSizes = [this, appSymbol, scaler] {
        const auto side = [scaler](double size) { return qRound(style::scaledPointSize(size, scaler->scale())); };
        const int app = side(kAppSymbolSize);
        appSymbol->setPixmap(symbols::icon(ph::kAppSymbol, style::appAccentColor()).pixmap(app, app));
        const int button = side(kButtonSymbolSize);
        // The frame grows only when the icon needs it: an icon of 13 asks for 19 and keeps the
        // frame at 22, while one of 20 widens it to 26.
        const int frame = std::max(kButtonFrame, button + 6);
        for (QToolButton* b : {shortcuts_, guide_}) {
            b->setIconSize(QSize(button, button));
            b->setFixedSize(frame, frame);
        }
    };
    applySymbolSizes();
    connect(scaler, &TextScaler::scaleChanged, this, applySymbolSizes);

    connect(&store_, &ProjectStore::projectChanged, this, &ProjectHeaderBar::showProjectName);
    // The signal reports later changes only, so the name of a project that is already open is
    // fetched here.
    showProjectName();
}

void ProjectHeaderBar::showProjectName() {
    const std::optional<QString> name = project_header::projectName(store_.project());
    // Without a name the label is hidden and its text emptied, so no earlier project's name stays
    // behind in it.
    name_->setVisible(name.has_value());
    name_->setFullText(name.value_or(QString()));
}

void ProjectHeaderBar::paintEvent(QPaintEvent*) {
    // The bar paints its own ground; its child widgets are drawn on top of it afterwards.
    QPainter(this).fillRect(rect(), style::panelGround());
}

}  // namespace dorvik
