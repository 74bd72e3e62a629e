/*
 * Keeps a column of row widgets in step with the clip and the active id it was last given. Both
 * setters store their value and call rebuild(), which matches rows to subclips by id, reuses the
 * matches, makes the missing rows and drops the rest. A row's click comes back out as
 * subclipSelected with the whole subclip. The file lookup is kept here as well as in the rows, so
 * that rows made later get the same one.
 */
#include "review_ui/views/SubclipListView.h"

#include "kit/views/Style.h"
#include "review_ui/SubclipListModel.h"
#include "review_ui/views/SubclipRow.h"
#include "store/DebounceClock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvik {
namespace {

QLabel* wrappingHelp(const char* text, TextScaler* scaler, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    scaler->apply(label, 12);
    view_style::setTextColor(label, view_style::secondaryText());
    return label;
}

}  // namespace

SubclipListView::SubclipListView(ProjectStore& store, std::shared_ptr<DebounceClock> clock, TextScaler* scaler,
                                 QWidget* parent)
    : QWidget(parent), store_(store), clock_(std::move(clock)), scaler_(scaler) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = new QLabel(QString::fromUtf8(subclip_list::kTitle), this);
    scaler_->apply(title, 13, QFont::Medium);
    view_style::setTextColor(title, view_style::secondaryText());
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("subclipCount"));
    scaler_->apply(count_, 12, QFont::Normal, FontDesign::monospaced);
    count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    view_style::setLook(count_, view_style::Look::countBadge);
    header->addWidget(title);
    header->addWidget(count_);
    header->addStretch();
    column->addLayout(header);

    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
    column->addWidget(rowsBox_);

    hint_ = wrappingHelp(subclip_list::kEmptyHint, scaler_, this);
    hint_->setObjectName(QStringLiteral("subclipHint"));
    column->addWidget(hint_);
    QLabel* help = wrappingHelp(subclip_list::kKeyboardHelp, scaler_, this);
    help->setObjectName(QStringLiteral("subclipKeyboardHelp"));
    help->setContentsMargins(0, 6, 0, 0);
    column->addWidget(help);
    column->addStretch();
    // Comes last because rebuild() writes to count_, rowsBox_ and hint_, which have no value until
    // they are created above.
    rebuild();
}

void SubclipListView::setVideo(const VideoItem& video) {
    video_ = video;
    rebuild();
}

void SubclipListView::setActiveSubclipId(std::optional<std::string> id) {
    activeSubclipId_ = std::move(id);
    rebuild();
}

std::vector<SubclipRow*> SubclipListView::rows() const { return rows_; }

void SubclipListView::refreshThumbnails() {
    for (SubclipRow* row : rows_) row->refreshThumbnail();
}

void SubclipListView::setFileLookup(FileLookup lookup) {
    files_ = std::move(lookup);
    for (SubclipRow* row : rows_) row->setFileLookup(files_);
    refreshThumbnails();
}

void SubclipListView::rebuild() {
    count_->setText(QString::fromStdString(subclip_list::countText(video_)));
    const std::vector<Subclip> ordered = subclip_list::rows(video_);
    // Rows are the subclips' identities: a row that stays keeps its label draft and its thumbnail.
    std::vector<SubclipRow*> next;
    for (const Subclip& subclip : ordered) {
        auto found = std::find_if(rows_.begin(), rows_.end(), [&](SubclipRow* r) { return r->subclipId() == subclip.id; });
        SubclipRow* row = nullptr;
        if (found != rows_.end()) {
            row = *found;
            // Taking the match out leaves only unclaimed rows in rows_: with rows A, B, C and
            // subclips A, C, D it ends up holding B, the one to delete. It also keeps two subclips
            // from sharing a row.
            rows_.erase(found);
        } else {
            row = new SubclipRow(store_, clock_, scaler_, rowsBox_);
            // Set before setSubclip(), which already looks for the thumbnail through this lookup.
            row->setFileLookup(files_);
        }
        row->setSubclip(video_, subclip, subclip_list::isActive(activeSubclipId_, subclip));
        // The row hands over the subclip as it is now, not as it was when the row was made.
        disconnect(row, &SubclipRow::selected, this, nullptr);
        // Without the disconnect above, a reused row would gain a connection with each rebuild and
        // report one click several times.
        connect(row, &SubclipRow::selected, this, [this, subclip] { emit subclipSelected(subclip); });
        next.push_back(row);
    }
    // Gone subclips: their rows may be in the middle of the click that deleted them.
    for (SubclipRow* gone : rows_) {
        gone->hide();
        gone->deleteLater();
    }
    rows_ = std::move(next);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Puts row i at position i, wherever it was before. Dropped rows stay in the layout until
        // they are deleted and are pushed behind the live ones.
        rowsLayout_->removeWidget(rows_[i]);
        rowsLayout_->insertWidget(static_cast<int>(i), rows_[i]);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        rows_[i]->show();
    }
    rowsBox_->setVisible(!rows_.empty());
    hint_->setVisible(rows_.empty());
}

}  // namespace dorvik
