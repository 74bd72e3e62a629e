/*
 * Keeps the review window's sidebar rows, selection and draft marks in step with the project. The
 * lists are built lazily from a snapshot of the project's clips and cached together. A filter,
 * sort or view change drops them; a project change first tries to patch the affected rows in place
 * and rebuilds only when that fails. After a rebuild that hides the current row, the selection
 * moves to a neighbour, and the move is remembered so that an undo can take it back. Selecting a
 * clip or subclip updates the ids and marks before the player is involved.
 */
#include "workspace/ProjectLoadedView.h"

#include "model/Project.h"
#include "platform/base/StopFlag.h"
#include "reframe/ReframeQueueService.h"
#include "review/ClipFilter.h"
#include "review/ClipSort.h"
#include "speech/TranscriptionService.h"
#include "store/ClipFileResolver.h"
#include "store/MediaSourceGuard.h"
#include "store/OwnMediaFolder.h"
#include "store/ProjectStore.h"
#include "store/SubclipEdits.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace dorvik {

namespace {

// Seconds that setDraftIn and setDraftOut keep between the two draft marks when they move one
// towards the other.
constexpr double kMinimumRange = 0.05;

// The pointers lead into clip.subclips, so the result is usable only while the clip lives and its
// subclip vector is unchanged.
std::vector<const Subclip*> subclipsInCreationOrder(const VideoItem& clip) {
    std::vector<const Subclip*> subclips;
    subclips.reserve(clip.subclips.size());
    for (const Subclip& subclip : clip.subclips) subclips.push_back(&subclip);
    sortSubclipsByCreationIndex(subclips);
    return subclips;
}

// The first clip of the project (stored order) that holds a subclip with the id.
const VideoItem* clipHoldingSubclip(const Project* project, const std::string& subclipId) {
    if (!project) return nullptr;
    for (const VideoItem& clip : project->videos) {
        for (const Subclip& subclip : clip.subclips) {
            if (subclip.id == subclipId) return &clip;
        }
    }
    return nullptr;
}

// A list mode's rows: the plain list holds each visible clip with all its subclips; the Selected view each
// clip that passes with its subclips that pass; the subclips view only the subclips that pass. A clip's rows
// are adjacent in every mode.
enum class RowList { plain, selects, subclips };

// A null filter lets every subclip through, which is how the plain list shows all subclips of a
// visible clip. Rows are appended after whatever `rows` already holds.
void appendSubclipRows(const ClipList::Ptr& clip, const ClipFilter* filter, std::vector<MixedSidebarRow>& rows) {
    const std::vector<Subclip>& subclips = clip->subclips;
    if (subclips.empty()) return;
    const auto add = [&](const Subclip& subclip) {
        if (!filter || filter->passes(subclip, *clip)) rows.push_back(MixedSidebarRow::subclipRow(clip, subclip));
    };
    // Subclips are nearly always stored in creation order: a list of tens of thousands of clips is built
    // without sorting a copy of each clip's pointers.
    if (std::is_sorted(subclips.begin(), subclips.end(),
                       [](const Subclip& a, const Subclip& b) { return a.creationIndex < b.creationIndex; })) {
        for (const Subclip& subclip : subclips) add(subclip);
        return;
    }
    // Out of order: sort pointers instead of the subclips, so that the shared clip stays untouched
    // and the rows come out as in the quick case above.
    for (const Subclip* subclip : subclipsInCreationOrder(*clip)) add(*subclip);
}

// The rows one clip has in a list mode, in order.
void appendClipRows(RowList list, const ClipList::Ptr& clip, const ClipFilter& filter,
                    std::vector<MixedSidebarRow>& rows) {
    // The subclips list never asks whether the clip itself passes. In the Selected view the answer
    // decides only the clip's own row: a clip that fails can still contribute subclips that pass.
    const bool clipPasses = list != RowList::subclips && filter.passes(*clip);
    if (clipPasses) rows.push_back(MixedSidebarRow::clipRow(clip));
    // Only the plain list ties subclips to their clip: a hidden clip hides them too.
    if (list == RowList::plain && !clipPasses) return;
    appendSubclipRows(clip, list == RowList::plain ? nullptr : &filter, rows);
}

// Compares which records the rows stand for, not their contents, so a renamed subclip still
// matches. The four-iterator std::equal also returns false when the lengths differ.
bool sameRecords(const std::vector<MixedSidebarRow>& a, const std::vector<MixedSidebarRow>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MixedSidebarRow& x, const MixedSidebarRow& y) {
        return x.isSubclip() == y.isSubclip() && x.video->id == y.video->id &&
               (!x.isSubclip() || x.subclip->id == y.subclip->id);
    });
}

// A clip an edit replaced at the same place under the same id.
struct ClipChange {
    ClipList::Ptr before;
    ClipList::Ptr after;
};

// The clips that differ between two lists of the same ids in the same order; none when an id or the length
// differs. An edit shares every clip it leaves alone, so this compares pointers only.
std::optional<std::vector<ClipChange>> changedClips(const ClipList& before, const ClipList& after) {
    // Clips were added or removed, so places no longer correspond and the caller has to rebuild.
    if (before.size() != after.size()) return std::nullopt;
    std::vector<ClipChange> changes;
    for (auto a = before.begin(), b = after.begin(); a != before.end(); ++a, ++b) {
        // The same shared object on both sides means the clip was not edited, so nothing inside it
        // needs comparing.
        if (a.shared() == b.shared()) continue;
        // Another id at the same place means the order changed or a clip was exchanged, which
        // cannot be expressed as an edit in place.
        if (a->id != b->id) return std::nullopt;
        changes.push_back({a.shared(), b.shared()});
    }
    return changes;
}

