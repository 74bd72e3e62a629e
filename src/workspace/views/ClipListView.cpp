/*
 * Assembles the clip list: a row model, a proxy that adds what subclip rows draw, the delegates
 * that paint them, and a page shown instead when no row passes the filters. Changes in the
 * window's state lead either to a repaint of the viewport, when only the look of rows changed, or
 * to a relayout, when heights may have. refresh decides between the pages and lays out again only
 * if the model was reset or the list mode differs from the one last laid out. Clicks on subclip
 * rows come back as signals and are passed to the window.
 */
#include "workspace/views/ClipListView.h"

#include "kit/views/RowListView.h"
#include "kit/views/Style.h"
#include "review/ThumbnailCache.h"
#include "review_ui/views/SidebarSubclipRowDelegate.h"
#include "store/ProjectStore.h"
#include "workspace/MixedSidebarListModel.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/SubclipEntryProxyModel.h"
#include "workspace/views/ClipListDelegate.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace dorvik {

ClipListView::ClipListView(ProjectLoadedView& view, ThumbnailCache& clipThumbnails,
                           ThumbnailCache& subclipThumbnails, std::shared_ptr<DebounceClock> clock,
                           TextScaler* scaler, QWidget* parent)
    : QWidget(parent), view_(view) {
    // Built in order of need: the proxy and the clip delegate both take the rows, and the clip
    // delegate also takes the subclip delegate. All have this widget as parent, which deletes
    // them.
    rows_ = new MixedSidebarListModel(view, this);
    entries_ = new SubclipEntryProxyModel(view, *rows_, SidebarSubclipRowDelegate::EntryRole,
                                          subclipThumbnails.lookup(), this);
    subclipRows_ = new SidebarSubclipRowDelegate(subclipThumbnails, std::move(clock), scaler,
                                                 SidebarSubclipRowDelegate::alert(this), this);
    delegate_ = new ClipListDelegate(view, *rows_, clipThumbnails, *subclipRows_, scaler, this);

    list_ = new RowListView(this);
    // The list shows the proxy, while the delegate and the handlers below look rows up in rows_ by
    // the same row number, so the proxy must keep the order and number of the rows.
    list_->setModel(entries_);
    list_->setItemDelegate(delegate_);
    // Without tracking, Qt sends mouse moves only while a button is held, and rows could not
    // respond to the pointer passing over them.
    list_->setMouseTracking(true);
    list_->viewport()->setAttribute(Qt::WA_Hover);
    // The viewport is watched rather than this widget because its width can also change by itself,
    // for instance when a scroll bar appears.
    list_->viewport()->installEventFilter(this);

    empty_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(16, 24, 16, 24);
    emptyColumn->setSpacing(8);
    auto* message = new QLabel(QStringLiteral("No clips match the current filters"), empty_);
    scaler->apply(message, 13);
    view_style::setTextColor(message, view_style::secondaryText());
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    clearFilters_ = new QPushButton(QStringLiteral("Clear filters"), empty_);
    view_style::styleBorderedButton(clearFilters_);
    scaler->apply(clearFilters_, 11);
    connect(clearFilters_, &QPushButton::clicked, this, [this] { view_.reviewState().clearFilters(); });
    emptyColumn->addWidget(message, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(clearFilters_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);

    // The rows' content, selection marks and heights follow the window; the model follows the rows.
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] { rowsReplaced_ = true; });
    // A selection changes how rows look but not their heights, so a repaint is enough.
    connect(&view_.selection(), &ListSelection::changed, list_->viewport(), qOverload<>(&QWidget::update));
    // The model reset above only sets a flag; the layout waits for refresh, which can then skip it
    // when the rows stayed in place.
    connect(&view_, &ProjectLoadedView::rowsChanged, this, &ClipListView::refresh);
    // Clip rows change height with this setting and listMode does not include it, so it goes
    // straight to relayout instead of through refresh.
    connect(&view_.reviewState(), &ReviewState::useLargeThumbnailsChanged, this, &ClipListView::relayout);
    connect(&view_.reviewState(), &ReviewState::selectedVideoIdChanged, list_->viewport(),
            qOverload<>(&QWidget::update));
    // The cache is captured by reference and must outlive this view.
    connect(&view_.store(), &ProjectStore::projectChanged, this, [this, &clipThumbnails] {
        clipThumbnails.forgetMissing();  // thumbnails may have been written since
        list_->viewport()->update();
    });
    // Completes the request that the delegate makes while painting a clip row whose image was not
    // in the cache.
    connect(&clipThumbnails, &ThumbnailCache::imageReady, list_->viewport(), qOverload<>(&QWidget::update));
    // What the subclip rows know of their files changed: they are drawn, and load, again.
    connect(&subclipThumbnails, &ThumbnailCache::imageReady, list_->viewport(), qOverload<>(&QWidget::update));
    connect(subclipRows_, &SidebarSubclipRowDelegate::thumbnailChanged, list_->viewport(),
            qOverload<>(&QWidget::update));
    // The row is copied before the window is called, because acting on it can rebuild the rows and
    // leave a reference dangling. The same holds for the two handlers below, above all for the
    // deletion.
    connect(subclipRows_, &SidebarSubclipRowDelegate::selectRequested, this, [this](const QModelIndex& index) {
        const MixedSidebarRow row = rows_->rowAt(index.row());
        view_.selectSubclipFromRow(*row.video, *row.subclip);
    });
    connect(subclipRows_, &SidebarSubclipRowDelegate::modifiedTap, this,
            [this](const QModelIndex& index, sidebar_subclip_row::TapModifier modifier) {
                const MixedSidebarRow row = rows_->rowAt(index.row());
                view_.handleSubclipModifierTap(row.subclip->id, modifier == sidebar_subclip_row::TapModifier::range);
            });
    connect(subclipRows_, &SidebarSubclipRowDelegate::deleteRequested, this, [this](const QModelIndex& index) {
        const MixedSidebarRow row = rows_->rowAt(index.row());
        view_.deleteSubclip(*row.video, row.subclip->id);
    });
    // The list lays its rows out once it is shown, at the width it is given then: laying them out here too
    // cost as much again while the window opened.
    rowsReplaced_ = false;
    // With the flag cleared and the current mode recorded, the refresh below only chooses the page
    // and does not lay anything out.
    laidOutMode_ = listMode();
    refresh();
}

