#include "color/ui/views/ColorClipSidebar.h"

#include "app/Styling.h"
#include "color/ui/ColorModeController.h"
#include "color/ui/ColorViewModel.h"
#include "kit/views/Style.h"
#include "model/Project.h"
#include "platform/Background.h"
#include "review/ThumbnailCache.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {

constexpr int kVideoRole = Qt::UserRole + 1;
constexpr int kSubclipRole = Qt::UserRole + 2;
constexpr int kThumbnailRole = Qt::UserRole + 3;
const QSize kThumbSize(64, 36);

// Reports a click with the keys held at that moment.
class ClickList : public QListWidget {
public:
    ColorClipSidebar* owner = nullptr;
    using QListWidget::QListWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        if (QListWidgetItem* item = itemAt(event->position().toPoint())) owner->clickRow(row(item), event->modifiers());
    }
};

bool isSelect(const VideoItem& clip) {
    if (clip.selectedForExport) return true;
    for (const Subclip& s : clip.subclips)
        if (s.selectedForExport) return true;
    return false;
}

std::string subclipName(const Subclip& s) { return s.label.value_or("Subclip " + std::to_string(s.creationIndex)); }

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

    auto* list = new ClickList(this);
    list->owner = this;
    list_ = list;
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setIconSize(kThumbSize);
    list_->setUniformItemSizes(false);
    list_->setTextElideMode(Qt::ElideMiddle);
    view_style::setLook(list_, view_style::Look::slimScrollList);
    if (scaler) scaler->apply(list_, 12);
    column->addWidget(list_, 1);
    empty_ = new QLabel(this);
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(12, 12, 12, 12);
    view_style::setTextColor(empty_, view_style::secondaryText());
    if (scaler) scaler->apply(empty_, 12);
    column->addWidget(empty_, 1);

    connect(&thumbnails_, &ThumbnailCache::imageReady, this, [this](const QString& file) {
        for (int i = 0; i < list_->count(); ++i) {
            QListWidgetItem* item = list_->item(i);
            if (item->data(kThumbnailRole).toString() != file) continue;
            const QImage image = thumbnails_.cached(file.toStdString());
            if (!image.isNull())
                item->setIcon(QPixmap::fromImage(image.scaled(kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    });
    refresh();
}

void ColorClipSidebar::setSelectsOnly(bool selectsOnly) {
    selectsOnly_ = selectsOnly;
    refresh();
}

void ColorClipSidebar::refresh() {
    view_style::styleSegment(all_, !selectsOnly_);
    view_style::styleSegment(selects_, selectsOnly_);
    std::vector<ClipList::Ptr> clips = controller_.sidebarClips();
    if (selectsOnly_) std::erase_if(clips, [](const ClipList::Ptr& c) { return !isSelect(*c); });
    count_->setText(QString::number(clips.size()));
    const auto marked = controller_.selectionItems();
    const std::optional<std::string> focused = controller_.viewModel().focusedVideoId();

    list_->setUpdatesEnabled(false);
    list_->clear();
    for (const ClipList::Ptr& clip : clips) {
        auto* item = new QListWidgetItem(QString::fromStdString(clip->fileName), list_);
        item->setData(kVideoRole, QString::fromStdString(clip->id));
        item->setSizeHint(QSize(kWidth - 16, kThumbSize.height() + 10));
        item->setToolTip(QString::fromStdString(clip->fileName));
        const bool current = focused == clip->id;
        const bool ticked = marked.contains({clip->id, std::nullopt});
        item->setForeground(current ? style::inkOnAccent() : view_style::primaryText());
        if (current)
            item->setBackground(style::appAccentColor());
        else if (ticked)
            item->setBackground(style::withAlpha(style::rangeColor(), 70));
        // Until its picture arrives a row shows an empty frame, so names line up and keep off the edge.
        item->setIcon(placeholderIcon());
        if (const auto thumb = controller_.thumbnailPath(*clip)) loadThumbnail(item, *thumb, false);
        for (const Subclip& s : clip->subclips) {
            auto* row = new QListWidgetItem(QStringLiteral("    ") + QString::fromStdString(subclipName(s)), list_);
            row->setData(kVideoRole, QString::fromStdString(clip->id));
            row->setData(kSubclipRole, QString::fromStdString(s.id));
            row->setForeground(view_style::secondaryText());
            row->setSizeHint(QSize(kWidth - 16, 24));
            if (marked.contains({clip->id, s.id})) row->setBackground(style::withAlpha(style::rangeColor(), 70));
        }
    }
    list_->setUpdatesEnabled(true);
    const bool none = clips.empty();
    list_->setVisible(!none);
    empty_->setVisible(none);
    empty_->setText(selectsOnly_ ? QStringLiteral("No selects yet. Mark clips with S in Review.")
                                 : QStringLiteral("No clips imported yet."));
}

QIcon ColorClipSidebar::placeholderIcon() const {
    QPixmap frame(kThumbSize);
    frame.fill(style::cardGround());
    return QIcon(frame);
}

void ColorClipSidebar::loadThumbnail(QListWidgetItem* item, const std::filesystem::path& file, bool fresh) {
    const QString key = QString::fromStdString(file.string());
    item->setData(kThumbnailRole, key);
    if (fresh) thumbnails_.forget(file);
    const QImage image = thumbnails_.cached(file);
    if (!image.isNull()) {
        item->setIcon(QPixmap::fromImage(image.scaled(kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return;
    }
    thumbnails_.request(file);
}

void ColorClipSidebar::thumbnailsChanged() {
    // A variant may have appeared or gone: the rows find their file again, read afresh.
    thumbnails_.forgetMissing();
    for (int i = 0; i < list_->count(); ++i) {
        const QString file = list_->item(i)->data(kThumbnailRole).toString();
        if (!file.isEmpty()) thumbnails_.forget(file.toStdString());
    }
    refresh();
}

int ColorClipSidebar::rowOf(const std::string& videoId, const std::optional<std::string>& subclipId) const {
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        if (item->data(kVideoRole).toString().toStdString() != videoId) continue;
        const QVariant sub = item->data(kSubclipRole);
        if (!subclipId && !sub.isValid()) return i;
        if (subclipId && sub.isValid() && sub.toString().toStdString() == *subclipId) return i;
    }
    return -1;
}

QString ColorClipSidebar::thumbnailOf(int row) const {
    const QListWidgetItem* item = list_->item(row);
    return item ? item->data(kThumbnailRole).toString() : QString();
}

void ColorClipSidebar::clickRow(int row, Qt::KeyboardModifiers modifiers) {
    QListWidgetItem* item = list_->item(row);
    const Project* project = controller_.store().project();
    if (!item || !project) return;
    const VideoItem* clip = project->videos.find(item->data(kVideoRole).toString().toStdString());
    if (!clip) return;
    const TapModifier tap = tapModifier(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    const QVariant sub = item->data(kSubclipRole);
    if (!sub.isValid()) {
        controller_.selectClip(*clip, tap);
        return;
    }
    for (const Subclip& s : clip->subclips)
        if (s.id == sub.toString().toStdString()) {
            controller_.selectSubclip(*clip, s, tap);
            return;
        }
}

}  // namespace dorvik