// The first place of each clip in `items`, read through `clipOf`; npos for a clip not there.
template <class Item, class ClipOf>
std::vector<std::size_t> firstPlaces(const std::vector<Item>& items, const std::vector<const VideoItem*>& clips,
                                     ClipOf clipOf) {
    // places[i] belongs to clips[i], whatever order the clips are met in. npos serves as the "not
    // found" mark because no list can have that index.
    std::vector<std::size_t> places(clips.size(), std::string::npos);
    if (clips.size() == 1) {  // the common edit: one clip, found without hashing every row
        const auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return clipOf(item) == clips[0]; });
        if (it != items.end()) places[0] = std::size_t(it - items.begin());
        return places;
    }
    // Maps each clip pointer to its index in `clips`, so one pass over the items serves all the
    // clips.
    std::unordered_map<const VideoItem*, std::size_t> wanted;
    for (std::size_t i = 0; i < clips.size(); ++i) wanted.emplace(clips[i], i);
    std::size_t found = 0;
    // Stops as soon as every wanted clip has a place, so edits near the top of a long list do not
    // cost a full walk.
    for (std::size_t at = 0; at < items.size() && found < wanted.size(); ++at) {
        const auto it = wanted.find(clipOf(items[at]));
        // Later rows of a clip already found are skipped. Since a clip's rows are adjacent, the
        // first place is where its whole block starts.
        if (it == wanted.end() || places[it->second] != std::string::npos) continue;
        places[it->second] = at;
        ++found;
    }
    return places;
}

// Where each changed clip's rows go in one cached list, and what they become.
struct RowPatch {
    std::size_t at;
    std::vector<MixedSidebarRow> rows;
};

// Works out the new rows of each changed clip without touching the cached list. It gives nothing
// when a clip would gain, lose or reorder rows, because overwriting in place cannot move the rows
// that follow.
std::optional<std::vector<RowPatch>> planRowPatches(const std::vector<MixedSidebarRow>& rows, RowList list,
                                                   const std::vector<ClipChange>& changes, const ClipFilter& filter) {
    std::vector<RowPatch> patches;
    std::vector<const VideoItem*> shown;
    for (const ClipChange& change : changes) {
        std::vector<MixedSidebarRow> before;
        std::vector<MixedSidebarRow> after;
        // The old rows are rebuilt from the old clip under the same filter, so any difference
        // between the two lists comes from the edit alone.
        appendClipRows(list, change.before, filter, before);
        appendClipRows(list, change.after, filter, after);
        if (!sameRecords(before, after)) return std::nullopt;
        // The clip has no rows in this list before or after the edit, so there is nothing to
        // write. It must not enter `shown` either, where a clip that is not found makes the plan
        // fail.
        if (after.empty()) continue;
        // The place 0 is provisional. `patches` and `shown` grow together, so the index of a patch
        // is also the index of its clip in `places`.
        patches.push_back({0, std::move(after)});
        shown.push_back(change.before.get());
    }
    // The cached rows still point at the clips from before the edit, so the search uses the old
    // pointers.
    const auto places = firstPlaces(rows, shown, [](const MixedSidebarRow& row) { return row.video.get(); });
    for (std::size_t i = 0; i < patches.size(); ++i) {
        // Also refuses a block that would run past the end of the list, which lets patchRows write
        // without checking bounds.
        if (places[i] == std::string::npos || places[i] + patches[i].rows.size() > rows.size()) return std::nullopt;
        patches[i].at = places[i];
    }
    return patches;
}

// The kind is compared first because a clip row has no subclip to look into. A subclip row must
// match its clip as well as its own id.
bool rowIs(const MixedSidebarRow& row, const SidebarRowId& id) {
    if (row.isSubclip() != id.isSubclip()) return false;
    return row.isSubclip() ? row.subclip->id == id.id && row.video->id == id.parentVideoId : row.video->id == id.id;
}

// Gives the first match, walking the list from the top; an id that is not listed gives no value.
std::optional<std::size_t> findRow(const std::vector<MixedSidebarRow>& rows, const SidebarRowId& id) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rowIs(rows[i], id)) return i;
    }
    return std::nullopt;
}

// The active subclip's row while one is being edited, else the current clip's row.
std::optional<std::size_t> currentRowIn(const std::vector<MixedSidebarRow>& rows,
                                        const std::optional<std::string>& clipId,
                                        const std::optional<std::string>& subclipId) {
    // Without a selected clip there is no current row, even if a subclip id is still set.
    if (!clipId) return std::nullopt;
    return findRow(rows, subclipId ? SidebarRowId::subclip(*subclipId, *clipId) : SidebarRowId::clip(*clipId));
}

// The row that takes the place of rows[from] once `after` is the list: the nearest row below it that is
// still listed, else the nearest above. A subclip row of another clip gives way to that clip's own row,
// so stepping back from a clip lands on the clip before it, not on that clip's last subclip.
std::optional<std::size_t> successorRow(const std::vector<MixedSidebarRow>& before, std::size_t from,
                                        const std::vector<MixedSidebarRow>& after) {
    // Looks up by row id, not by pointer, because an edit may have replaced the clip object behind
    // a row that is still listed.
    std::unordered_map<std::string, std::size_t> places;
    places.reserve(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) places.emplace(after[i].id(), i);
    auto listed = [&](std::size_t i) -> std::optional<std::size_t> {
        const auto it = places.find(before[i].id());
        if (it == places.end()) return std::nullopt;
        return it->second;
    };
    std::optional<std::size_t> found;
    // Below first: with A, B, C before and A, C after, leaving B finds C at place 1 of the new
    // list.
    for (std::size_t i = from + 1; i < before.size() && !found; ++i) found = listed(i);
    // The index is unsigned, so it is tested before it is decremented; from = 0 ends the loop at
    // once instead of wrapping round.
    for (std::size_t i = from; i-- > 0 && !found;) found = listed(i);
    if (!found) return std::nullopt;
    const MixedSidebarRow& row = after[*found];
    // Example: the rows were clip A, its subclip a1, clip B, and B is now hidden. The upward
    // search finds a1, which belongs to A and not to B, so the result is A's own row.
    if (row.isSubclip() && row.video->id != before[from].video->id) {
        // The key has to be spelled as MixedSidebarRow::id() spells a clip row's id. In a list
        // without clip rows nothing is found, and the subclip row found above stands.
        if (const auto it = places.find("clip-" + row.video->id); it != places.end()) return it->second;
    }
    return found;
}

}  // namespace

