#pragma once
// The open project's window as a headless state holder: the objects it owns for the life of the open
// project (player, review state), the plain view state every part of the workspace
// reads and writes, its lifecycle (appear / disappear, key monitor), and the clip list's rows, selection
// and subclip editing. Widgets and the other workspace controllers take it by reference. GUI thread only.
//
// The plain view state lives in state objects (selection, draft marks, filmstrip, window flags, panels, the
// player's hover), each notifying its own listeners only when one of its values really changes. The list
// rows are computed from the store's project and the review state; they are cached per project and filter
// revision, so reading them repeatedly between two changes costs nothing. An edit that leaves every row where it was (a rating or a
// flag under the name sort) patches the cached rows of the clips it changed instead of rebuilding them.
#include "app/Styling.h"
#include "color/ui/ColorSelection.h"
#include "model/ClipList.h"
#include "model/Subclip.h"
#include "platform/media/MediaPlayer.h"
#include "review/PlayerEngine.h"
#include "review/FileNameSortKeys.h"
#include "review/ReviewState.h"
#include "review/SubclipSort.h"
#include "workspace/FilmstripState.h"
#include "workspace/KeyMonitorHost.h"
#include "workspace/ListSelection.h"
#include "workspace/MixedSidebarRow.h"
#include "workspace/PanelFlags.h"
#include "workspace/PlayerHover.h"
#include "workspace/SidebarRowId.h"
#include "workspace/SubclipDraft.h"
#include "workspace/WorkspaceFlags.h"

#include <QColor>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ProjectStore;
class ReframeQueueService;
class TranscriptionService;

// The outline a multi-selected clip row draws: a rectangle stroked `width` points wide, `inset` points in.
struct MultiSelectOutline {
    double width = 1.5;
    double miterLimit = 10;
    double inset = 1;
    QColor color = style::rangeColor();
};

// The modifier keys of a click on a row. Shift is tested before Ctrl.
struct RowClickModifiers {
    bool shift = false;
    bool command = false;
};

class ProjectLoadedView : public QObject {
    Q_OBJECT

public:
    // What the player pane does for the list (it owns loading, the filmstrip and the wait for a load).
    // Unset hooks do nothing, except enterSubclipWhenReady, which then enters the subclip at once.
    struct PlayerPaneHooks {
        std::function<void(const VideoItem&)> loadClipIntoPlayer;
        std::function<void(const VideoItem&)> startFilmstrip;
        std::function<void(const VideoItem& clip, const Subclip& subclip)> enterSubclipWhenReady;
    };

    ProjectLoadedView(ProjectStore& store, KeyMonitorHost& keyMonitors, MediaPlayer::Options playerOptions = {},
                      bool reduceMotion = false, QObject* parent = nullptr);
    ~ProjectLoadedView() override;

    // Owned objects and services.
    ProjectStore& store() const { return store_; }
    bool reduceMotion() const { return reduceMotion_; }
    PlayerEngine& engine() const { return *engine_; }
    // Why a clip's file is not played or read for pictures, as the runs would refuse it: a file the open found not
    // to be the clip's own (ClipFileResolver); reached through a link that leads out of the project
    // (below its media folder, or that folder itself) to a folder not approved, a sentence naming the link; a copied
    // clip's file outside the folders approved for the project. None without a project or such a cause. A few
    // file-system lookups of the path's folders.
    std::optional<std::string> refusalOfSource(const std::filesystem::path& file) const;
    ReviewState& reviewState() const { return *reviewState_; }
    // The process's transcription jobs, which this window stops whenever its workspace goes (the import or
    // an output screen takes its place, the project closes). None: there is nothing to stop.
    TranscriptionService* transcriptionService() const { return transcriptionService_; }
    void setTranscriptionService(TranscriptionService* service) { transcriptionService_ = service; }
    // The reframe renders, which this window stops at the same moments.
    void setReframeQueue(ReframeQueueService* queue) { reframeQueue_ = queue; }
    void setPlayerPaneHooks(PlayerPaneHooks hooks);
    // Asked on every appearance: the log-format back-fill of the open project (runs in the background).
    void setBackfillLogFormatsIfNeeded(std::function<void()> request);

    // The window's state, one object per concern, each with its own change signal: a widget connects to
    // the objects whose state it shows.
    ListSelection& selection() const { return *selection_; }
    // The colour workspace ticks and batches over the list's own multi-selection.
    ColorSelection colorSelection() const {
        return {*selection_, selection_->multiSelectedClipIds, selection_->multiSelectedSubclipIds};
    }
    SubclipDraft& draft() const { return *draft_; }
    FilmstripState& filmstrip() const { return *filmstrip_; }
    WorkspaceFlags& flags() const { return *flags_; }
    PanelFlags& panels() const { return *panels_; }
    PlayerHover& hover() const { return *hover_; }
    const std::optional<KeyMonitorHost::Token>& reframeKeyMonitor() const { return reframeKeyMonitor_; }

