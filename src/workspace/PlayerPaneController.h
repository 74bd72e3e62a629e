#pragma once
// The review player pane's work: loading the selected clip into the player with its preview composition,
// reloading it after a rotation, entering a subclip of a clip once it has loaded, the clip's filmstrip
// (made, graded, cancelled). Play, step and seek go through the transport (Transport.h).
//
// Loads are ordered: each load or reload takes a ticket, and one that a newer one has overtaken, or whose
// clip is no longer the selected one, installs nothing and seeks nothing. So the player always ends on the
// clip that is selected, and marks taken from it never mix two clips' times. GUI thread only; the window
// (ProjectLoadedView) must outlive the controller, which must outlive nothing it started: tasks still
// running when it goes stop at their next step.
#include "model/ColorAdjustment.h"
#include "model/Project.h"
#include "platform/base/StopFlag.h"
#include "platform/media/VideoComposition.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class AppPreferences;
class ColorRenderService;
class FilmstripFrames;
class ProjectLoadedView;

class PlayerPaneController : public QObject {
    Q_OBJECT

public:
    // The preview composition of a clip (path, grade, rotation).
    using CompositionMaker = std::function<QCoro::Task<std::optional<VideoComposition>>(
        std::filesystem::path, std::optional<ColorAdjustment>, std::optional<int>)>;
    // Waits about the given time (a timer in the application; tests pass one that returns at once).
    using Pause = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds kReadyPollInterval{50};
    static constexpr int kReadyPolls = 20;

    // Installs itself as the window's player-pane hooks and follows the selected clip's grade and rotation.
    PlayerPaneController(ProjectLoadedView& view, CompositionMaker makeComposition, FilmstripFrames& frames,
                         Pause pause = {}, QObject* parent = nullptr);
    ~PlayerPaneController() override;

    // The compositions PlayerEngine builds from the preference and the colour engine (both must outlive it).
    static CompositionMaker previewCompositions(const AppPreferences& preferences, ColorRenderService& colors);

    // The selected clip into the player; returns when the load has ended or was dropped.
    QCoro::Task<> loadClipIntoPlayer(std::filesystem::path path, VideoItem clip);
    // Starts reloadSelectedClipKeepingTime; nobody waits for it.
    void reloadPlayerAfterRotation();
    // Loads the selected clip again (its rotation changed) and returns to the time it was at.
    QCoro::Task<> reloadSelectedClipKeepingTime();
    // Enters `subclip` of `clip` once the player has loaded that clip, or after about a second without it;
    // not at all once another clip is selected.
    QCoro::Task<> enterSubclipWhenReady(VideoItem clip, Subclip subclip);
    // True once the player holds the finished load of clip `clipId`.
    bool isPlayerShowing(const std::string& clipId) const;
    // Loads and reloads started and not yet ended (dropped ones included).
    int loadsInFlight() const { return *loadsInFlight_; }

    // Empties the filmstrip and makes the clip's anew, cancelling the one being made.
    void startFilmstrip(const VideoItem& clip);
    QCoro::Task<> generateFilmstrip(VideoItem clip, std::filesystem::path source, StopFlagPtr stop);
    // A filmstrip for the selected clip unless it already has (or had) one.
    void ensureFilmstripForSelection();
    // Shows the graded or plain frames after the selected clip's grade changed.
    void refreshFilmstripColor();
    QCoro::Task<> applyFilmstripColor(bool gradeOn, VideoItem clip, std::vector<std::filesystem::path> frames);

    // Call when the project or the selection may have changed: a new grade of the selected clip refreshes the
    // filmstrip, a new rotation reloads the player (neither on the first call), a new selection makes sure it
    // has a filmstrip. Connected to the store and the review state by the constructor.
    void selectionUpdated();

private:
    struct Seen {
        std::optional<std::string> videoId;
        std::optional<ColorAdjustment> colorAdjustment;
        std::optional<int64_t> rotation;
    };
    std::filesystem::path cacheRoot() const;
    bool isSelected(const std::string& clipId) const;

    ProjectLoadedView& view_;
    CompositionMaker makeComposition_;
    FilmstripFrames& frames_;
    Pause pause_;
    std::uint64_t loadTicket_ = 0;
    // Shared with the running loads, which count themselves out even when the controller has gone.
    std::shared_ptr<int> loadsInFlight_ = std::make_shared<int>(0);
    // The clip of the last load that ran to its end without being overtaken.
    std::optional<std::string> loadedVideoId_;
    std::optional<Seen> seen_;
};

}  // namespace dorvik
