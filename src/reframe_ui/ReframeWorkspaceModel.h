#pragma once
// The reframe workspace's own logic, without widgets: which clip it shows, the sidebar's clicks (replace,
// toggle, range) and the loading of a clicked row, the player load and the measurement of the shown clip, the
// default output folder, the aspect switch with one crop kept per aspect, the crop check and centring, the pan
// keyframes, the scrub window with its marks and texts, and the batch enqueue. The window keeps the view model
// and the session (multi-selection, per-aspect crops) across visits; this model, like its screen, is made anew
// on each visit. GUI thread only.
#include "model/Project.h"
#include "platform/ObservedState.h"
#include "reframe/NormalizedRect.h"
#include "reframe/ReframeAspectPreset.h"
#include "reframe/ReframePreset.h"
#include "reframe_ui/ReframeViewModel.h"

#include <QCoro/QCoroTask>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dorvik {

class ProjectStore;
class ReframePreferences;
class ReframeQueueService;
class ReviewState;

// What outlives one visit of the workspace: the multi-selection, the last crop used with each aspect and each
// whole clip's own trim.
class ReframeSession : public ObservedState {
    Q_OBJECT
public:
    using ObservedState::ObservedState;
    Observed<std::set<ReframeSelectionItem>> selection{this};
    std::map<ReframeAspectPreset, NormalizedRect> cropByAspect;
    // By clip id; a clip without an entry has no trim. The view model holds the shown clip's while no subclip
    // is open, and a subclip's own range while one is.
    std::map<std::string, ReframeTrim> trimByClip;
};

// The player as the workspace uses it. Times in seconds of the clip.
class ReframePlayer {
public:
    virtual ~ReframePlayer() = default;
    virtual double currentTime() const = 0;
    virtual double duration() const = 0;  // 0 while unknown
    virtual bool playing() const = 0;
    virtual std::optional<std::filesystem::path> loadedPath() const = 0;
    virtual void seek(double seconds) = 0;
    virtual void setPlaying(bool playing) = 0;
    virtual void setPlaybackConstraint(double in, double out) = 0;
    virtual void clearPlaybackConstraint() = 0;
    // Loads the clip (with its preview composition) and seeks to its start.
    virtual QCoro::Task<> load(VideoItem clip) = 0;
    // The loaded clip's picture again with the clip's current grade and turn, without reloading it.
    virtual QCoro::Task<> recompose(VideoItem clip) = 0;
    // The clip's picture size after its turn; none when it cannot be read.
    virtual QCoro::Task<std::optional<QSizeF>> measure(VideoItem clip) = 0;
};

namespace reframe_workspace {

// The clip shown: the review state's clip, else the first select, else the first with subclips, else the first
// not rejected, else the first.
const VideoItem* shownClip(const Project* project, const std::optional<std::string>& selectedVideoId);
// Every clip (rejected ones too) followed by its subclips by creation index: the rows a range runs over.
std::vector<ReframeSelectionItem> selectableRows(const Project* project);

bool cropFits(const NormalizedRect& crop, ReframeAspectPreset aspect, QSizeF displayed);
// The largest crop of the aspect's shape centred in the picture; none before the picture is measured.
std::optional<NormalizedRect> centredCrop(ReframeAspectPreset aspect, QSizeF displayed);

// "m:ss.ss"; "0:00.00" for negative, infinite or not-a-number values.
QString formatTime(double seconds);

// The part of the clip the scrub bar spans (seconds of the clip) and its length (at least 0.001 s).
struct ScrubWindow {
    double lo = 0;
    double hi = 0;
    double span() const;
    double clamp(double relative) const;  // within 0…span
};
ScrubWindow scrubWindow(const VideoItem& clip, const std::optional<std::string>& activeSubclipId, double duration);

// The picture size the measurement yields: the natural size turned by the manual rotation when there is one
// (quarter turns swap the sides), else by the track's own transform.
QSizeF displaySize(double naturalWidth, double naturalHeight, const std::pair<double, double>& transformed,
                   std::optional<int64_t> manualRotationDegrees);

// The trim keys of the project window: the playhead within 0…duration; near the clip's ends a mark clears.
void trimInHere(ReframeViewModel& vm, double currentTime, double duration);
void trimOutHere(ReframeViewModel& vm, double currentTime, double duration);

QString panStateText(bool hasStart, bool hasEnd);

// "Reframe 9:16": the name the preset dialog starts with.
QString defaultPresetName(ReframeAspectPreset aspect);
// Saves the aspect, crop and audio choice as a new preset named `name` ("Reframe preset" when empty) at the end
// of the stored list (in place of one with the same id).
// Throws ReframePreferences::SaveError, the stored list left as it was, when it cannot be stored.
ReframePreset savePreset(const ReframeViewModel& vm, const std::string& name, ReframePreferences& preferences);
// The save dialog's text: "Choose a name for this preset.", then, once, where stored presets that could not be read
// were kept.
QString saveDialogText(ReframePreferences& preferences);

}  // namespace reframe_workspace

