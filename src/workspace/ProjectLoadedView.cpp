#include "workspace/ProjectLoadedView.h"

#include "import/TranscriptionQueue.h"
#include "model/Project.h"
#include "platform/base/StopFlag.h"
#include "review/ClipSort.h"
#include "store/ProjectStore.h"
#include "store/SubclipEdits.h"

#include <algorithm>

namespace dorvik {

// Stands in for the transcription service until one exists: jobs asked for are dropped, so there is
// never one to cancel.
class DroppingTranscriptionService : public TranscriptionQueue {
public:
    void enqueue(const VideoItem&, TranscriptionModelTier, ProjectStore&, bool) override {}
    void cancelAll() {}
};

namespace {

constexpr double kMinimumRange = 0.05;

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

}  // namespace

// The lists of the current project and filters, each built on first read after a change.
struct ProjectLoadedView::Rows {
    std::optional<std::vector<ClipList::Ptr>> visibleVideos;
    std::optional<std::vector<MixedSidebarRow>> subclipRows;
    std::optional<std::vector<MixedSidebarRow>> selectsRows;
    std::optional<std::vector<MixedSidebarRow>> plainRows;
    std::optional<std::vector<SidebarRowId>> rowIds;
    std::optional<std::size_t> subclipCount;
};

ProjectLoadedView::ProjectLoadedView(ProjectStore& store, KeyMonitorHost& keyMonitors,
                                     MediaPlayer::Options playerOptions, bool reduceMotion, QObject* parent)
    : QObject(parent),
      store_(store),
      keyMonitors_(keyMonitors),
      reduceMotion_(reduceMotion),
      engine_(std::make_unique<PlayerEngine>(playerOptions)),
      reviewState_(std::make_unique<ReviewState>()),
      transcriptionService_(std::make_unique<DroppingTranscriptionService>()),
      rows_(std::make_unique<Rows>()) {
    connect(&store_, &ProjectStore::projectChanged, this, &ProjectLoadedView::invalidateRows);
    ReviewState* state = reviewState_.get();
    for (auto signal : {&ReviewState::unreviewedOnlyChanged, &ReviewState::favoritesOnlyChanged,
                        &ReviewState::selectedOnlyChanged, &ReviewState::subclipsViewChanged,
                        &ReviewState::speechOnlyChanged, &ReviewState::includeRejectsChanged,
                        &ReviewState::ratingFilterChanged, &ReviewState::searchQueryChanged,
                        &ReviewState::sortChanged}) {
        connect(state, signal, this, &ProjectLoadedView::invalidateRows);
    }
    connect(state, &ReviewState::selectedVideoIdChanged, this, &ProjectLoadedView::changed);
}

ProjectLoadedView::~ProjectLoadedView() {
    if (reframeKeyMonitor_) keyMonitors_.removeMonitor(*reframeKeyMonitor_);
}

template <class T>
void ProjectLoadedView::assign(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
}

TranscriptionQueue& ProjectLoadedView::transcriptionService() const { return *transcriptionService_; }

void ProjectLoadedView::setPlayerPaneHooks(PlayerPaneHooks hooks) { hooks_ = std::move(hooks); }
void ProjectLoadedView::setBackfillLogFormatsIfNeeded(std::function<void()> request) {
    backfillLogFormatsIfNeeded_ = std::move(request);
}

void ProjectLoadedView::setFilmstripURLs(std::vector<std::filesystem::path> urls) { assign(filmstripURLs_, std::move(urls)); }
void ProjectLoadedView::setFilmstripSourceURLs(std::vector<std::filesystem::path> urls) {
    assign(filmstripSourceURLs_, std::move(urls));
}
void ProjectLoadedView::setFilmstripGenerating(bool on) { assign(filmstripGenerating_, on); }
void ProjectLoadedView::setFilmstripTask(std::shared_ptr<StopFlag> task) { assign(filmstripTask_, std::move(task)); }
void ProjectLoadedView::setFilmstripVideoId(std::optional<std::string> id) { assign(filmstripVideoId_, std::move(id)); }
void ProjectLoadedView::setIsImporting(bool on) { assign(isImporting_, on); }
void ProjectLoadedView::setIsExporting(bool on) { assign(isExporting_, on); }
void ProjectLoadedView::setOutputSubMode(OutputSubMode mode) { assign(outputSubMode_, mode); }
void ProjectLoadedView::setShowShortcuts(bool on) { assign(showShortcuts_, on); }
void ProjectLoadedView::setTabTipNonce(int nonce) { assign(tabTipNonce_, nonce); }
void ProjectLoadedView::setHoveringPlayer(bool on) { assign(hoveringPlayer_, on); }
void ProjectLoadedView::setInspectorPanelOpen(bool on) { assign(inspectorPanelOpen_, on); }
void ProjectLoadedView::setSubclipDrawerOpen(bool on) { assign(subclipDrawerOpen_, on); }
void ProjectLoadedView::setDraftMarks(std::optional<double> in, std::optional<double> out) {
    if (draftIn_ == in && draftOut_ == out) return;
    draftIn_ = in;
    draftOut_ = out;
    emit changed();
}
void ProjectLoadedView::setActiveSubclipId(std::optional<std::string> id) { assign(activeSubclipId_, std::move(id)); }
void ProjectLoadedView::setKeyboardFocused(bool on) { assign(keyboardFocused_, on); }
void ProjectLoadedView::setMultiSelectedSubclipIds(std::set<std::string> ids) {
    assign(multiSelectedSubclipIds_, std::move(ids));
}
void ProjectLoadedView::setSubclipMultiSelectAnchor(std::optional<std::string> id) {
    assign(subclipMultiSelectAnchor_, std::move(id));
}
void ProjectLoadedView::setMultiSelectedClipIds(std::set<std::string> ids) { assign(multiSelectedClipIds_, std::move(ids)); }
void ProjectLoadedView::setClipMultiSelectAnchor(std::optional<std::string> id) {
    assign(clipMultiSelectAnchor_, std::move(id));
}

// Lifecycle.

void ProjectLoadedView::onAppear() {
    setKeyboardFocused(true);
    if (!reframeKeyMonitor_) {
        reframeKeyMonitor_ = keyMonitors_.addKeyDownMonitor();
        if (reframeKeyMonitor_) emit changed();
    }
    if (backfillLogFormatsIfNeeded_) backfillLogFormatsIfNeeded_();
    if (store_.pendingImportOnLoad()) {
        store_.setPendingImportOnLoad(false);
        setIsImporting(true);
    }
}

void ProjectLoadedView::onDisappear() {
    if (reframeKeyMonitor_) {
        keyMonitors_.removeMonitor(*reframeKeyMonitor_);
        reframeKeyMonitor_.reset();
        emit changed();
    }
    transcriptionService_->cancelAll();
    // The reframe queue is cancelled here too once it exists.
}

// Rows.

void ProjectLoadedView::invalidateRows() {
    *rows_ = Rows{};
    emit rowsChanged();
    emit changed();
}

const std::vector<ClipList::Ptr>& ProjectLoadedView::visibleVideos() const {
    auto& cached = rows_->visibleVideos;
    if (!cached) {
        const Project* project = store_.project();
        if (project) {
            sortKeys_.trim(2 * project->videos.size() + 64);
            cached = sortedVideos(reviewState_->filteredVideos(project->videos), reviewState_->sort(), &sortKeys_);
        } else {
            cached.emplace();
        }
    }
    return *cached;
}

const std::vector<MixedSidebarRow>& ProjectLoadedView::visibleSubclipRows() const {
    auto& cached = rows_->subclipRows;
    if (!cached) {
        cached.emplace();
        if (const Project* project = store_.project()) {
            const ClipFilter filter = reviewState_->clipFilter();
            for (auto it = project->videos.begin(); it != project->videos.end(); ++it) {
                if (it->subclips.empty()) continue;
                for (const Subclip* subclip : subclipsInCreationOrder(*it)) {
                    if (filter.passes(*subclip, *it)) cached->push_back(MixedSidebarRow::subclipRow(it.shared(), *subclip));
                }
            }
        }
    }
    return *cached;
}

const std::vector<MixedSidebarRow>& ProjectLoadedView::selectsViewRows() const {
    auto& cached = rows_->selectsRows;
    if (!cached) {
        cached.emplace();
        if (const Project* project = store_.project()) {
            const ClipFilter filter = reviewState_->clipFilter();
            for (auto it = project->videos.begin(); it != project->videos.end(); ++it) {
                if (filter.passes(*it)) cached->push_back(MixedSidebarRow::clipRow(it.shared()));
                if (it->subclips.empty()) continue;
                for (const Subclip* subclip : subclipsInCreationOrder(*it)) {
                    if (filter.passes(*subclip, *it)) cached->push_back(MixedSidebarRow::subclipRow(it.shared(), *subclip));
                }
            }
        }
    }
    return *cached;
}

const std::vector<MixedSidebarRow>& ProjectLoadedView::currentRows() const {
    if (reviewState_->subclipsView()) return visibleSubclipRows();
    if (reviewState_->selectedOnly()) return selectsViewRows();
    auto& cached = rows_->plainRows;
    if (!cached) {
        cached.emplace();
        for (const ClipList::Ptr& clip : visibleVideos()) {
            cached->push_back(MixedSidebarRow::clipRow(clip));
            if (clip->subclips.empty()) continue;
            for (const Subclip* subclip : subclipsInCreationOrder(*clip)) {
                cached->push_back(MixedSidebarRow::subclipRow(clip, *subclip));
            }
        }
    }
    return *cached;
}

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

// Derived values.

ClipList::Ptr ProjectLoadedView::selectedVideo() const {
    const Project* project = store_.project();
    const auto& id = reviewState_->selectedVideoId();
    if (!project || !id) return nullptr;
    auto index = project->videos.indexOf(*id);
    return index ? project->videos.shared(*index) : nullptr;
}

std::optional<Subclip> ProjectLoadedView::activeSubclip() const {
    if (!activeSubclipId_) return std::nullopt;
    ClipList::Ptr clip = selectedVideo();
    if (!clip) return std::nullopt;
    for (const Subclip& subclip : clip->subclips) {
        if (subclip.id == *activeSubclipId_) return subclip;
    }
    return std::nullopt;
}

bool ProjectLoadedView::isEditingSubclip() const { return activeSubclip().has_value(); }

double ProjectLoadedView::activeRangeDuration() const {
    auto subclip = activeSubclip();
    if (!subclip) return engine_->duration().seconds();
    return std::max(subclip->outSeconds - subclip->inSeconds, 0.0);
}

double ProjectLoadedView::activeRangePosition() const {
    const double now = engine_->currentTime().seconds();
    auto subclip = activeSubclip();
    if (!subclip) return now;
    const double length = std::max(subclip->outSeconds - subclip->inSeconds, 0.0);
    return std::clamp(now - subclip->inSeconds, 0.0, length);
}

bool ProjectLoadedView::playerOverlayVisible() const { return engine_->rate() == 0 || hoveringPlayer_; }

std::optional<SidebarRowId> ProjectLoadedView::rangeAnchorRowId() const {
    const Project* project = store_.project();
    if (subclipMultiSelectAnchor_) {
        if (const VideoItem* clip = clipHoldingSubclip(project, *subclipMultiSelectAnchor_)) {
            return SidebarRowId::subclip(*subclipMultiSelectAnchor_, clip->id);
        }
    }
    if (clipMultiSelectAnchor_) return SidebarRowId::clip(*clipMultiSelectAnchor_);
    if (activeSubclipId_) {
        if (const VideoItem* clip = clipHoldingSubclip(project, *activeSubclipId_)) {
            return SidebarRowId::subclip(*activeSubclipId_, clip->id);
        }
    }
    if (const auto& selected = reviewState_->selectedVideoId()) return SidebarRowId::clip(*selected);
    return std::nullopt;
}

bool ProjectLoadedView::hasMultiSelection() const {
    return !multiSelectedSubclipIds_.empty() || !multiSelectedClipIds_.empty();
}

int ProjectLoadedView::visibleRowCount() const {
    if (reviewState_->subclipsView()) return int(visibleSubclipRows().size());
    if (reviewState_->selectedOnly()) return int(selectsViewRows().size());
    return int(visibleVideos().size());
}

int ProjectLoadedView::totalRowCount() const {
    const Project* project = store_.project();
    if (!project) return 0;
    auto& subclips = rows_->subclipCount;
    if (!subclips) {
        subclips = 0;
        for (const VideoItem& clip : project->videos) *subclips += clip.subclips.size();
    }
    if (reviewState_->subclipsView()) return int(*subclips);
    if (reviewState_->selectedOnly()) return int(project->videos.size() + *subclips);
    return int(project->videos.size());
}

std::optional<MultiSelectOutline> ProjectLoadedView::multiSelectOutline(const std::string& clipId) const {
    if (!multiSelectedClipIds_.contains(clipId)) return std::nullopt;
    return MultiSelectOutline{};
}

// Operations.

void ProjectLoadedView::selectClip(const VideoItem& clip) {
    if (reviewState_->selectedVideoId() == clip.id) {
        if (activeSubclipId_) exitSubclip();
        setKeyboardFocused(true);
        return;
    }
    const VideoItem chosen = clip;  // the caller's reference may point into a project replaced below
    reviewState_->setSelectedVideoId(chosen.id);
    setKeyboardFocused(true);
    setDraftMarks(std::nullopt, std::nullopt);
    setActiveSubclipId(std::nullopt);
    if (hooks_.loadClipIntoPlayer) hooks_.loadClipIntoPlayer(chosen);
    if (hooks_.startFilmstrip) hooks_.startFilmstrip(chosen);
}

void ProjectLoadedView::handleClipRowTap(const VideoItem& clip, RowClickModifiers modifiers) {
    if (modifiers.shift) {
        extendSelection(SidebarRowId::clip(clip.id));
    } else if (modifiers.command) {
        auto ids = multiSelectedClipIds_;
        if (!ids.erase(clip.id)) ids.insert(clip.id);
        setMultiSelectedClipIds(std::move(ids));
        setClipMultiSelectAnchor(clip.id);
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
    const std::string id = subclipId;
    if (extend) {
        if (const VideoItem* clip = clipHoldingSubclip(store_.project(), id)) {
            extendSelection(SidebarRowId::subclip(id, clip->id));
        } else {
            auto ids = multiSelectedSubclipIds_;
            ids.insert(id);
            setMultiSelectedSubclipIds(std::move(ids));
        }
    } else {
        auto ids = multiSelectedSubclipIds_;
        if (!ids.erase(id)) ids.insert(id);
        setMultiSelectedSubclipIds(std::move(ids));
    }
    setSubclipMultiSelectAnchor(id);
}

void ProjectLoadedView::selectSubclipFromRow(const VideoItem& parent, const Subclip& subclip) {
    const VideoItem clip = parent;
    const Subclip chosen = subclip;
    clearMultiSelection();
    if (reviewState_->selectedVideoId() == clip.id) {
        enterSubclip(chosen);
        return;
    }
    selectClip(clip);
    if (hooks_.enterSubclipWhenReady) {
        hooks_.enterSubclipWhenReady(clip, chosen);
    } else {
        enterSubclip(chosen);
    }
}

void ProjectLoadedView::extendSelection(const SidebarRowId& target) {
    const auto& ids = visibleRowIds();
    const auto targetAt = std::find(ids.begin(), ids.end(), target);
    if (targetAt == ids.end()) return;
    const auto anchor = rangeAnchorRowId().value_or(target);
    auto anchorAt = std::find(ids.begin(), ids.end(), anchor);
    if (anchorAt == ids.end()) anchorAt = targetAt;
    auto clips = multiSelectedClipIds_;
    auto subclips = multiSelectedSubclipIds_;
    for (auto it = std::min(anchorAt, targetAt), last = std::max(anchorAt, targetAt); it <= last; ++it) {
        (it->isSubclip() ? subclips : clips).insert(it->id);
    }
    const SidebarRowId reached = *targetAt;  // copied before the sets' signals could rebuild the rows
    setMultiSelectedClipIds(std::move(clips));
    setMultiSelectedSubclipIds(std::move(subclips));
    if (reached.isSubclip()) {
        setSubclipMultiSelectAnchor(reached.id);
    } else {
        setClipMultiSelectAnchor(reached.id);
    }
}

void ProjectLoadedView::clearMultiSelection() {
    setMultiSelectedSubclipIds({});
    setMultiSelectedClipIds({});
    setSubclipMultiSelectAnchor(std::nullopt);
    setClipMultiSelectAnchor(std::nullopt);
}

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
        for (const ClipList::Ptr& clip : visibleVideos()) {
            clips.insert(clip->id);
            for (const Subclip& subclip : clip->subclips) subclips.insert(subclip.id);
        }
    }
    setMultiSelectedClipIds(std::move(clips));
    setMultiSelectedSubclipIds(std::move(subclips));
}