ClipListView::~ClipListView() = default;

bool ClipListView::showsNoMatchingClipsState() const { return stack_->currentWidget() == empty_; }

void ClipListView::refresh() {
    // Without a project the list itself stays up, empty; the message is kept for a project whose
    // rows are all filtered out.
    const bool empty = view_.store().project() && view_.currentRows().empty();
    stack_->setCurrentWidget(empty ? empty_ : static_cast<QWidget*>(list_));
    // Heights follow the rows' kinds and the list mode: rows that stayed in place in the same mode keep them.
    if (rowsReplaced_ || laidOutMode_ != listMode()) relayout();
}

void ClipListView::relayout() {
    // The flag and mode are recorded first, so a later refresh compares against this layout.
    rowsReplaced_ = false;
    laidOutMode_ = listMode();
    // The width has to be set before doItemsLayout, which asks the delegate for sizes that are
    // measured at that width.
    delegate_->setRowWidth(list_->viewport()->width());
    list_->doItemsLayout();
    list_->viewport()->update();
}

std::pair<bool, bool> ClipListView::listMode() const {
    // These two settings decide whether subclip rows are flat and whether each row has a divider,
    // so either one can change heights even when the rows stay the same.
    return {view_.reviewState().subclipsView(), view_.reviewState().selectedOnly()};
}

bool ClipListView::eventFilter(QObject* watched, QEvent* event) {
    // Heights depend on the width and not on the viewport's height, so a purely vertical resize is
    // let through. relayout stores the new width in the delegate, which stops the same width from
    // causing another layout.
    if (watched == list_->viewport() && event->type() == QEvent::Resize &&
        delegate_->rowWidth() != list_->viewport()->width())
        relayout();
    return QWidget::eventFilter(watched, event);
}

}  // namespace dorvik