// The lists of the current project and filters, each built on first read after a change.
struct ProjectLoadedView::Rows {
    // The snapshot the lists below are read from. patchRows compares it with the store's clips to
    // find what an edit replaced.
    std::optional<ClipList> source;
    std::optional<std::vector<ClipList::Ptr>> visibleVideos;
    std::optional<std::vector<MixedSidebarRow>> subclipRows;
    std::optional<std::vector<MixedSidebarRow>> selectsRows;
    std::optional<std::vector<MixedSidebarRow>> plainRows;
    // Parallel to the rows on display. A patch may leave it alone, because it replaces rows only
    // with rows of the same ids.
    std::optional<std::vector<SidebarRowId>> rowIds;
    // Counts the subclips of all clips in `source`, whether or not they pass the filter.
    std::optional<std::size_t> subclipCount;
};

// The store and the key monitor host are kept by reference, so both must outlive the view.
ProjectLoadedView::ProjectLoadedView(ProjectStore& store, KeyMonitorHost& keyMonitors,
                                     MediaPlayer::Options playerOptions, bool reduceMotion, QObject* parent)
    : QObject(parent),
      store_(store),
      keyMonitors_(keyMonitors),
      reduceMotion_(reduceMotion),
      engine_(std::make_unique<PlayerEngine>(playerOptions)),
      reviewState_(std::make_unique<ReviewState>()),
      selection_(std::make_unique<ListSelection>()),
      draft_(std::make_unique<SubclipDraft>()),
      filmstrip_(std::make_unique<FilmstripState>()),
      flags_(std::make_unique<WorkspaceFlags>()),
      panels_(std::make_unique<PanelFlags>()),
      hover_(std::make_unique<PlayerHover>()),
      rows_(std::make_unique<Rows>()) {
    connect(&store_, &ProjectStore::projectChanged, this, &ProjectLoadedView::followProject);
    // A clip reached through a link that leads out of the project (one below its media folder, or the media folder
    // itself) is not played until the user approves where the link leads.
    engine_->setSourceCheck([this](const std::filesystem::path& file) { return refusalOfSource(file); });
    ReviewState* state = reviewState_.get();
    // Every cached list depends on the filter, the sort or the view mode in force when it was
    // built, so a change to one of them drops them all.
    for (auto signal : {&ReviewState::unreviewedOnlyChanged, &ReviewState::favoritesOnlyChanged,
                        &ReviewState::selectedOnlyChanged, &ReviewState::subclipsViewChanged,
                        &ReviewState::speechOnlyChanged, &ReviewState::includeRejectsChanged,
                        &ReviewState::ratingFilterChanged, &ReviewState::searchQueryChanged,
                        &ReviewState::sortChanged}) {
        connect(state, signal, this, &ProjectLoadedView::invalidateRows);
    }
    // A selection made by steerTo keeps the departures; any other change of the selected clip
    // forgets them, so a later undo does not pull the selection away from a clip chosen since.
    connect(state, &ReviewState::selectedVideoIdChanged, this, [this] {
        if (!steering_) departures_.clear();
    });
}

ProjectLoadedView::~ProjectLoadedView() {
    // Covers a view destroyed without onDisappear, which otherwise removes the monitor and clears
    // the id.
    if (reframeKeyMonitor_) keyMonitors_.removeMonitor(*reframeKeyMonitor_);
}

void ProjectLoadedView::setPlayerPaneHooks(PlayerPaneHooks hooks) { hooks_ = std::move(hooks); }
void ProjectLoadedView::setBackfillLogFormatsIfNeeded(std::function<void()> request) {
    backfillLogFormatsIfNeeded_ = std::move(request);
}

// Lifecycle.

void ProjectLoadedView::onAppear() {
    selection_->keyboardFocused.set(true);
    // The id doubles as the "registered" mark, so appearing twice in a row does not add a second
    // monitor.
    if (!reframeKeyMonitor_) {
        reframeKeyMonitor_ = keyMonitors_.addKeyDownMonitor();
    }
    if (backfillLogFormatsIfNeeded_) backfillLogFormatsIfNeeded_();
    if (store_.pendingImportOnLoad()) {
        // The request is used up before the import flag is raised, so the next appearance does not
        // start another import.
        store_.setPendingImportOnLoad(false);
        flags_->isImporting.set(true);
    }
}

void ProjectLoadedView::onDisappear() {
    if (reframeKeyMonitor_) {
        keyMonitors_.removeMonitor(*reframeKeyMonitor_);
        // Clearing the id keeps the destructor from removing the same monitor again and lets
        // onAppear add a new one.
        reframeKeyMonitor_.reset();
    }
}

// Only cancels; the services stay in place. Either may be absent, in which case there is nothing
// to stop.
void ProjectLoadedView::stopBackgroundWork() {
    if (transcriptionService_) transcriptionService_->cancelAll();
    if (reframeQueue_) reframeQueue_->cancelAll();
}

// Rows.

void ProjectLoadedView::invalidateRows() {
    *rows_ = Rows{};
    // Taken now, so that the rows as they stood can be rebuilt after the next change even if nobody read them.
    if (const Project* project = store_.project()) rows_->source = project->videos;
    // Sent after the old lists are gone, so whoever reads the rows in response gets freshly built
    // ones.
    emit rowsChanged();
}

