/*
 * Serves the window's rows to item views from its own copy, rows_, which is replaced only together
 * with the matching model signals. Record data comes from that copy, while the current and
 * multi-selection marks are read live from the view's state. A rebuild goes through reload, which
 * chooses between a reset and a data change; a patch copies only its range; a selection change
 * touches no rows and only announces the two mark roles.
 */
#include "workspace/MixedSidebarListModel.h"

#include "workspace/ProjectLoadedView.h"

#include <algorithm>

namespace dorvik {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString subclipTitle(const Subclip& subclip) {
    return subclip.label ? qs(*subclip.label) : QStringLiteral("Subclip %1").arg(subclip.creationIndex);
}

// Whether two row lists name the same records in the same order (their contents may differ). An edit shares
// every clip it leaves alone, so most rows compare by pointer.
bool sameRowOrder(const std::vector<MixedSidebarRow>& a, const std::vector<MixedSidebarRow>& b) {
    // Different lengths settle it at once and keep the index below valid for both lists.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const MixedSidebarRow& x = a[i];
        const MixedSidebarRow& y = b[i];
        if (x.isSubclip() != y.isSubclip()) return false;
        if (x.video != y.video && x.video->id != y.video->id) return false;
        // Both rows are of the same kind here, so the pointers are either both null, and equal, or
        // both set; the ids are never read through null.
        if (x.subclip != y.subclip && x.subclip->id != y.subclip->id) return false;
    }
    return true;
}

}  // namespace

MixedSidebarListModel::MixedSidebarListModel(ProjectLoadedView& view, QObject* parent)
    : QAbstractListModel(parent), view_(view) {
    connect(&view_, &ProjectLoadedView::rowsChanged, this, &MixedSidebarListModel::reload);
    connect(&view_, &ProjectLoadedView::rowsPatched, this, &MixedSidebarListModel::takePatchedRows);
    connect(&view_.selection(), &ListSelection::changed, this, &MixedSidebarListModel::refreshSelection);
    connect(&view_.reviewState(), &ReviewState::selectedVideoIdChanged, this, &MixedSidebarListModel::refreshSelection);
    // The first fill comes from the view's present rows, since the signals connected above only
    // report later changes.
    reload();
}

