#include "color/ui/views/ColorClipSidebar.h"

#include "app/Styling.h"
#include "color/ui/ColorModeController.h"
#include "color/ui/ColorSidebarListModel.h"
#include "color/ui/views/ColorClipRowDelegate.h"
#include "kit/views/Style.h"
#include "model/Project.h"
#include "review/ThumbnailCache.h"
#include "store/ProjectStore.h"
#include "kit/views/RowListView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvik {
namespace {

// Reports a click with the keys held at that moment.
class ClickList : public RowListView {
public:
    ColorClipSidebar* owner = nullptr;
    using RowListView::RowListView;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        if (const QModelIndex index = indexAt(event->position().toPoint()); index.isValid())
            owner->clickRow(index.row(), event->modifiers());
    }
};

}  // namespace

ColorClipSidebar::ColorClipSidebar(ColorModeController& controller, ThumbnailCache& thumbnails, TextScaler* scaler,
                                   QWidget* parent)
    : QWidget(parent), controller_(controller), thumbnails_(thumbnails) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    auto* title = new QLabel(QStringLiteral("Clips"), this);
    if (scaler) scaler->apply(title, 13, QFont::DemiBold);
    count_ = new QLabel(this);
    view_style::setTextColor(count_, view_style::secondaryText());
    if (scaler) scaler->apply(count_, 12);
    header->addWidget(title);
    header->addWidget(count_);
    header->addStretch(1);
    column->addLayout(header);

    auto* filter = new QHBoxLayout;
    filter->setContentsMargins(12, 0, 12, 0);
    filter->setSpacing(2);
    all_ = new QPushButton(QStringLiteral("All"), this);
    selects_ = new QPushButton(QStringLiteral("Selects"), this);
    for (QPushButton* b : {all_, selects_}) {
        b->setFocusPolicy(Qt::NoFocus);
        if (scaler) scaler->apply(b, 11);
        filter->addWidget(b, 1);
    }
    connect(all_, &QPushButton::clicked, this, [this] { setSelectsOnly(false); });
    connect(selects_, &QPushButton::clicked, this, [this] { setSelectsOnly(true); });
    column->addLayout(filter);

    rows_ = new ColorSidebarListModel(controller_, this);
    rows_->setFileLookup(thumbnails_.lookup());
    delegate_ = new ColorClipRowDelegate(thumbnails_, kWidth - 16, this);
    auto* list = new ClickList(this);
    list->owner = this;
    list_ = list;
    // This column keeps a plain list's frame, stepping and scroll bar shown only when needed. The list is set up
    // before it has rows: a change of the scroll mode lays out every row of a model at once.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setFrameShape(QFrame::StyledPanel);
    list_->viewport()->setAutoFillBackground(true);
    list_->setIconSize(ColorClipRowDelegate::kThumbSize);
    list_->setUniformItemSizes(false);
    list_->setTextElideMode(Qt::ElideMiddle);
    if (scaler) scaler->apply(list_, 12);
    list_->setItemDelegate(delegate_);
    list_->setModel(rows_);
    column->addWidget(list_, 1);
    empty_ = new QLabel(this);
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(12, 12, 12, 12);
    view_style::setTextColor(empty_, view_style::secondaryText());
    if (scaler) scaler->apply(empty_, 12);
    column->addWidget(empty_, 1);

    // Rows drawn ask for their images; an arrival repaints what is in view, and rows scrolled away stop asking.
    connect(&thumbnails_, &ThumbnailCache::imageReady, this, [this](const QString& file) {
        // A variant may have turned out to be there, or a file was written again: rows find theirs afresh.
        rows_->filesChanged();
        delegate_->forget(file);
        list_->viewport()->update();
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { thumbnails_.dropPending(); });
    refresh();
}

int ColorClipSidebar::widthFor(int available) { return std::clamp(available / 5, kWidth, kMaxWidth); }

bool ColorClipSidebar::showsSelectsOnly() const { return rows_->selectsOnly(); }

void ColorClipSidebar::setSelectsOnly(bool selectsOnly) {
    rows_->setSelectsOnly(selectsOnly);
    refresh();
}

void ColorClipSidebar::refresh() {
    const bool selectsOnly = rows_->selectsOnly();
    view_style::styleSegment(all_, !selectsOnly);
    view_style::styleSegment(selects_, selectsOnly);
    rows_->sync();
    count_->setText(QString::number(rows_->clipCount()));
    const bool none = rows_->clipCount() == 0;
    list_->setVisible(!none);
    empty_->setVisible(none);
    empty_->setText(selectsOnly ? QStringLiteral("No selects yet. Mark clips with S in Review.")
                                : QStringLiteral("No clips imported yet."));
}

void ColorClipSidebar::thumbnailsChanged(const std::string& clipId) {
    const int row = rows_->rowOf(clipId);
    if (row < 0) return;
    // A variant may have appeared or gone: the row finds its file again, and both files are read afresh.
    const QString before = thumbnailOf(row);
    thumbnails_.forgetMissing();
    rows_->thumbnailsChanged(clipId);
    for (const QString& file : {before, thumbnailOf(row)}) {
        if (file.isEmpty()) continue;
        thumbnails_.forget(file.toStdString());
        delegate_->forget(file);
    }
}

int ColorClipSidebar::rowOf(const std::string& videoId, const std::optional<std::string>& subclipId) const {
    return rows_->rowOf(videoId, subclipId);
}

QString ColorClipSidebar::thumbnailOf(int row) const {
    return rows_->data(rows_->index(row), ColorSidebarListModel::ThumbnailFileRole).toString();
}

void ColorClipSidebar::clickRow(int row, Qt::KeyboardModifiers modifiers) {
    const Project* project = controller_.store().project();
    if (row < 0 || row >= rows_->rowCount() || !project) return;
    // The store's record as it is now: the rows catch up once the event loop turns.
    const VideoItem* clip = project->videos.find(rows_->clipAt(row).id);
    if (!clip) return;
    const TapModifier tap = tapModifier(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    const Subclip* listed = rows_->subclipAt(row);
    if (!listed) {
        controller_.selectClip(*clip, tap);
        return;
    }
    for (const Subclip& s : clip->subclips)
        if (s.id == listed->id) {
            controller_.selectSubclip(*clip, s, tap);
            return;
        }
}

}  // namespace dorvik