    // Lifecycle of the workspace content. The import and output screens take its place for a while; the
    // transcriptions and renders the user started go on meanwhile.
    void onAppear();
    void onDisappear();
    // The project's window is going (the project closes): every transcription and reframe render stops.
    void stopBackgroundWork();

    // Derived values.
    ClipList::Ptr selectedVideo() const;
    const std::vector<ClipList::Ptr>& visibleVideos() const;
    std::optional<Subclip> activeSubclip() const;
    bool isEditingSubclip() const;
    double activeRangeDuration() const;
    double activeRangePosition() const;
    bool playerOverlayVisible() const;
    const std::vector<MixedSidebarRow>& visibleSubclipRows() const;
    const std::vector<MixedSidebarRow>& selectsViewRows() const;
    // The rows of the list mode in force (subclips view, Selected filter or plain list), in display order.
    const std::vector<MixedSidebarRow>& currentRows() const;
    const std::vector<SidebarRowId>& visibleRowIds() const;
    // Where the current row is in currentRows(): the active subclip's row while one is being edited, else
    // the current clip's row; nothing when it is not listed.
    std::optional<std::size_t> currentRowIndex() const;
    std::optional<SidebarRowId> rangeAnchorRowId() const;
    bool hasMultiSelection() const;
    int visibleRowCount() const;
    int totalRowCount() const;
    std::optional<MultiSelectOutline> multiSelectOutline(const std::string& clipId) const;

    // Operations.
    void selectClip(const VideoItem& clip);
    void handleClipRowTap(const VideoItem& clip, RowClickModifiers modifiers);
    void handleSubclipRowTap(const VideoItem& parent, const Subclip& subclip, RowClickModifiers modifiers);
    void handleSubclipModifierTap(const std::string& subclipId, bool extend);
    void selectSubclipFromRow(const VideoItem& parent, const Subclip& subclip);
    void extendSelection(const SidebarRowId& target);
    void clearMultiSelection();
    void selectAllVisible();
    void enterSubclip(const Subclip& subclip);
    void exitSubclip();
    void deleteSubclip(const VideoItem& clip, const std::string& subclipId);
    void setDraftIn(double seconds);
    void setDraftOut(double seconds, const VideoItem& clip);
    // Sets the out mark against the selected clip; empty when no clip is selected.
    std::function<void(double)> draftOutSetter();

signals:
    // The rows of the list (any mode) may have changed: the project, a filter, the order or the mode.
    void rowsChanged();
    // Rows first..last of currentRows() show new values of the same records; no row came, went or moved.
    // One notice per run of adjacent rows, all sent once every cached list is patched.
    void rowsPatched(int first, int last);

private:
    struct Rows;
    // A row the selection left because an edit hid it, and the clip it moved to.
    struct Departure {
        SidebarRowId row;
        std::string arrivedAt;
    };
    void invalidateRows();
    void followProject();
    void keepSelectionListed(Rows& before);
    // Selects a row without touching the multi-selection.
    void steerTo(const MixedSidebarRow& row);
    void showSubclipOf(const VideoItem& parent, const Subclip& subclip);
    const ClipList* rowSource(Rows& rows) const;
    const std::vector<ClipList::Ptr>& visibleVideos(Rows& rows) const;
    const std::vector<MixedSidebarRow>& visibleSubclipRows(Rows& rows) const;
    const std::vector<MixedSidebarRow>& selectsViewRows(Rows& rows) const;
    const std::vector<MixedSidebarRow>& currentRows(Rows& rows) const;
    // Patches the cached rows to the store's project; false, changing nothing, when rows would come, go or
    // move. Fills `patched` with the changed rows of currentRows().
    bool patchRows(std::vector<std::size_t>& patched);

    ProjectStore& store_;
    KeyMonitorHost& keyMonitors_;
    bool reduceMotion_;
    std::unique_ptr<PlayerEngine> engine_;
    std::unique_ptr<ReviewState> reviewState_;
    TranscriptionService* transcriptionService_ = nullptr;
    ReframeQueueService* reframeQueue_ = nullptr;
    PlayerPaneHooks hooks_;
    std::function<void()> backfillLogFormatsIfNeeded_;

    std::unique_ptr<ListSelection> selection_;
    std::unique_ptr<SubclipDraft> draft_;
    std::unique_ptr<FilmstripState> filmstrip_;
    std::unique_ptr<WorkspaceFlags> flags_;
    std::unique_ptr<PanelFlags> panels_;
    std::unique_ptr<PlayerHover> hover_;
    std::optional<KeyMonitorHost::Token> reframeKeyMonitor_;

    mutable std::unique_ptr<Rows> rows_;
    // Newest last; dropped when the user picks another clip.
    std::vector<Departure> departures_;
    bool steering_ = false;
    // Kept across row rebuilds: an edit re-sorts the list without collating every name again.
    mutable FileNameSortKeys sortKeys_;
};

}  // namespace dorvik
