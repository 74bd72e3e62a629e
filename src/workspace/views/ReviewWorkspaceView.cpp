/*
 * Lays out the review workspace: a filter row over a splitter with the list column on the left and
 * the player on the right. What the user does goes to the review state, the edits or the actions,
 * and their change signals lead back to refresh, which reads everything anew and picks the
 * column's page. showColumnPage swaps the list and the clip info, animated where motion is
 * allowed. The event filter does what the layouts do not: it keeps the info button in its corner
 * and sizes the column until the user drags the handle.
 */
#include "workspace/views/ReviewWorkspaceView.h"

#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/views/FilterBar.h"
#include "review_ui/views/InspectorView.h"
#include "store/ProjectStore.h"
#include "workspace/ListColumn.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/ReviewEdits.h"
#include "workspace/ReviewWorkspaceActions.h"
#include "workspace/views/ClipListView.h"
#include "workspace/views/SlideFade.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvik {

namespace {

// Takes a level from 0 to 1 and gives an opaque colour: grey(0.08) is about 20 of 255 in each
// channel.
QColor grey(double white) { return QColor::fromRgbF(float(white), float(white), float(white)); }

}  // namespace

ReviewWorkspaceView::ReviewWorkspaceView(ProjectLoadedView& view, ReviewEdits& edits, ReviewWorkspaceActions& actions,
                                         ThumbnailCache& clipThumbnails, ThumbnailCache& subclipThumbnails,
                                         std::shared_ptr<DebounceClock> clock, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), view_(view), actions_(actions) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    filterRow_ = new QWidget(this);
    auto* filterColumn = new QVBoxLayout(filterRow_);
    filterColumn->setContentsMargins(0, 0, 0, 0);
    filterColumn->setSpacing(0);
    // The edits are not kept as a member, so the two callbacks hold this pointer; the object must
    // outlive the filter bar.
    ReviewEdits* editsPtr = &edits;
    filterBar_ = new FilterBar(
        view.reviewState(), view.visibleRowCount(), view.totalRowCount(), [editsPtr] { editsPtr->markVisibleSelects(); },
        [editsPtr] { editsPtr->clearVisibleSelects(); }, scaler, filterRow_);
    view_style::fillBackground(filterBar_, grey(0.08));
    filterColumn->addWidget(filterBar_);
    filterColumn->addWidget(view_style::divider(filterRow_));
    column->addWidget(filterRow_);

    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    column->addWidget(split_, 1);

    // The list column: the clip list or the clip-info panel, with the info button over its corner.
    column_ = new QWidget(split_);
    column_->setMinimumWidth(list_column::kMinimumWidth);
    column_->setMaximumWidth(list_column::kMaximumWidth);
    view_style::fillBackground(column_, grey(0.1));
    column_->installEventFilter(this);
    columnStack_ = new QStackedLayout(column_);
    columnStack_->setContentsMargins(0, 0, 0, 0);

    listPage_ = new QWidget(column_);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 10, 0, 0);
    listColumn->setSpacing(0);
    auto* header = new QWidget(listPage_);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 6, 10, 6);
    headerRow->setSpacing(6);
    large_ = new QuivaneCheckbox(QStringLiteral("Large thumbnails"), scaler, header, 14, 3, 8);
    // The scaler is dereferenced here, so this view needs one that is not null.
    scaler->apply(large_, 12);
    large_->setToolTip(QStringLiteral("Switch to full-width thumbnail-on-top cards (default: compact rows)."));
    large_->setCheckable(true);
    // Set before the connect below, so that taking over the stored value does not write it back to
    // the review state.
    large_->setChecked(view.reviewState().useLargeThumbnails());
    connect(large_, &QuivaneCheckbox::toggled, this, [this](bool on) { view_.reviewState().setUseLargeThumbnails(on); });
    headerRow->addWidget(large_);
    headerRow->addStretch(1);
    listColumn->addWidget(header);
    listColumn->addWidget(view_style::divider(listPage_, 0.4));
    list_ = new ClipListView(view, clipThumbnails, subclipThumbnails, std::move(clock), scaler, listPage_);
    listColumn->addWidget(list_, 1);
    columnStack_->addWidget(listPage_);

    infoPage_ = new QScrollArea(column_);
    infoPage_->setWidgetResizable(true);
    infoPage_->setFrameShape(QFrame::NoFrame);
    infoPage_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* infoBody = new QWidget(infoPage_);
    view_style::fillBackground(infoBody, grey(0.06));
    auto* infoColumn = new QVBoxLayout(infoBody);
    // The top inset leaves room for the info button, which lies over the column's upper corner.
    infoColumn->setContentsMargins(0, 32, 0, 0);
    inspector_ = new InspectorView(view.store(), scaler, infoBody);
    inspector_->setHidesSubclipList(true);
    // The inspector scrolls its own content; given the whole height it never leaves this view anything to
    // scroll, and it takes the column's width, no more.
    infoColumn->addWidget(inspector_, 1);
    infoPage_->setWidget(infoBody);
    connect(inspector_, &InspectorView::jumpToColorModeRequested, this,
            [this] { actions_.jumpToColorMode(inspector_->video()); });
    columnStack_->addWidget(infoPage_);

    // A child of the column but not of its stack, so it floats over whichever page is current and
    // has to be placed by hand.
    info_ = new QToolButton(column_);
    info_->setAutoRaise(true);
    info_->setCursor(Qt::PointingHandCursor);
    info_->setIconSize(QSize(13, 13));
    connect(info_, &QToolButton::clicked, this, [this] { actions_.toggleInfoPanel(); });

    // A placeholder until setPlayerSide brings the real pane. The cast below holds only because
    // the label was made just now; later the member can point to another kind of widget.
    playerSide_ = new QLabel(QStringLiteral("Player"), split_);
    static_cast<QLabel*>(playerSide_)->setAlignment(Qt::AlignCenter);
    playerSide_->setMinimumWidth(list_column::kPlayerMinimumWidth);
    // The order matters: setPlayerSide replaces index 1, and the sizes set in eventFilter are
    // given as column first, player second.
    split_->addWidget(column_);
    split_->addWidget(playerSide_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    // Sizes given before the split has its width are squeezed to the minimum at the first layout and kept
    // there; the column takes its width from each resize instead, until the user drags the handle.
    split_->installEventFilter(this);
    // The signal comes from moving the handle, not from setSizes, so the view's own sizing does
    // not set the flag.
    connect(split_, &QSplitter::splitterMoved, this, [this] { columnSizedByUser_ = true; });

    connect(&view_.panels(), &PanelFlags::changed, this, &ReviewWorkspaceView::refresh);
    connect(&view_, &ProjectLoadedView::rowsChanged, this, &ReviewWorkspaceView::refresh);
    connect(&view_.reviewState(), &ReviewState::selectedVideoIdChanged, this, &ReviewWorkspaceView::refresh);
    connect(&view_.reviewState(), &ReviewState::useLargeThumbnailsChanged, this, &ReviewWorkspaceView::refresh);
    connect(&view_.store(), &ProjectStore::projectChanged, this, &ReviewWorkspaceView::refresh);
    refresh();
}