// Listeners get either rowsPatched for the rows that were replaced or one rowsChanged for
// everything. A change that leaves every clip shared patches nothing and sends no signal while the
// displayed list is built.
void ProjectLoadedView::followProject() {
    std::vector<std::size_t> patched;
    if (!patchRows(patched)) {
        // A patch keeps every row in place, so only a rebuild can hide or bring back the current row.
        Rows before = std::move(*rows_);
        // The old lists have to be moved out first, since this call overwrites *rows_ and
        // keepSelectionListed needs both states.
        invalidateRows();
        keepSelectionListed(before);
        return;
    }
    // The places come in the order of the project's clips, which a sorted list need not follow.
    // Once sorted, neighbours merge into runs: 2, 3, 4, 7 is reported as 2 to 4 and 7 to 7.
    std::sort(patched.begin(), patched.end());
    for (std::size_t i = 0; i < patched.size();) {
        std::size_t last = i;
        while (last + 1 < patched.size() && patched[last + 1] == patched[last] + 1) ++last;
        emit rowsPatched(int(patched[i]), int(patched[last]));
        i = last + 1;
    }
}

// Runs after every rebuild caused by the project, with the rows as they were in `before` and the
// new ones already in rows_. It handles both directions: leaving a row that was hidden and
// returning to one that came back.
void ProjectLoadedView::keepSelectionListed(Rows& before) {
    const std::optional<std::string> clipId = reviewState_->selectedVideoId();
    // Without a snapshot of the earlier clips, nothing tells where the current row used to stand.
    if (!clipId || !before.source) return;
    // If nobody had read the old list, it is built now from the old clips. The reference leads
    // into `before`, so rebuilding the live rows does not disturb it.
    const std::vector<MixedSidebarRow>& was = currentRows(before);
    const std::optional<std::size_t> at = currentRowIn(was, clipId, selection_->activeSubclipId());
    // Acts only on a row that was listed before and is not now; a current row that was already
    // missing is left as it is.
    if (at && !currentRowIndex()) {
        // Hidden, not gone: a clip that left the project, or a subclip that was deleted, leaves the
        // selection to the rules for missing ids.
        if (!selectedVideo() || (selection_->activeSubclipId() && !activeSubclip())) return;
        const std::vector<MixedSidebarRow>& now = currentRows();
        const auto next = successorRow(was, *at, now);
        // Nothing from the old list is listed any more, so the selection stays on the hidden row.
        if (!next) return;
        const SidebarRowId left = was[*at].rowId();
        steerTo(now[*next]);
        if (const auto& arrived = reviewState_->selectedVideoId()) {
            // As many as the store keeps undo steps: an older departure can no longer be undone.
            if (departures_.size() == std::size_t(ProjectStore::kUndoLimit)) departures_.erase(departures_.begin());
            // Pairs the hidden row with the clip the selection went to. If B was hidden and the
            // selection went to C, the entry is B with C, and it applies only while C is selected.
            departures_.push_back({left, *arrived});
        }
        return;
    }
    // An undo that shows a row the selection left again, while the selection is still where it went.
    while (!departures_.empty() && departures_.back().arrivedAt == reviewState_->selectedVideoId()) {
        // Copied because the entry is popped before its row is used.
        const Departure back = departures_.back();
        const std::vector<MixedSidebarRow>& rows = currentRows();  // read afresh: selecting may rebuild it
        const auto place = findRow(rows, back.row);
        // The row must be listed now and must not have been listed before; otherwise this change
        // is not the one that brought it back, and the entry waits.
        if (!place || findRow(was, back.row)) break;
        departures_.pop_back();
        // Going back may satisfy the entry beneath. With departures A to B and B to C, a change
        // that shows both again leads from C to B and then to A.
        steerTo(rows[*place]);
    }
}

void ProjectLoadedView::steerTo(const MixedSidebarRow& target) {
    const MixedSidebarRow row = target;  // selecting may rebuild the list the reference points into
    // Tells the selectedVideoIdChanged handler that this change is not the user's own choice, so
    // the departures must survive it.
    steering_ = true;
    if (row.isSubclip()) {
        showSubclipOf(*row.video, *row.subclip);
    } else {
        selectClip(*row.video);
    }
    steering_ = false;
}