// The list is flat: a valid parent is a row, and rows have no children.
int MixedSidebarListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant MixedSidebarListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size())) return {};
    const MixedSidebarRow& row = rows_[std::size_t(index.row())];
    const VideoItem& clip = *row.video;
    const Subclip* subclip = row.subclip;
    switch (role) {
    case Qt::DisplayRole:
        return subclip ? subclipTitle(*subclip) : qs(clip.fileName);
    case RowIdRole:
        return qs(row.id());
    case IsSubclipRole:
        return subclip != nullptr;
    case ClipIdRole:
        return qs(clip.id);
    case SubclipIdRole:
        return subclip ? qs(subclip->id) : QString();
    case FileNameRole:
        return qs(clip.fileName);
    case SubclipLabelRole:
        return subclip ? subclipTitle(*subclip) : QString();
    case RatingRole:
        return int(subclip ? subclip->rating : clip.rating);
    case FavoriteRole:
        return subclip ? subclip->favorite : clip.favorite;
    case SelectedForExportRole:
        return subclip ? subclip->selectedForExport : clip.selectedForExport;
    case RejectedRole:
        return clip.rejected;
    case ReviewedRole:
        return clip.reviewed;
    case HasSpeechRole:
        return clip.hasSpeech.value_or(false);
    case DurationRole:
        // A subclip whose out point lies before its in point shows 0 rather than a negative
        // length: in 12.5 and out 12.0 give 0.
        return subclip ? std::max(subclip->outSeconds - subclip->inSeconds, 0.0) : clip.durationSeconds;
    case InSecondsRole:
        // A clip row gives an invalid QVariant, so a delegate can tell "no in point" from an in
        // point at 0 seconds.
        return subclip ? QVariant(subclip->inSeconds) : QVariant();
    case OutSecondsRole:
        return subclip ? QVariant(subclip->outSeconds) : QVariant();
    case CreationIndexRole:
        return subclip ? QVariant(qlonglong(subclip->creationIndex)) : QVariant();
    case IsCurrentRole:
        // An unset selection equals no id, so no row is marked then. A clip's row does not look at
        // the active subclip, so the clip and its subclip can both be current.
        return subclip ? view_.selection().activeSubclipId() == subclip->id : view_.reviewState().selectedVideoId() == clip.id;
    case InMultiSelectionRole:
        return subclip ? view_.selection().multiSelectedSubclipIds().contains(subclip->id)
                       : view_.selection().multiSelectedClipIds().contains(clip.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> MixedSidebarListModel::roleNames() const {
    // Starting from the base names keeps the standard roles, such as display, available by name
    // beside these.
    auto names = QAbstractListModel::roleNames();
    names.insert({{RowIdRole, "rowId"},
                  {IsSubclipRole, "isSubclip"},
                  {ClipIdRole, "clipId"},
                  {SubclipIdRole, "subclipId"},
                  {FileNameRole, "fileName"},
                  {SubclipLabelRole, "subclipLabel"},
                  {RatingRole, "rating"},
                  {FavoriteRole, "favorite"},
                  {SelectedForExportRole, "selectedForExport"},
                  {RejectedRole, "rejected"},
                  {ReviewedRole, "reviewed"},
                  {HasSpeechRole, "hasSpeech"},
                  {DurationRole, "duration"},
                  {InSecondsRole, "inSeconds"},
                  {OutSecondsRole, "outSeconds"},
                  {CreationIndexRole, "creationIndex"},
                  {IsCurrentRole, "isCurrent"},
                  {InMultiSelectionRole, "inMultiSelection"}});
    return names;
}

// The checked access throws std::out_of_range for a bad row; a negative one becomes a huge index
// and throws too.
const MixedSidebarRow& MixedSidebarListModel::rowAt(int row) const { return rows_.at(std::size_t(row)); }

int MixedSidebarListModel::indexOfRow(const SidebarRowId& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const MixedSidebarRow& row = rows_[i];
        if (row.isSubclip() != id.isSubclip()) continue;
        // A subclip has to match on its own id and its clip's id; a clip row matches on the clip's
        // id alone.
        if (row.isSubclip() ? row.subclip->id == id.id && row.video->id == id.parentVideoId : row.video->id == id.id) {
            return int(i);
        }
    }
    return -1;
}

// An edit that leaves every row in place (a rating, a flag) changes data only: the view keeps its layout,
// which for tens of thousands of rows costs more than the edit.
void MixedSidebarListModel::reload() {
    // A copy, so the model's rows stay as last announced until it takes the new ones; the clips
    // themselves are shared, not copied.
    std::vector<MixedSidebarRow> rows = view_.currentRows();
    // An empty list goes through the reset, as it has no first and last index to report.
    if (!rows.empty() && sameRowOrder(rows, rows_)) {
        rows_ = std::move(rows);
        // The rows are replaced before the signal because views may read data back while it is
        // emitted. Naming no roles means that all of them may have changed.
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    // The swap has to stand between the begin and end calls, so that views drop their old indexes
    // before the row count changes.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void MixedSidebarListModel::takePatchedRows(int first, int last) {
    const auto& rows = view_.currentRows();
    if (rows.size() != rows_.size()) {  // rows this model never saw: take them all
        reload();
        return;
    }
    // Both ends are inclusive, hence the + 1: a patch of 2 to 4 copies three rows. Clips are
    // immutable, so an edited clip is a new object and the old row would go on showing the old
    // values.
    std::copy(rows.begin() + first, rows.begin() + last + 1, rows_.begin() + first);
    emit dataChanged(index(first), index(last));
}

// The selection marks are cheap to read: one change notice over all rows lets the view repaint what it shows.
void MixedSidebarListModel::refreshSelection() {
    // With no rows, the last index below would be -1.
    if (rows_.empty()) return;
    emit dataChanged(index(0), index(int(rows_.size()) - 1), {IsCurrentRole, InMultiSelectionRole});
}

}  // namespace dorvik