// Null and the present side are ignored. The new side must not already be a child of the splitter,
// since replaceWidget then replaces nothing. The splitter gives up the widget it replaces, so the
// old side is deleted here.
void ReviewWorkspaceView::setPlayerSide(QWidget* side) {
    if (!side || side == playerSide_) return;
    side->setMinimumWidth(list_column::kPlayerMinimumWidth);
    split_->replaceWidget(1, side);
    playerSide_->deleteLater();
    playerSide_ = side;
}

QWidget* ReviewWorkspaceView::infoPage() const { return infoPage_; }

// True as soon as a swap to the info page begins, because the stack changes its page before the
// animation starts.
bool ReviewWorkspaceView::showsInfoPanel() const { return columnStack_->currentWidget() == infoPage_; }

void ReviewWorkspaceView::refresh() {
    const bool hasProject = view_.store().project() != nullptr;
    filterRow_->setVisible(hasProject);
    filterBar_->setCounts(view_.visibleRowCount(), view_.totalRowCount());
    list_->setVisible(hasProject);
    if (large_->isChecked() != view_.reviewState().useLargeThumbnails())
        large_->setChecked(view_.reviewState().useLargeThumbnails());

    const bool info = actions_.showsInfoPanel();
    if (info) {
        const ClipList::Ptr clip = view_.selectedVideo();
        // The clip is dereferenced unchecked: showsInfoPanel may be true only while a clip is
        // selected. An equal clip is not set again, which spares the inspector a rebuild on
        // unrelated changes.
        if (!(inspector_->video() == *clip)) inspector_->setVideo(*clip);
    }
    showColumnPage(info ? static_cast<QWidget*>(infoPage_) : listPage_);

    // Every edit refreshes: restyling the button (a style sheet, an icon) only when its look changes keeps a
    // key press cheap.
    const ReviewWorkspaceActions::InfoButton look = actions_.infoButton();
    // Joins everything the button shows into one string, with 1 or 0 for enabled. That digit keeps
    // the key from ever being empty, so it differs from an empty infoLook_.
    const QString lookKey = QString::fromLatin1(look.symbol) + (look.enabled ? QLatin1Char('1') : QLatin1Char('0')) +
                            QString::fromLatin1(look.accessibilityLabel) + QString::fromLatin1(look.help);
    if (lookKey != infoLook_) {
        infoLook_ = lookKey;
        info_->setEnabled(look.enabled);
        info_->setIcon(symbols::icon(QString::fromLatin1(look.symbol),
                                     look.enabled ? view_style::primaryText() : view_style::secondaryText()));
        info_->setAccessibleName(QString::fromLatin1(look.accessibilityLabel));
        info_->setToolTip(QString::fromLatin1(look.help));
        view_style::setLook(info_, look.enabled ? view_style::Look::infoButton : view_style::Look::infoButtonOff);
    }
    placeInfoButton();
}