void ProjectLoadedView::enterSubclip(const Subclip& subclip) {
    const Subclip chosen = subclip;
    setActiveSubclipId(chosen.id);
    setDraftMarks(chosen.inSeconds, chosen.outSeconds);
    engine_->clearPlaybackConstraint();
    engine_->seek(chosen.inSeconds);
}

void ProjectLoadedView::exitSubclip() {
    setActiveSubclipId(std::nullopt);
    setDraftMarks(std::nullopt, std::nullopt);
    engine_->clearPlaybackConstraint();
}

void ProjectLoadedView::deleteSubclip(const VideoItem& clip, const std::string& subclipId) {
    const std::string clipId = clip.id;
    const std::string id = subclipId;
    store_.apply(subclip_edits::deleteSubclip(clipId, id));
    if (multiSelectedSubclipIds_.contains(id)) {
        auto ids = multiSelectedSubclipIds_;
        ids.erase(id);
        setMultiSelectedSubclipIds(std::move(ids));
    }
    if (activeSubclipId_ == id) exitSubclip();
}

void ProjectLoadedView::setDraftIn(double seconds) {
    const double in = draftOut_ ? std::max(0.0, std::min(seconds, *draftOut_ - kMinimumRange)) : std::max(0.0, seconds);
    setDraftMarks(in, draftOut_);
}

void ProjectLoadedView::setDraftOut(double seconds, const VideoItem& clip) {
    // A clip whose duration is not known yet is bounded by what the player found instead.
    const double end = clip.durationSeconds > 0 ? clip.durationSeconds : engine_->duration().seconds();
    const double lower = draftIn_ ? *draftIn_ + kMinimumRange : kMinimumRange;
    setDraftMarks(draftIn_, std::max(lower, std::min(seconds, end)));
}

std::function<void(double)> ProjectLoadedView::draftOutSetter() {
    ClipList::Ptr clip = selectedVideo();
    if (!clip) return {};
    return [this, clip](double seconds) { setDraftOut(seconds, *clip); };
}

}  // namespace dorvik