// Replaces the rows of edited clips in the cached lists. All checks come before the first write,
// so a false return leaves the cache as it was, still usable as the earlier state. On success
// `patched` holds the replaced places of the displayed list, unsorted.
bool ProjectLoadedView::patchRows(std::vector<std::size_t>& patched) {
    Rows& rows = *rows_;
    const Project* project = store_.project();
    if (!project || !rows.source) return false;
    const auto changes = changedClips(*rows.source, project->videos);
    // Past half the clips a rebuild costs no more than the patch.
    if (!changes || changes->size() > rows.source->size() / 2 + 1) return false;
    const bool subclipsView = reviewState_->subclipsView();
    const bool selectedOnly = reviewState_->selectedOnly();
    // Must choose as currentRows does, with the subclips view ahead of the Selected view, or the
    // places reported would belong to another list.
    auto& current = subclipsView ? rows.subclipRows : selectedOnly ? rows.selectsRows : rows.plainRows;
    if (!current) return false;  // whoever shows the rows holds them as they were

    const ClipFilter filter = reviewState_->clipFilter();
    const ClipSort sort = reviewState_->sort();
    std::vector<std::size_t> visiblePlaces;
    if (rows.visibleVideos) {
        std::vector<const VideoItem*> shown;
        for (const ClipChange& change : *changes) {
            const bool passes = filter.passes(*change.after);
            // A clip that starts or stops passing changes the length of the visible list, which
            // needs a rebuild.
            if (passes != filter.passes(*change.before)) return false;
            if (!passes) continue;
            // A changed sort key may move the clip, while a patch writes only at its old place.
            if (!sameSortKey(*change.before, *change.after, sort)) return false;
            shown.push_back(change.before.get());
        }
        visiblePlaces = firstPlaces(*rows.visibleVideos, shown, [](const ClipList::Ptr& clip) { return clip.get(); });
        // A passing clip missing from the cached list means the list does not match the snapshot,
        // so patching is given up.
        if (std::count(visiblePlaces.begin(), visiblePlaces.end(), std::string::npos)) return false;
    }
    struct ListPatch {
        std::optional<std::vector<MixedSidebarRow>>* rows;
        std::vector<RowPatch> patches;
    };
    std::vector<ListPatch> lists;
    // Lists not built yet need no patch: they are read from the new snapshot when first asked for.
    for (auto [cached, list] : {std::pair{&rows.plainRows, RowList::plain}, std::pair{&rows.selectsRows, RowList::selects},
                                std::pair{&rows.subclipRows, RowList::subclips}}) {
        if (!*cached) continue;
        auto patches = planRowPatches(**cached, list, *changes, filter);
        if (!patches) return false;
        lists.push_back({cached, std::move(*patches)});
    }

    // Every list can take the new values in place: nothing fails from here on.
    if (rows.visibleVideos) {
        // visiblePlaces has an entry only for changes that pass, in order, so the index advances
        // only on those. Testing the new clip is enough, because old and new were found to agree
        // above.
        std::size_t next = 0;
        for (const ClipChange& change : *changes) {
            if (filter.passes(*change.after)) (*rows.visibleVideos)[visiblePlaces[next++]] = change.after;
        }
    }
    for (ListPatch& list : lists) {
        for (RowPatch& patch : list.patches) {
            for (std::size_t i = 0; i < patch.rows.size(); ++i) {
                (**list.rows)[patch.at + i] = std::move(patch.rows[i]);
                // Only the displayed list's places are reported; the other lists are updated
                // silently.
                if (list.rows == &current) patched.push_back(patch.at + i);
            }
        }
    }
    // The total can change although no row does, for example when a subclip is added to a clip the
    // filter hides. A total of 10 becomes 11 when such a clip goes from 3 subclips to 4.
    if (rows.subclipCount) {
        for (const ClipChange& change : *changes) {
            *rows.subclipCount += change.after->subclips.size();
            *rows.subclipCount -= change.before->subclips.size();
        }
    }
    // Moves the snapshot forward last, so that the next edit is compared with the clips the lists
    // now show.
    rows.source = project->videos;
    return true;
}

// The clips a set of rows is read from: the store's at the first read after the rows were dropped. Rows
// set aside before a change keep the clips they were read from, or have none.
const ClipList* ProjectLoadedView::rowSource(Rows& rows) const {
    auto& source = rows.source;
    if (!source) {
        const Project* project = store_.project();
        // Only the live set may take the store's clips. Giving them to a set kept from before a
        // change would mix the new project into the old rows.
        if (!project || &rows != rows_.get()) return nullptr;
        source = project->videos;
    }
    return &*source;
}

// Reads the live set; the overload below serves either set, which is how keepSelectionListed can
// ask for the lists as they were.
const std::vector<ClipList::Ptr>& ProjectLoadedView::visibleVideos() const { return visibleVideos(*rows_); }

const std::vector<ClipList::Ptr>& ProjectLoadedView::visibleVideos(Rows& rows) const {
    auto& cached = rows.visibleVideos;
    if (!cached) {
        if (const ClipList* clips = rowSource(rows)) {
            // The limit for the kept sort keys follows the project's size: 1000 clips give 2064.
            sortKeys_.trim(2 * clips->size() + 64);
            cached = sortedVideos(reviewState_->filteredVideos(*clips), reviewState_->sort(), &sortKeys_);
        } else {
            // Without clips an empty list is cached, so the reference returned is still valid.
            cached.emplace();
        }
    }
    return *cached;
}

const std::vector<MixedSidebarRow>& ProjectLoadedView::visibleSubclipRows() const { return visibleSubclipRows(*rows_); }

// Follows the project's stored order; the sort setting applies only to the plain list.
const std::vector<MixedSidebarRow>& ProjectLoadedView::visibleSubclipRows(Rows& rows) const {
    auto& cached = rows.subclipRows;
    if (!cached) {
        cached.emplace();
        if (const ClipList* clips = rowSource(rows)) {
            const ClipFilter filter = reviewState_->clipFilter();
            for (auto it = clips->begin(); it != clips->end(); ++it) {
                appendClipRows(RowList::subclips, it.shared(), filter, *cached);
            }
        }
    }
    return *cached;
}

const std::vector<MixedSidebarRow>& ProjectLoadedView::selectsViewRows() const { return selectsViewRows(*rows_); }

// Like the subclips list, keeps the stored clip order and leaves the sort setting aside.
const std::vector<MixedSidebarRow>& ProjectLoadedView::selectsViewRows(Rows& rows) const {
    auto& cached = rows.selectsRows;
    if (!cached) {
        cached.emplace();
        if (const ClipList* clips = rowSource(rows)) {
            const ClipFilter filter = reviewState_->clipFilter();
            for (auto it = clips->begin(); it != clips->end(); ++it) {
                appendClipRows(RowList::selects, it.shared(), filter, *cached);
            }
        }
    }
    return *cached;
}

const std::vector<MixedSidebarRow>& ProjectLoadedView::currentRows() const { return currentRows(*rows_); }