// Asking for the current page returns first and leaves a running swap alone. Otherwise the earlier
// swap is finished before the stack changes, so two swaps never move the same pages at once. With
// reduced motion or a hidden column the stack's plain switch is enough.
void ReviewWorkspaceView::showColumnPage(QWidget* page) {
    QWidget* leaving = columnStack_->currentWidget();
    if (page == leaving) return;
    finishSwap();
    columnStack_->setCurrentWidget(page);
    if (view_.reduceMotion() || !column_->isVisible()) return;
    // The stack has hidden the page that goes; it stays on screen for its way out.
    leaving->show();
    // The list belongs to the leading edge and the info page to the trailing one. Opening the info
    // thus sends the list out at the leading edge while the info comes in from the trailing edge;
    // closing it reverses both.
    const auto edgeOf = [this](QWidget* p) {
        return p == listPage_ ? slide_fade::Edge::leading : slide_fade::Edge::trailing;
    };
    slide_fade::Options out;
    out.edge = edgeOf(leaving);
    out.entering = false;
    slide_fade::Options in;
    in.edge = edgeOf(page);
    swap_ = {slide_fade::start(leaving, out), slide_fade::start(page, in)};
    // Showing and switching pages can put them above the button, which must stay clickable during
    // the swap.
    info_->raise();
}

// Entries stay in swap_ after an animation has ended by itself, so the state is checked and a null
// entry counts as not running.
bool ReviewWorkspaceView::swapRunning() const {
    for (const auto& animation : swap_)
        if (animation && animation->state() == QAbstractAnimation::Running) return true;
    return false;
}

void ReviewWorkspaceView::finishSwap() {
    for (const auto& animation : swap_) slide_fade::finish(animation);
    swap_.clear();
}

// The size is settled first because the position depends on it: in a column 300 wide, a button 24
// wide goes to x = 300 - 24 - 8 = 268.
void ReviewWorkspaceView::placeInfoButton() {
    info_->adjustSize();
    info_->move(column_->width() - info_->width() - 8, 8);
    info_->raise();
}

bool ReviewWorkspaceView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == column_ && event->type() == QEvent::Resize) placeInfoButton();
    if (watched == split_ && event->type() == QEvent::Resize && !columnSizedByUser_) {
        const int width = split_->width();
        const int columnWidth = list_column::widthInSplit(width, split_->handleWidth());
        // With a split 1201 wide, a handle of 1 and a column of 300, the player gets 900. The
        // lower bound of 0 covers a split narrower than the column and the handle together.
        split_->setSizes({columnWidth, std::max(0, width - split_->handleWidth() - columnWidth)});
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace dorvik
