/*
 * Flattens the controller's listed clips and their subclips into rows, with tables that lead from
 * an id to its row and back. The rows follow the store only when sync() runs. It compares the
 * stored clips with those last listed: the same list leaves just focus and ticks to compare, the
 * same rows with new records are patched in place, and other changes go through reset(), which
 * alone rebuilds the row tables. The two lighter paths gather row numbers, and reportRows()
 * announces them. data() answers from this state and fills in thumbnail files as they are asked
 * for.
 */
#include "color/ui/ColorSidebarListModel.h"

#include "color/ui/ColorModeController.h"
#include "color/ui/ColorViewModel.h"
#include "model/Project.h"
#include "model/VideoItem.h"
#include "store/ProjectStore.h"

#include <algorithm>
#include <iterator>

namespace dorvik {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// One marked subclip is enough to list an unmarked clip, and reset() then adds rows for all of its
// subclips, marked or not.
bool isSelect(const VideoItem& clip) {
    if (clip.selectedForExport) return true;
    return std::any_of(clip.subclips.begin(), clip.subclips.end(), [](const Subclip& s) { return s.selectedForExport; });
}

QString subclipName(const Subclip& s) {
    return qs(s.label.value_or("Subclip " + std::to_string(s.creationIndex)));
}

// Whether two lists give the same rows in the same order (their records may differ). An edit shares every clip
// it leaves alone, so most compare by pointer.
bool sameRows(const std::vector<ClipList::Ptr>& a, const std::vector<ClipList::Ptr>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        // The counts are compared first, so the loop below can index both subclip lists with the
        // same s.
        if (a[i]->id != b[i]->id || a[i]->subclips.size() != b[i]->subclips.size()) return false;
        for (std::size_t s = 0; s < a[i]->subclips.size(); ++s)
            if (a[i]->subclips[s].id != b[i]->subclips[s].id) return false;
    }
    return true;
}

// The members of either set that the other lacks.
std::vector<std::string> changedMembers(const std::set<std::string>& a, const std::set<std::string>& b) {
    // Works because std::set iterates in sorted order; {a, b} against {b, c} gives a and c, the
    // ids whose tick flipped.
    std::vector<std::string> out;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

}  // namespace

ColorSidebarListModel::ColorSidebarListModel(ColorModeController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
    // Remembered along with the first listing, so a sync() with an unchanged store compares only
    // the marks.
    listedFrom_ = storedClips();
    reset(listedClips(), currentMarks());
}

int ColorSidebarListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ColorSidebarListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row row = rows_[std::size_t(index.row())];
    const VideoItem& clip = *clips_[std::size_t(row.clip)];
    const Subclip* subclip = row.subclip < 0 ? nullptr : &clip.subclips[std::size_t(row.subclip)];
    switch (role) {
    case Qt::DisplayRole:
        return subclip ? QStringLiteral("    ") + subclipName(*subclip) : qs(clip.fileName);
    case Qt::ToolTipRole:
        return subclip ? QVariant() : qs(clip.fileName);
    case ClipIdRole:
        return qs(clip.id);
    case SubclipIdRole:
        return subclip ? qs(subclip->id) : QVariant();
    case IsSubclipRole:
        return subclip != nullptr;
    case IsCurrentRole:
        return !subclip && marks_.focused == clip.id;
    case IsTickedRole:
        return subclip ? marks_.subclipIds.contains(subclip->id) : marks_.clipIds.contains(clip.id);
    case ThumbnailFileRole: {
        if (subclip) return QString();
        // No value means not looked up yet, while an empty string means looked up and none found,
        // so a clip without a thumbnail is not searched for again at every paint.
        std::optional<QString>& file = thumbnails_[std::size_t(row.clip)];
        if (!file) {
            const auto path = controller_.thumbnailPath(clip, files_);
            file = path ? qs(path->string()) : QString();
        }
        return *file;
    }
    default:
        return {};
    }
}