class ReframeWorkspaceModel : public ObservedState {
    Q_OBJECT
public:
    static constexpr double kSnapTolerance = 0.012;
    static inline const QString kNoFolderText = QStringLiteral("Choose a destination folder first.");

    ReframeWorkspaceModel(ReframeViewModel& vm, ReframeSession& session, ReviewState& review, ProjectStore& store,
                          ReframePlayer& player, QObject* parent = nullptr);
    ~ReframeWorkspaceModel() override;

    ReframeViewModel& vm() const { return vm_; }
    ReframeSession& session() const { return session_; }
    ReframePlayer& player() const { return player_; }

    Observed<bool> safeAreasEnabled{this, false};
    Observed<QSizeF> displayedSize{this, QSizeF(0, 0)};
    Observed<std::optional<std::string>> activeSubclipId{this};
    Observed<std::optional<ReframeSelectionItem>> selectionAnchor{this};

    const Project* project() const;
    const VideoItem* currentVideo() const;
    const std::optional<std::string>& loadedVideoId() const { return loadedVideoId_; }
    // Loads started and not yet ended.
    int loadsInFlight() const { return *loadsInFlight_; }

    // The screen is built: the main layout appears now or once there is a clip to show.
    void start();
    // The store or the review state changed: a new shown clip is loaded.
    void refreshShownClip();

    // Sidebar.
    void click(const ReframeSelectionItem& row, ReframeTapModifier modifier);
    void loadClickedRow(const VideoItem& clip, const Subclip* subclip);

    // Aspect and crop.
    void chooseAspect(ReframeAspectPreset aspect);
    void centreCrop();
    void resetCropAndPan();
    void setCrop(const NormalizedRect& crop);
    void setMeasuredSize(QSizeF size);

    // Pan.
    void setPanStart();
    void setPanEnd();
    void recallStart();
    void recallEnd();
    void removePan();

    // Preview and trim.
    reframe_workspace::ScrubWindow scrubWindow() const;
    double scrubCurrentTime() const;
    double scrubDraftIn() const;
    double scrubDraftOut() const;
    void seekRelative(double x);
    void dragDraftIn(double x);
    void dragDraftOut(double x);
    void markIn();
    void markOut();
    void clearTrim();
    void playPause();
    // "Trim 0:01.00 – 0:04.00", or none while neither mark is set.
    std::optional<QString> trimLabel() const;

    // Output: one reframe of the clip or subclip shown (Generate / Add to Queue), see ReframeViewModel::enqueue.
    QCoro::Task<> enqueue(ReframeQueueService& queue);
    // Output: the batch enqueue of the multi-selection; true when it got past the folder test.
    bool applyToSelection(ReframeQueueService& queue);
    // A destination the user chose (Pick…, Recent): opened at once, off the window's thread, following links as
    // chosen, and held from then on (the one held before is let go); renders go into that folder alone. Once open it is
    // the destination and ends the notice that the project's own default folder is a link; one that cannot be opened
    // leaves the destination as it was and says so in the error line. A later choice wins over one still opening.
    // The folder is held while this screen is open: the next visit starts from the project's own again.
    QCoro::Task<> chooseDestination(std::filesystem::path folder);
    // The error line when a chosen folder cannot be opened: "The destination folder “…” is no longer reachable."
    static std::string unopenedFolderText(const std::filesystem::path& folder);
    // The error line when the project's "reframes" folder is a link to `leadsTo`: no default destination is set.
    static QString linkedDefaultFolderText(const std::filesystem::path& leadsTo);
    // The shown clip has an audio track.
    bool hasAudio() const;

private:
    void appear();
    QCoro::Task<> loadTask(VideoItem clip, bool full);
    void ensureDefaultFolder();
    QCoro::Task<> setDefaultFolder(std::filesystem::path projectFile, OpenFolder projectFolder);
    void loadIntoPlayer(const VideoItem& clip);
    void checkCrop();
    const Subclip* activeSubclip() const;
    // While the shown clip is framed whole, the view model's trim is that clip's own: kept in the session.
    void keepClipTrim();
    // The view model takes the clip's own trim (none when it was never set).
    void restoreClipTrim(const std::string& videoId);

    ReframeViewModel& vm_;
    ReframeSession& session_;
    ReviewState& review_;
    ProjectStore& store_;
    ReframePlayer& player_;
    std::optional<std::string> loadedVideoId_;
    std::optional<std::string> shownId_;
    // The error line ensureDefaultFolder set, while it stands.
    std::optional<std::string> folderNotice_;
    // Grows with each destination chosen: an opening that ends after a later choice is dropped.
    std::uint64_t picks_ = 0;
    QSizeF hasAutoCenteredForSize_{0, 0};
    bool didApplyDefaultAspect_ = false;
    bool started_ = false;
    bool appeared_ = false;
    std::shared_ptr<int> loadsInFlight_ = std::make_shared<int>(0);
};

}  // namespace dorvik
