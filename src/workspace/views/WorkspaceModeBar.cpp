/*
 * Builds a centred row of an import button, a capsule of workspace tabs and an export button, and
 * reports their clicks as signals. Clicking a tab does not make it current: the bar emits
 * workspaceRequested, and the highlight moves only through setCurrentMode(). The tabs draw
 * themselves and bring their own accessibility interface, which reports the current one as
 * selected. setHasSelects() decides whether export can be used.
 */
#include "workspace/views/WorkspaceModeBar.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "workspace/WorkspaceTabs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPushButton>

namespace dorvik {

namespace {

// In pixels, on either side of the tabs.
constexpr int kGroupGap = 52;

// One workspace tab: symbol and title on a rounded shape, black on the accent colour when current.
class TabButton : public QAbstractButton {
public:
    // The static's initialiser runs once, with the first tab, so the factory is installed a single
    // time however many tabs follow.
    TabButton(const workspace_tabs::Tab& tab, TextScaler* scaler, QWidget* parent)
        : QAbstractButton(parent), tab_(tab), scaler_(scaler) {
        // Before anything that tells assistive technology about this button: an interface made earlier would be
        // the plain button's, kept for the button's life.
        static const bool accessible = (QAccessible::installFactory(&TabButton::accessibleFor), true);
        (void)accessible;
        setText(QString::fromUtf8(tab.title));
        setAccessibleName(QString::fromStdString(workspace_tabs::accessibilityLabel(tab)));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // sizeHint() measures with the scaler's font, so the layout has to ask again after a
        // change of scale.
        connect(scaler_, &TextScaler::scaleChanged, this, [this] { updateGeometry(); });
    }

    bool isCurrent() const { return current_; }
    void setCurrent(bool current) {
        // Without this, setCurrentMode() would announce a change for each tab, also for those that
        // stay as they are.
        if (current == current_) return;
        current_ = current;
        update();
        // The event says which state changed, not its new value; that is read from state(), so
        // current_ must be set first.
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }

    QSize sizeHint() const override {
        const QFontMetrics fm(scaler_->font(13, QFont::Medium));
        const int symbol = fm.height();
        // paintEvent() relies on the same 14, 6 and 14 across. With a font 16 high and a title 50
        // wide the tab is 14 + 16 + 6 + 50 + 14 = 100 by 30.
        return {14 + symbol + 6 + fm.horizontalAdvance(text()) + 14, 7 + fm.height() + 7};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor foreground = current_ ? style::inkOnAccent() : view_style::primaryText();
        if (current_) {
            p.setPen(Qt::NoPen);
            p.setBrush(style::appAccentColor());
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QFont font = scaler_->font(13, QFont::Medium);
        const QFontMetrics fm(font);
        const int side = fm.height();
        const QRect symbol(14, (height() - side) / 2, side, side);
        // Drawn 2 inside its square on each side: 12 across for a font 16 high.
        symbols::icon(QString::fromUtf8(tab_.symbol), foreground).paint(&p, symbol.adjusted(2, 2, -2, -2));
        p.setFont(font);
        p.setPen(foreground);
        // QRect::right() is the last pixel inside, hence the 1: for a square of 16 at 14 it gives
        // 29, and the title starts at 36.
        p.drawText(QRect(symbol.right() + 1 + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    // A button to assistive technology, selected while its workspace is the current one.
    class Accessible : public QAccessibleWidget {
    public:
        explicit Accessible(TabButton* tab) : QAccessibleWidget(tab, QAccessible::Button) {}
        QAccessible::State state() const override {
            QAccessible::State state = QAccessibleWidget::state();
            state.selectable = true;
            state.selected = static_cast<const TabButton*>(widget())->isCurrent();
            return state;
        }
        // The base class offers no press action, so it is named here and carried out in
        // doAction().
        QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
        void doAction(const QString& name) override {
            // click() emits clicked just as the mouse does, and does nothing on a disabled button.
            if (name == pressAction())
                static_cast<TabButton*>(widget())->click();
            else
                QAccessibleWidget::doAction(name);
        }
    };
    static QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
        // TabButton has no Q_OBJECT, so qobject_cast cannot pick it out. For other objects the
        // null result sends Qt on to the next factory.
        auto* tab = dynamic_cast<TabButton*>(object);
        return tab ? new Accessible(tab) : nullptr;
    }

    workspace_tabs::Tab tab_;
    TextScaler* scaler_;
    bool current_ = false;
};

// The tabs' shared capsule: white at 0.18 on a 9-point rounded rectangle with the control border.
class TabStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(style::veil(qRound(0.18 * 255)));
        // Half a pixel in, so that a thin border along the edge stays sharp and is not cut off.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, 9, 9);
        view_style::paintControlBorder(p, r, 9, 0.3);
    }
};

QPushButton* barButton(const char* label, const char* symbol, TextScaler* scaler, QWidget* parent) {
    auto* button = new QPushButton(symbols::icon(QString::fromUtf8(symbol)), QString::fromUtf8(label), parent);
    view_style::styleBorderedButton(button);
    scaler->apply(button, 13);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

WorkspaceModeBar::WorkspaceModeBar(TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(0);

    import_ = barButton(workspace_tabs::kImportLabel, workspace_tabs::kImportSymbol, scaler, this);
    import_->setToolTip(QString::fromUtf8(workspace_tabs::kImportHelp));
    // Has to follow the text: QAbstractButton::setText() replaces the shortcut with the text's
    // mnemonic.
    import_->setShortcut(QKeySequence(QString::fromUtf8(workspace_tabs::kImportKey)));
    connect(import_, &QPushButton::clicked, this, &WorkspaceModeBar::importRequested);

    tabs_ = new TabStrip(this);
    auto* tabRow = new QHBoxLayout(tabs_);
    tabRow->setContentsMargins(4, 4, 4, 4);
    tabRow->setSpacing(2);
    for (const workspace_tabs::Tab& tab : workspace_tabs::offered()) {
        auto* button = new TabButton(tab, scaler, tabs_);
        tabRow->addWidget(button, 0, Qt::AlignVCenter);
        tabButtons_[tab.mode] = button;
        // The lambda outlives the loop, so it captures a copy of the mode.
        const DorvikMode mode = tab.mode;
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            emit workspaceRequested(mode);
        });
    }

    export_ = barButton(workspace_tabs::kExportLabel, workspace_tabs::kExportSymbol, scaler, this);
    export_->setShortcut(QKeySequence(QString::fromUtf8(workspace_tabs::kExportKey)));
    connect(export_, &QPushButton::clicked, this, &WorkspaceModeBar::exportRequested);

    // Equal stretches centre the row as a whole; the tabs are in the exact middle only when both
    // buttons are equally wide.
    row->addStretch(1);
    row->addWidget(import_, 0, Qt::AlignVCenter);
    row->addSpacing(kGroupGap);
    row->addWidget(tabs_, 0, Qt::AlignVCenter);
    row->addSpacing(kGroupGap);
    row->addWidget(export_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The setters reach into the tabs and the export button, so they come last.
    setCurrentMode(DorvikMode::review);
    setHasSelects(false);
}

QAbstractButton* WorkspaceModeBar::tab(DorvikMode mode) const {
    const auto it = tabButtons_.find(mode);
    // Null for a mode without a tab.
    return it == tabButtons_.end() ? nullptr : it->second;
}

void WorkspaceModeBar::setCurrentMode(DorvikMode mode) {
    // A mode without a tab leaves none current. The cast holds because the constructor puts only
    // TabButtons in the map.
    for (const auto& [m, button] : tabButtons_) static_cast<TabButton*>(button)->setCurrent(m == mode);
}

void WorkspaceModeBar::setHasSelects(bool hasSelects) {
    // Disabling also turns off the shortcut, while the tooltip still appears.
    export_->setEnabled(hasSelects);
    export_->setToolTip(QString::fromUtf8(workspace_tabs::exportHelp(hasSelects)));
}

void WorkspaceModeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), style::barGround());
}

}  // namespace dorvik