const std::vector<MixedSidebarRow>& ProjectLoadedView::currentRows(Rows& rows) const {
    // The subclips view wins when both modes are on. patchRows and the row counts test the two in
    // the same order and have to stay in agreement.
    if (reviewState_->subclipsView()) return visibleSubclipRows(rows);
    if (reviewState_->selectedOnly()) return selectsViewRows(rows);
    auto& cached = rows.plainRows;
    if (!cached) {
        cached.emplace();
        const std::vector<ClipList::Ptr>& clips = visibleVideos(rows);
        // The exact size of the list: one row per visible clip plus one for each of its subclips,
        // so 2 clips with 3 and 0 subclips give 5 rows.
        std::size_t count = clips.size();
        for (const ClipList::Ptr& clip : clips) count += clip->subclips.size();
        cached->reserve(count);
        for (const ClipList::Ptr& clip : clips) {
            cached->push_back(MixedSidebarRow::clipRow(clip));
            appendSubclipRows(clip, nullptr, *cached);
        }
    }
    return *cached;
}

// Index i here is row i of currentRows(), so places found in one list can be used in the other.
const std::vector<SidebarRowId>& ProjectLoadedView::visibleRowIds() const {
    auto& cached = rows_->rowIds;
    if (!cached) {
        const auto& rows = currentRows();
        cached.emplace();
        cached->reserve(rows.size());
        for (const MixedSidebarRow& row : rows) cached->push_back(row.rowId());
    }
    return *cached;
}

std::optional<std::size_t> ProjectLoadedView::currentRowIndex() const {
    return currentRowIn(currentRows(), reviewState_->selectedVideoId(), selection_->activeSubclipId());
}

// Derived values.

ClipList::Ptr ProjectLoadedView::selectedVideo() const {
    // Gives null when the selected id is no longer in the project. The shared pointer keeps the
    // clip as it was at the call, even if an edit replaces it in the project afterwards.
    const Project* project = store_.project();
    const auto& id = reviewState_->selectedVideoId();
    if (!project || !id) return nullptr;
    auto index = project->videos.indexOf(*id);
    return index ? project->videos.shared(*index) : nullptr;
}

// Looks only in the selected clip, so an active id that belongs to another clip or was deleted
// counts as no active subclip. The result is a copy and does not follow later edits.
std::optional<Subclip> ProjectLoadedView::activeSubclip() const {
    if (!selection_->activeSubclipId()) return std::nullopt;
    ClipList::Ptr clip = selectedVideo();
    if (!clip) return std::nullopt;
    for (const Subclip& subclip : clip->subclips) {
        if (subclip.id == *selection_->activeSubclipId()) return subclip;
    }
    return std::nullopt;
}

bool ProjectLoadedView::isEditingSubclip() const { return activeSubclip().has_value(); }

double ProjectLoadedView::activeRangeDuration() const {
    auto subclip = activeSubclip();
    if (!subclip) return engine_->duration().seconds();
    // An out point before the in point gives 0 rather than a negative length.
    return std::max(subclip->outSeconds - subclip->inSeconds, 0.0);
}

double ProjectLoadedView::activeRangePosition() const {
    const double now = engine_->currentTime().seconds();
    auto subclip = activeSubclip();
    if (!subclip) return now;
    const double length = std::max(subclip->outSeconds - subclip->inSeconds, 0.0);
    // For a subclip from 10 to 15 seconds, a player at 12 gives 2, at 9 gives 0 and at 16 gives 5.
    return std::clamp(now - subclip->inSeconds, 0.0, length);
}

bool ProjectLoadedView::playerOverlayVisible() const {
    // A clip that cannot be played offers no play button: its message takes the button's place.
    return !engine_->failure() && (engine_->rate() == 0 || hover_->hoveringPlayer());
}

// Where a shift click's range starts, tried in turn: the subclip anchor, the clip anchor, the
// active subclip, the selected clip. A subclip id that no clip holds any more is passed over,
// while clip ids are returned unchecked.
std::optional<SidebarRowId> ProjectLoadedView::rangeAnchorRowId() const {
    const Project* project = store_.project();
    if (selection_->subclipMultiSelectAnchor()) {
        if (const VideoItem* clip = clipHoldingSubclip(project, *selection_->subclipMultiSelectAnchor())) {
            return SidebarRowId::subclip(*selection_->subclipMultiSelectAnchor(), clip->id);
        }
    }
    if (selection_->clipMultiSelectAnchor()) return SidebarRowId::clip(*selection_->clipMultiSelectAnchor());
    if (selection_->activeSubclipId()) {
        if (const VideoItem* clip = clipHoldingSubclip(project, *selection_->activeSubclipId())) {
            return SidebarRowId::subclip(*selection_->activeSubclipId(), clip->id);
        }
    }
    if (const auto& selected = reviewState_->selectedVideoId()) return SidebarRowId::clip(*selected);
    return std::nullopt;
}

bool ProjectLoadedView::hasMultiSelection() const {
    return !selection_->multiSelectedSubclipIds().empty() || !selection_->multiSelectedClipIds().empty();
}

// In the plain view this counts clips only, although currentRows() lists their subclips too, so it
// is not the length of that list.
int ProjectLoadedView::visibleRowCount() const {
    if (reviewState_->subclipsView()) return int(visibleSubclipRows().size());
    if (reviewState_->selectedOnly()) return int(selectsViewRows().size());
    return int(visibleVideos().size());
}

// Ignores the filters but counts the same kind of row as visibleRowCount for each mode. With 3
// clips and 5 subclips it gives 5 in the subclips view, 8 in the Selected view and 3 otherwise.
int ProjectLoadedView::totalRowCount() const {
    const ClipList* clips = rowSource(*rows_);
    if (!clips) return 0;
    auto& subclips = rows_->subclipCount;
    if (!subclips) {
        subclips = 0;
        for (const VideoItem& clip : *clips) *subclips += clip.subclips.size();
    }
    if (reviewState_->subclipsView()) return int(*subclips);
    if (reviewState_->selectedOnly()) return int(clips->size() + *subclips);
    return int(clips->size());
}

