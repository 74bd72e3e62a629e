/*
 * Builds the clip list with its header, filter buttons and empty text, and keeps them in step with
 * the list model. The model holds the rows, the filter and the marks; the delegate draws the rows
 * and reports clicks, which are passed on to the owner's onClick. After a model reset or a change
 * of filter, refreshHeader reads count, filter and rows again and chooses between list and empty
 * text. An event filter on the list's viewport passes width changes to the delegate.
 */
#include "reframe_ui/views/ReframeClipSidebar.h"

#include "app/Styling.h"
#include "kit/views/RowListView.h"
#include "kit/views/Style.h"
#include "reframe_ui/ReframeSidebarListModel.h"
#include "reframe_ui/views/ReframeSidebarDelegate.h"
#include "review/ThumbnailCache.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace dorvik {

namespace rs = reframe_sidebar;

ReframeClipSidebar::ReframeClipSidebar(ProjectStore& store, ThumbnailCache& thumbnails, TextScaler* scaler,
                                       QWidget* parent)
    : QWidget(parent) {
    view_style::fillBackground(this, style::veilF(0.1f));
    setFixedWidth(200);
    model_ = new ReframeSidebarListModel(store, this);
    delegate_ = new ReframeSidebarDelegate(*model_, thumbnails, scaler, this);
    // onClick is looked up at the moment of the click, so the owner can assign it after
    // construction; until then clicks do nothing.
    delegate_->onClick = [this](const ReframeSelectionItem& item, ReframeTapModifier modifier) {
        if (onClick) onClick(item, modifier);
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 14, 10, 6);
    auto* title = new QLabel(QStringLiteral("Clips"), this);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("clipCount"));
    // The scaler may be null; the labels then keep the widget's default font.
    if (scaler) {
        scaler->apply(title, 12, QFont::DemiBold);
        scaler->apply(count_, 12, QFont::Normal, FontDesign::monospaced);
    }
    view_style::setTextColor(title, view_style::secondaryText());
    view_style::setTextColor(count_, view_style::secondaryText());
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(count_);
    column->addLayout(header);

    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(10, 0, 10, 8);
    filters->setSpacing(0);
    all_ = new QPushButton(rs::filterLabel(rs::Filter::all), this);
    selects_ = new QPushButton(rs::filterLabel(rs::Filter::selects), this);
    for (QPushButton* b : {all_, selects_}) {
        // Clicking a filter leaves the keyboard focus where it is.
        b->setFocusPolicy(Qt::NoFocus);
        if (scaler) scaler->apply(b, 11);
        filters->addWidget(b, 1);
    }
    connect(all_, &QPushButton::clicked, this, [this] { setFilter(rs::Filter::all); });
    connect(selects_, &QPushButton::clicked, this, [this] { setFilter(rs::Filter::selects); });
    column->addLayout(filters);
    column->addWidget(view_style::divider(this, 0.4));

    list_ = new RowListView(this);
    list_->setObjectName(QStringLiteral("reframeClipRows"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // A click here takes the focus from the file name field, so the workspace's keys act again; the arrows
    // scroll the list.
    list_->setFocusPolicy(Qt::StrongFocus);
    // The filter sits on the viewport, not on the list, because the rows fill the viewport, whose
    // width can change while the list's stays the same, for instance when a scroll bar takes room.
    list_->viewport()->installEventFilter(this);

    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("reframeClipsEmpty"));
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(10, 10, 10, 0);
    if (scaler) scaler->apply(empty_, 12);
    view_style::setTextColor(empty_, view_style::secondaryText());

    auto* body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    column->addWidget(body, 1);

    // Rows came, went or moved: heights are laid out again and the header follows. Other changes redraw
    // only their rows.
    connect(model_, &QAbstractItemModel::modelReset, this, &ReframeClipSidebar::refreshHeader);
    // The signal leads to a repaint of the whole viewport, whichever row the picture belongs to.
    // QWidget::update has several overloads, so the one without arguments is named.
    connect(&thumbnails, &ThumbnailCache::imageReady, list_->viewport(), qOverload<>(&QWidget::update));
    // The first fill: the connection above reports only later resets, and until now the count and
    // the empty text are blank.
    refreshHeader();
}

void ReframeClipSidebar::setMarks(const std::optional<std::string>& selectedVideoId,
                                  const std::optional<std::string>& activeSubclipId,
                                  const std::set<ReframeSelectionItem>& multiSelection) {
    model_->setMarks(selectedVideoId, activeSubclipId, multiSelection);
}

rs::Filter ReframeClipSidebar::filter() const { return model_->filter(); }

// The header is refreshed here directly, so the highlighted segment and the empty text follow the
// filter without depending on a reset of the model.
void ReframeClipSidebar::setFilter(rs::Filter filter) {
    model_->setFilter(filter);
    refreshHeader();
}

const std::vector<rs::Row>& ReframeClipSidebar::rows() const { return model_->rows(); }

// An index past the last row gives an invalid model index, for which the list view returns an
// empty rectangle.
QRect ReframeClipSidebar::rowRect(std::size_t index) const {
    return list_->visualRect(model_->index(int(index)));
}

// A resize that changes only the height is left out by comparing with the delegate's width, which
// saves a full layout. The event is not consumed: the viewport still handles its own resize.
bool ReframeClipSidebar::eventFilter(QObject* watched, QEvent* event) {
    // Rows span the viewport: a new width lays them out again.
    if (watched == list_->viewport() && event->type() == QEvent::Resize &&
        delegate_->rowWidth() != list_->viewport()->width()) {
        // The width must reach the delegate before the layout below, which asks it for the row
        // sizes again.
        delegate_->setRowWidth(list_->viewport()->width());
        list_->doItemsLayout();
    }
    return QWidget::eventFilter(watched, event);
}

// This is the viewport, not the list view itself: rowRect gives viewport coordinates, so a
// position taken from it fits this widget without conversion.
QWidget* ReframeClipSidebar::list() const { return list_->viewport(); }

// The count comes from the model's clips, while the choice of page looks at the rows, which
// include subclips. The empty text is set even when there are rows; the stack then keeps it
// hidden.
void ReframeClipSidebar::refreshHeader() {
    count_->setText(rs::countText(model_->clipCount()));
    view_style::styleSegment(all_, model_->filter() == rs::Filter::all);
    view_style::styleSegment(selects_, model_->filter() == rs::Filter::selects);
    empty_->setText(rs::emptyText(model_->filter()));
    // The cast gives both branches a common type, since a label pointer and a list view pointer do
    // not convert to each other.
    stack_->setCurrentWidget(model_->rows().empty() ? static_cast<QWidget*>(empty_) : list_);
}

}  // namespace dorvik