void ColorSidebarListModel::setSelectsOnly(bool selectsOnly) {
    if (selectsOnly == selectsOnly_) return;
    selectsOnly_ = selectsOnly;
    listedFrom_ = ClipList();  // the same clips give other rows under the other filter
    sync();
}

ClipList ColorSidebarListModel::storedClips() const {
    const Project* project = controller_.store().project();
    return project ? project->videos : ClipList();
}

std::vector<ClipList::Ptr> ColorSidebarListModel::listedClips() const {
    std::vector<ClipList::Ptr> clips = controller_.sidebarClips();
    // Only this copy of the pointer list shrinks; the shared clip records are untouched.
    if (selectsOnly_) std::erase_if(clips, [](const ClipList::Ptr& c) { return !isSelect(*c); });
    return clips;
}

ColorSidebarListModel::Marks ColorSidebarListModel::currentMarks() const {
    return {controller_.viewModel().focusedVideoId(), controller_.selection().clipIds(),
            controller_.selection().subclipIds()};
}

void ColorSidebarListModel::sync() {
    std::vector<int> changed;
    ClipList stored = storedClips();
    if (stored == listedFrom_) {
        markChangedRows(currentMarks(), changed);
        reportRows(changed);
        return;
    }
    // Stored before either path below returns, so the next call compares with the clips these rows
    // came from.
    listedFrom_ = std::move(stored);
    std::vector<ClipList::Ptr> clips = listedClips();
    Marks marks = currentMarks();
    // Past this check the ids and subclip counts match position by position, so firstRow_, rows_
    // and clipIndex_ stay valid and i and s index the old and new records alike.
    if (!sameRows(clips, clips_)) {
        reset(std::move(clips), std::move(marks));
        return;
    }
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips[i] == clips_[i]) continue;
        const VideoItem& before = *clips_[i];
        const VideoItem& now = *clips[i];
        // A new record may have another thumbnail, so the file is looked up again. The clip's own
        // row is reported even when only a subclip differs.
        thumbnails_[i].reset();
        changed.push_back(firstRow_[i]);
        for (std::size_t s = 0; s < now.subclips.size(); ++s)
            if (!(before.subclips[s] == now.subclips[s])) changed.push_back(firstRow_[i] + 1 + int(s));
    }
    // Replaced only after the loop, which needs the old records to compare with.
    clips_ = std::move(clips);
    markChangedRows(std::move(marks), changed);
    reportRows(changed);
}

// Adds the rows whose focus or tick differs between `marks` and marks_ to those already in
// `changed`, then sorts them and drops repeats as reportRows() requires. If row 3 was edited and
// focus moves from row 0 to row 3, the list {3, 3, 0} becomes {0, 3}.
void ColorSidebarListModel::markChangedRows(Marks marks, std::vector<int>& changed) {
    // A ticked or focused clip may be unlisted, for instance filtered out; it gives -1, which is
    // erased below.
    const auto clipRow = [this](const std::string& id) {
        const auto found = clipIndex_.find(id);
        return found == clipIndex_.end() ? -1 : firstRow_[std::size_t(found->second)];
    };
    if (marks.focused != marks_.focused)
        for (const auto& id : {marks.focused, marks_.focused})
            if (id) changed.push_back(clipRow(*id));
    for (const std::string& id : changedMembers(marks.clipIds, marks_.clipIds)) changed.push_back(clipRow(id));
    // Comparing the sets first avoids building the subclip index when no subclip tick changed.
    if (marks.subclipIds != marks_.subclipIds) {
        const auto& subclipRow = subclipRows();
        for (const std::string& id : changedMembers(marks.subclipIds, marks_.subclipIds))
            if (const auto found = subclipRow.find(id); found != subclipRow.end()) changed.push_back(found->second);
    }
    // Replaced after the comparisons that need the old marks, but before the rows are reported,
    // because views answer dataChanged by reading marks_ through data().
    marks_ = std::move(marks);

    std::erase(changed, -1);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
}