std::optional<MultiSelectOutline> ProjectLoadedView::multiSelectOutline(const std::string& clipId) const {
    if (!selection_->multiSelectedClipIds().contains(clipId)) return std::nullopt;
    return MultiSelectOutline{};
}

// Gives the message to show when a file must not be played, and no value when there is no
// objection. Installed in the player as its source check by the constructor.
std::optional<std::string> ProjectLoadedView::refusalOfSource(const std::filesystem::path& file) const {
    const Project* project = store_.project();
    if (!project) return std::nullopt;
    const std::string path = file.string();
    const VideoItem* copied = nullptr;
    for (const VideoItem& clip : project->videos) {
        // Several clips may use the same file, so the loop goes on after a match; the first clip
        // that cannot be used decides the message.
        if (clip.sourcePath != path) continue;
        if (const ClipFiles files = ClipFileResolver(store_).resolve(clip); !files.usable()) return files.refusal->what();
        if (clip.sourceImportMode == SourceImportMode::copied) copied = &clip;
    }
    const std::vector<std::string> roots = store_.approvedMediaRoots().roots(project->filePath);
    // Checked whether or not a clip names the file, after the checks of the clips that do.
    if (auto behindLink = own_media_folder::refusalBehindLink(project->filePath, file, roots)) return behindLink;
    // A copied clip belongs in the project's own media folder: elsewhere (another project's, which it was copied from)
    // and not approved, every run refuses its file, and so does the player rather than show what no export writes.
    if (copied && !MediaSourceGuard::isUnderApprovedRoot(file, roots))
        return MediaSourceGuard::refusalOfUnapproved(file, copied->fileName).what();
    return std::nullopt;
}

// Operations.

void ProjectLoadedView::selectClip(const VideoItem& clip) {
    // Choosing the selected clip again does not reload it; it only leaves the subclip being edited
    // and takes the keyboard focus.
    if (reviewState_->selectedVideoId() == clip.id) {
        if (selection_->activeSubclipId()) exitSubclip();
        selection_->keyboardFocused.set(true);
        return;
    }
    const VideoItem chosen = clip;  // the caller's reference may point into a project replaced below
    // Must come before the hooks: the player pane drops a load whose clip is not the selected one.
    reviewState_->setSelectedVideoId(chosen.id);
    selection_->keyboardFocused.set(true);
    // The marks and the active subclip belong to the clip being left, so they are cleared before
    // the new one starts loading.
    draft_->setMarks(std::nullopt, std::nullopt);
    selection_->activeSubclipId.set(std::nullopt);
    if (hooks_.loadClipIntoPlayer) hooks_.loadClipIntoPlayer(chosen);
    if (hooks_.startFilmstrip) hooks_.startFilmstrip(chosen);
}

void ProjectLoadedView::handleClipRowTap(const VideoItem& clip, RowClickModifiers modifiers) {
    // Shift wins when both modifiers are held. Neither modifier touches the player; only a plain
    // click selects the clip.
    if (modifiers.shift) {
        extendSelection(SidebarRowId::clip(clip.id));
    } else if (modifiers.command) {
        auto ids = selection_->multiSelectedClipIds();
        // A toggle: erase returns 0 when the clip was not in the set, and then it is added. The
        // anchor moves to this clip in both cases.
        if (!ids.erase(clip.id)) ids.insert(clip.id);
        selection_->multiSelectedClipIds.set(std::move(ids));
        selection_->clipMultiSelectAnchor.set(clip.id);
    } else {
        const VideoItem chosen = clip;
        clearMultiSelection();
        selectClip(chosen);
    }
}

void ProjectLoadedView::handleSubclipRowTap(const VideoItem& parent, const Subclip& subclip,
                                            RowClickModifiers modifiers) {
    if (modifiers.shift || modifiers.command) {
        handleSubclipModifierTap(subclip.id, modifiers.shift);
    } else {
        selectSubclipFromRow(parent, subclip);
    }
}

void ProjectLoadedView::handleSubclipModifierTap(const std::string& subclipId, bool extend) {
    // Copied because the caller's string may belong to a row or subclip that the changes below
    // replace.
    const std::string id = subclipId;
    if (extend) {
        if (const VideoItem* clip = clipHoldingSubclip(store_.project(), id)) {
            extendSelection(SidebarRowId::subclip(id, clip->id));
        } else {
            // No clip holds the subclip, so there is no row to extend to, and the id is simply
            // added.
            auto ids = selection_->multiSelectedSubclipIds();
            ids.insert(id);
            selection_->multiSelectedSubclipIds.set(std::move(ids));
        }
    } else {
        auto ids = selection_->multiSelectedSubclipIds();
        if (!ids.erase(id)) ids.insert(id);
        selection_->multiSelectedSubclipIds.set(std::move(ids));
    }
    selection_->subclipMultiSelectAnchor.set(id);
}

void ProjectLoadedView::selectSubclipFromRow(const VideoItem& parent, const Subclip& subclip) {
    const VideoItem clip = parent;
    const Subclip chosen = subclip;
    // Only a click on a row clears the multi-selection. steerTo calls showSubclipOf directly and
    // so leaves it in place.
    clearMultiSelection();
    showSubclipOf(clip, chosen);
}

void ProjectLoadedView::showSubclipOf(const VideoItem& parent, const Subclip& subclip) {
    const VideoItem clip = parent;
    const Subclip chosen = subclip;
    // The clip is already the selected one, so nothing has to be loaded and the subclip is entered
    // at once.
    if (reviewState_->selectedVideoId() == clip.id) {
        enterSubclip(chosen);
        return;
    }
    // Goes first, because it clears the marks and the active subclip that entering then sets. The
    // waiting hook also enters nothing unless this clip is the selected one.
    selectClip(clip);
    if (hooks_.enterSubclipWhenReady) {
        hooks_.enterSubclipWhenReady(clip, chosen);
    } else {
        enterSubclip(chosen);
    }
}

