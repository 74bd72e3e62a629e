/*
 * Keeps a flat list of clip and subclip rows in step with the project store and signals views as
 * narrowly as it can. Store changes and filter changes both end in reload, which either swaps the
 * rows in place and reports those that differ, or resets the model. Highlights take a separate
 * path: setMarks stores the new marks and signals the affected rows, and highlight works out the
 * state on request. The clip-to-row map is rebuilt only on a reset, which suffices because an
 * in-place swap keeps the same ids at the same positions.
 */
#include "reframe_ui/ReframeSidebarListModel.h"

#include "model/Project.h"
#include "model/TranscriptSidecar.h"
#include "store/ProjectStore.h"

#include <algorithm>
#include <iterator>

namespace dorvik {

namespace rs = reframe_sidebar;

namespace {

// Whether two row lists name the same records in the same order (their contents may differ). An edit shares
// every clip it leaves alone, so most rows compare by pointer.
bool sameRecords(const std::vector<rs::Row>& a, const std::vector<rs::Row>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].clip == b[i].clip && a[i].subclip == b[i].subclip) continue;
        // The pointers differ here, so ids decide. Checking first that both rows are of one kind
        // lets the next line dereference both subclips.
        if ((a[i].subclip == nullptr) != (b[i].subclip == nullptr) || a[i].clip->id != b[i].clip->id) return false;
        if (a[i].subclip && a[i].subclip->id != b[i].subclip->id) return false;
    }
    return true;
}

}  // namespace

ReframeSidebarListModel::ReframeSidebarListModel(ProjectStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {
    connect(&store_, &ProjectStore::projectChanged, this, &ReframeSidebarListModel::reload);
    // The signal reports later changes only, so the first fill is done by hand.
    reload();
}

int ReframeSidebarListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ReframeSidebarListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows_.size())) return {};
    const rs::Row& row = rows_[std::size_t(index.row())];
    return row.subclip ? rs::subclipName(*row.subclip) : QString::fromStdString(row.clip->fileName);
}

bool ReframeSidebarListModel::endsClip(int row) const {
    // A row without a subclip starts a new clip. For the rows A, A1, A2, B this is true at 2 and
    // at 3, the last row.
    return row + 1 >= int(rows_.size()) || !rows_[std::size_t(row) + 1].subclip;
}

// Finds the clip's row in the map, then walks its subclips until the next clip begins. A subclip
// that isn't listed gives -1, not its clip's row.
int ReframeSidebarListModel::rowOf(const ReframeSelectionItem& item) const {
    const auto found = clipRows_.find(item.videoId);
    if (found == clipRows_.end()) return -1;
    if (!item.subclipId) return found->second;
    for (std::size_t i = std::size_t(found->second) + 1; i < rows_.size() && rows_[i].subclip; ++i)
        if (rows_[i].subclip->id == *item.subclipId) return int(i);
    return -1;
}

void ReframeSidebarListModel::setFilter(rs::Filter filter) {
    if (filter == filter_) return;
    filter_ = filter;
    reload();
}

void ReframeSidebarListModel::reload() {
    const Project* project = store_.project();
    std::vector<rs::Row> rows;
    std::size_t clips = 0;
    std::filesystem::path cache;
    if (project) {
        const std::vector<ClipList::Ptr> visible = rs::visibleClips(project->videos, filter_);
        clips = visible.size();
        rows = rs::rows(visible);
        cache = transcript_sidecar::cacheFolder(project->filePath);
    }
    // A moved project moves every thumbnail.
    if (cache == cacheFolder_ && sameRecords(rows_, rows)) {
        // Differences are collected while `rows_` still has the old content.
        std::vector<int> changed;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rs::rowContentDiffers(rows_[i], rows[i])) changed.push_back(int(i));
        // Swapped even when nothing differs, so the rows point at the store's current clips;
        // signalled afterwards, so a view that reads back at once gets the new content.
        rows_ = std::move(rows);
        for (const int row : changed) touchRow(row);
        return;
    }
    // Everything derived from the rows changes between begin and end, so views never query a
    // half-updated model.
    beginResetModel();
    rows_ = std::move(rows);
    cacheFolder_ = std::move(cache);
    clipCount_ = clips;
    clipRows_.clear();
    clipRows_.reserve(clips);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].subclip) clipRows_.emplace(rows_[i].clip->id, int(i));
    endResetModel();
}

void ReframeSidebarListModel::setMarks(const std::optional<std::string>& selectedVideoId,
                                       const std::optional<std::string>& activeSubclipId,
                                       const std::set<ReframeSelectionItem>& multiSelection) {
    if (selectedVideoId != selectedVideoId_ || activeSubclipId != activeSubclipId_) {
        // The marks are replaced before either row is signalled, so the old and the new row both
        // repaint from the new state.
        const std::optional<std::string> oldVideo = std::exchange(selectedVideoId_, selectedVideoId);
        const std::optional<std::string> oldSubclip = std::exchange(activeSubclipId_, activeSubclipId);
        touch(oldVideo, oldSubclip);
        touch(selectedVideoId_, activeSubclipId_);
    }
    if (multiSelection != multi_) {
        std::vector<ReframeSelectionItem> moved;
        // Only items that joined or left are signalled: going from {A, B} to {B, C} touches A and
        // C. It must run before `multi_` is overwritten.
        std::set_symmetric_difference(multi_.begin(), multi_.end(), multiSelection.begin(), multiSelection.end(),
                                      std::back_inserter(moved));
        multi_ = multiSelection;
        for (const ReframeSelectionItem& item : moved) touch(item.videoId, item.subclipId);
    }
}

// The row must exist; rowAt throws std::out_of_range otherwise.
rs::Highlight ReframeSidebarListModel::highlight(int row) const {
    return rs::highlight(rowAt(row).item(), selectedVideoId_, activeSubclipId_, multi_);
}

void ReframeSidebarListModel::touch(const std::optional<std::string>& videoId,
                                    const std::optional<std::string>& subclipId) {
    if (videoId) touchRow(rowOf({*videoId, subclipId}));
}

void ReframeSidebarListModel::touchRow(int row) {
    // rowOf gives -1 for an item the filter hides or the project lacks, and there is nothing to
    // repaint then.
    if (row < 0) return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

}  // namespace dorvik
