/*
 * Shows a clip's subclips under a clickable header and slides the list open or shut by animating
 * the scroll area's maximum height. The open state is not kept here: toggle() asks the editor to
 * flip it, and refresh(), run when the panel flags change, reads it back and moves the height.
 * setVideo() feeds the list, and a subclip chosen there is handed to the view.
 */
#include "workspace/views/SubclipDrawerView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/views/SubclipListView.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/SubclipEditor.h"
#include "workspace/SubclipEditorRules.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace dorvik {

namespace rules = subclip_editor_rules;

SubclipDrawerView::SubclipDrawerView(ProjectLoadedView& view, SubclipEditor& editor,
                                     std::shared_ptr<DebounceClock> clock, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), view_(view), editor_(editor), scaler_(scaler) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_style::divider(this, 0.4));

    header_ = new QWidget(this);
    view_style::fillBackground(header_, style::barGround());
    // A plain QWidget has no clicked signal, so clicks on the header are caught in eventFilter().
    // The two labels ignore mouse events, which then travel up to the header.
    header_->installEventFilter(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(header_);
    icon->setPixmap(symbols::icon("scissors", view_style::secondaryText()).pixmap(14, 14));
    row->addWidget(icon);
    title_ = new QLabel(header_);
    scaler_->apply(title_, 12, QFont::Medium);
    row->addWidget(title_);
    row->addStretch(1);
    toggle_ = new QToolButton(header_);
    toggle_->setAutoRaise(true);
    toggle_->setFixedSize(28, 22);
    view_style::setLook(toggle_, view_style::Look::roundToggleButton);
    scaler_->apply(toggle_, 12, QFont::DemiBold);
    connect(toggle_, &QToolButton::clicked, this, [this] { toggle(); });
    row->addWidget(toggle_);
    layout->addWidget(header_);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_style::fillBackground(scroll_->viewport(), style::panelGround());
    // Needs no parent, as the scroll area takes ownership in setWidget().
    auto* inset = new QWidget;
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(16, 8, 16, 8);
    list_ = new SubclipListView(view_.store(), std::move(clock), scaler_, inset);
    insetLayout->addWidget(list_);
    scroll_->setWidget(inset);
    // Starts shut; refresh() raises the limit when the list is to be shown.
    scroll_->setMaximumHeight(0);
    layout->addWidget(scroll_);
    connect(list_, &SubclipListView::subclipSelected, this, [this](const Subclip& s) { view_.enterSubclip(s); });

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(rules::kDrawerAnimationMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& height) { scroll_->setMaximumHeight(height.toInt()); });

    connect(&view_.panels(), &PanelFlags::changed, this, &SubclipDrawerView::refresh);
    connect(&view_.selection(), &ListSelection::changed, this, &SubclipDrawerView::refresh);
    refresh();
}

void SubclipDrawerView::setVideo(const VideoItem& clip) {
    // The list is rebuilt only for a new clip or new subclips: rebuilding would end a label edit in progress.
    if (clip == clip_) return;
    clip_ = clip;
    list_->setVideo(clip_);
    // The count in the title, the chevron's enabled state and whether the list may show all depend
    // on the new clip.
    refresh();
}

// The flag can stay open while a clip has no subclips: the list is shut for that clip and shown
// again for the next one that has some.
bool SubclipDrawerView::isListShown() const { return !clip_.subclips.empty() && view_.panels().subclipDrawerOpen(); }

void SubclipDrawerView::toggle() {
    // The header still takes clicks while the button is disabled, so the check has to be here too.
    if (clip_.subclips.empty()) return;
    editor_.toggleSubclipDrawer();
}

bool SubclipDrawerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Letting go outside the header cancels the click, because the widget that took the press
        // also gets the release wherever the pointer is.
        if (mouse->button() == Qt::LeftButton && header_->rect().contains(mouse->position().toPoint())) toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SubclipDrawerView::refresh() {
    const auto count = static_cast<long long>(clip_.subclips.size());
    const bool open = view_.panels().subclipDrawerOpen();
    title_->setText(QString::fromStdString(rules::drawerTitle(count)));
    toggle_->setIcon(symbols::icon(open ? "chevron.down" : "chevron.up"));
    toggle_->setToolTip(QString::fromStdString(rules::drawerToggleHelp(open)));
    toggle_->setEnabled(count > 0);
    // Made on the first call and reused afterwards; setting a new effect each time would delete
    // the one before.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(toggle_->graphicsEffect());
    if (!dim) {
        dim = new QGraphicsOpacityEffect(toggle_);
        toggle_->setGraphicsEffect(dim);
    }
    dim->setOpacity(count > 0 ? 1.0 : 0.3);
    list_->setActiveSubclipId(view_.selection().activeSubclipId());

    const int target = isListShown() ? rules::kDrawerListMaxHeight : 0;
    const int current = scroll_->maximumHeight();
    if (current == target || (animation_->state() == QAbstractAnimation::Running && animation_->endValue() == target))
        return;
    animation_->stop();
    // Nobody sees a hidden drawer move, so the height jumps straight to its end.
    if (!isVisible()) {
        scroll_->setMaximumHeight(target);
        return;
    }
    // Starting from the present height lets the drawer turn round halfway: stopped at 90 while
    // opening, it closes from 90 to 0, still over the full duration.
    animation_->setStartValue(current);
    animation_->setEndValue(target);
    animation_->start();
}

}  // namespace dorvik