void ProjectLoadedView::extendSelection(const SidebarRowId& target) {
    // Works on places in the displayed list, so the range covers just the rows the user can see,
    // clips and subclips alike.
    const auto& ids = visibleRowIds();
    const auto targetAt = std::find(ids.begin(), ids.end(), target);
    if (targetAt == ids.end()) return;
    const auto anchor = rangeAnchorRowId().value_or(target);
    auto anchorAt = std::find(ids.begin(), ids.end(), anchor);
    // An anchor that is not listed, perhaps filtered out, shrinks the range to the clicked row.
    if (anchorAt == ids.end()) anchorAt = targetAt;
    // Starts from the existing sets, so extending adds to the selection and never removes from it.
    auto clips = selection_->multiSelectedClipIds();
    auto subclips = selection_->multiSelectedSubclipIds();
    // Both ends are included and either may come first: anchor 5 and target 2 select rows 2 to 5.
    for (auto it = std::min(anchorAt, targetAt), last = std::max(anchorAt, targetAt); it <= last; ++it) {
        (it->isSubclip() ? subclips : clips).insert(it->id);
    }
    const SidebarRowId reached = *targetAt;  // copied before the sets' signals could rebuild the rows
    selection_->multiSelectedClipIds.set(std::move(clips));
    selection_->multiSelectedSubclipIds.set(std::move(subclips));
    if (reached.isSubclip()) {
        selection_->subclipMultiSelectAnchor.set(reached.id);
    } else {
        selection_->clipMultiSelectAnchor.set(reached.id);
    }
}

void ProjectLoadedView::clearMultiSelection() {
    selection_->multiSelectedSubclipIds.set({});
    selection_->multiSelectedClipIds.set({});
    selection_->subclipMultiSelectAnchor.set(std::nullopt);
    selection_->clipMultiSelectAnchor.set(std::nullopt);
}

// Replaces both sets but leaves the anchors, so a later shift click still starts from the earlier
// anchor.
void ProjectLoadedView::selectAllVisible() {
    std::set<std::string> clips;
    std::set<std::string> subclips;
    if (reviewState_->subclipsView() || reviewState_->selectedOnly()) {
        for (const MixedSidebarRow& row : currentRows()) {
            if (row.isSubclip()) {
                subclips.insert(row.subclip->id);
            } else {
                clips.insert(row.video->id);
            }
        }
    } else {
        // Goes through the clips rather than the rows; every subclip of a visible clip is shown in
        // the plain list, so the ids are the same.
        for (const ClipList::Ptr& clip : visibleVideos()) {
            clips.insert(clip->id);
            for (const Subclip& subclip : clip->subclips) subclips.insert(subclip.id);
        }
    }
    selection_->multiSelectedClipIds.set(std::move(clips));
    selection_->multiSelectedSubclipIds.set(std::move(subclips));
}

void ProjectLoadedView::enterSubclip(const Subclip& subclip) {
    // Copied because the signals sent below may lead to the clip that holds the argument being
    // replaced.
    const Subclip chosen = subclip;
    selection_->activeSubclipId.set(chosen.id);
    draft_->setMarks(chosen.inSeconds, chosen.outSeconds);
    // Dropped before the seek, so that a limit left from earlier playback does not apply to the
    // new subclip.
    engine_->clearPlaybackConstraint();
    engine_->seek(chosen.inSeconds);
}

// Leaves the player where it stands; only the marks, the active subclip and the playback limit go.
void ProjectLoadedView::exitSubclip() {
    selection_->activeSubclipId.set(std::nullopt);
    draft_->setMarks(std::nullopt, std::nullopt);
    engine_->clearPlaybackConstraint();
}

void ProjectLoadedView::deleteSubclip(const VideoItem& clip, const std::string& subclipId) {
    // Both ids are copied because the arguments may live in the very project that the edit
    // replaces.
    const std::string clipId = clip.id;
    const std::string id = subclipId;
    store_.apply(subclip_edits::deleteSubclip(clipId, id));
    if (selection_->multiSelectedSubclipIds().contains(id)) {
        auto ids = selection_->multiSelectedSubclipIds();
        ids.erase(id);
        selection_->multiSelectedSubclipIds.set(std::move(ids));
    }
    // Needed here because keepSelectionListed does not touch the selection when the active subclip
    // no longer exists.
    if (selection_->activeSubclipId() == id) exitSubclip();
}

void ProjectLoadedView::setDraftIn(double seconds) {
    const std::optional<double>& out = draft_->out();
    // With the out mark at 4.0, a request for 5.0 gives 3.95. The limit at 0 is applied last, so
    // the in mark is never negative.
    const double in = out ? std::max(0.0, std::min(seconds, *out - kMinimumRange)) : std::max(0.0, seconds);
    draft_->setMarks(in, out);
}

void ProjectLoadedView::setDraftOut(double seconds, const VideoItem& clip) {
    // A clip whose duration is not known yet is bounded by what the player found instead.
    const double end = clip.durationSeconds > 0 ? clip.durationSeconds : engine_->duration().seconds();
    const std::optional<double>& in = draft_->in();
    // With the in mark at 2.0, a request for 1.0 gives 2.05; without an in mark the earliest out
    // mark is 0.05.
    const double lower = in ? *in + kMinimumRange : kMinimumRange;
    draft_->setMarks(in, std::max(lower, std::min(seconds, end)));
}

// Gives an empty function when no clip is selected, so callers must test it before the call. The
// setter keeps the clip as it is now and goes on using its duration after the selection moves. It
// also holds a plain pointer to the view and must not be called once the view is gone.
std::function<void(double)> ProjectLoadedView::draftOutSetter() {
    ClipList::Ptr clip = selectedVideo();
    if (!clip) return {};
    return [this, clip](double seconds) { setDraftOut(seconds, *clip); };
}

}  // namespace dorvik