const std::unordered_map<std::string, int>& ColorSidebarListModel::subclipRows() const {
    // The index lasts until reset(), since patching records in place moves no row.
    if (subclipRow_) return *subclipRow_;
    auto& rows = subclipRow_.emplace();
    // Every clip has one row of its own; the remaining rows are subclips.
    rows.reserve(rows_.size() - clips_.size());
    for (std::size_t i = 0; i < clips_.size(); ++i)
        for (std::size_t s = 0; s < clips_[i]->subclips.size(); ++s)
            rows.emplace(clips_[i]->subclips[s].id, firstRow_[i] + 1 + int(s));
    return rows;
}

// Everything changes between the begin and end calls, so views drop their old indexes. Two clips
// with 2 and 0 subclips give rows {0,-1}, {0,0}, {0,1}, {1,-1} and firstRow_ {0, 3}.
void ColorSidebarListModel::reset(std::vector<ClipList::Ptr> clips, Marks marks) {
    beginResetModel();
    clips_ = std::move(clips);
    marks_ = std::move(marks);
    rows_.clear();
    firstRow_.clear();
    clipIndex_.clear();
    subclipRow_.reset();
    firstRow_.reserve(clips_.size());
    clipIndex_.reserve(clips_.size());
    rows_.reserve(clips_.size() * 3);
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        const VideoItem& clip = *clips_[i];
        firstRow_.push_back(int(rows_.size()));
        clipIndex_.emplace(clip.id, int(i));
        rows_.push_back({int(i), -1});
        for (std::size_t s = 0; s < clip.subclips.size(); ++s) rows_.push_back({int(i), int(s)});
    }
    thumbnails_.assign(clips_.size(), std::nullopt);
    endResetModel();
}

void ColorSidebarListModel::reportRows(const std::vector<int>& rows) {
    // Rows {3, 4, 5, 9} are sent as two changes, 3 to 5 and 9 alone.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        emit dataChanged(index(rows[i]), index(rows[j]));
        i = j + 1;
    }
}

void ColorSidebarListModel::setFileLookup(FileLookup files) {
    files_ = std::move(files);
    filesChanged();
}

void ColorSidebarListModel::filesChanged() { thumbnails_.assign(thumbnails_.size(), std::nullopt); }

void ColorSidebarListModel::thumbnailsChanged(const std::string& clipId) {
    const auto found = clipIndex_.find(clipId);
    if (found == clipIndex_.end()) return;
    thumbnails_[std::size_t(found->second)].reset();
    const int row = firstRow_[std::size_t(found->second)];
    emit dataChanged(index(row), index(row));
}

int ColorSidebarListModel::rowOf(const std::string& videoId, const std::optional<std::string>& subclipId) const {
    // Only the named clip's subclips are searched, so a subclip id paired with another clip gives
    // -1, and the index of all subclips is not built for this.
    if (subclipId) {
        const auto clip = clipIndex_.find(videoId);
        if (clip == clipIndex_.end()) return -1;
        const auto& subclips = clips_[std::size_t(clip->second)]->subclips;
        for (std::size_t s = 0; s < subclips.size(); ++s)
            if (subclips[s].id == *subclipId) return firstRow_[std::size_t(clip->second)] + 1 + int(s);
        return -1;
    }
    const auto found = clipIndex_.find(videoId);
    return found == clipIndex_.end() ? -1 : firstRow_[std::size_t(found->second)];
}

// at() throws for a row out of range; a negative row turns into a huge index and throws too.
const VideoItem& ColorSidebarListModel::clipAt(int row) const { return *clips_[std::size_t(rows_.at(std::size_t(row)).clip)]; }

const Subclip* ColorSidebarListModel::subclipAt(int row) const {
    const Row r = rows_.at(std::size_t(row));
    return r.subclip < 0 ? nullptr : &clips_[std::size_t(r.clip)]->subclips[std::size_t(r.subclip)];
}

}  // namespace dorvik
