#pragma once
// The open project's window: the import screen, the output screen or the workspace (header bar, mode bar,
// workspace tip and the current workspace's content, with the status banner and the keyboard-shortcuts
// overlay over it). It owns the window's state (ProjectLoadedView) and the controllers over it for as long as the
// project is shown, runs the state's appear and disappear steps as the workspace content comes and goes,
// and follows the menu's import, export and hand-off commands only while that content is shown.
#include "model/OutputSubMode.h"
#include "platform/media/MediaPlayer.h"
#include "reframe/ReframeQueueService.h"
#include "store/ProjectStoreServices.h"
#include "workspace/SidebarRowId.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace dorvik {

class ColorThumbnailService;
class ColorModeView;
class ColorPresetStore;
class ColorViewModel;
class LUTStore;

class AlertPresenter;
class ColorRenderService;
class EnginePlayhead;
class FilmstripFrames;
class PlayerEngineKeyPlayer;
class PlayerPaneController;
class ReviewKeyHandler;
class ShellStore;
class SubclipEditor;
class SubclipThumbnailFollower;
class ClipVariantFollower;
class WorkspaceKeyMonitor;
class AppPreferences;
class CommandBus;
class DebounceClock;
class KeyMonitorHost;
class KeyboardShortcutsOverlay;
class ProjectLoadedView;
class ProjectStore;
class ReframeModeView;
class ReframePreferences;
class ReframeSession;
class ReframeViewModel;
class PlayerEngineReframePlayer;
class ReviewEdits;
class ReviewWorkspaceActions;
class ReviewWorkspaceView;
class StatusBanner;
class TabTipBanner;
class TextScaler;
class TranscriptionService;
class TranscriptModeView;
class TextToSubclipPadding;
class ThumbnailCache;
class WorkspaceModeBar;
class WorkspaceScreens;

class ProjectWorkspaceWindow : public QWidget {
    Q_OBJECT
public:
    // Builds a screen that takes the workspace's place; `dismiss` brings the workspace back.
    using ScreenFactory = std::function<QWidget*(ProjectWorkspaceWindow& window, std::function<void()> dismiss)>;

    struct Services {
        ProjectStore& store;
        AppPreferences& preferences;
        CommandBus* commands = nullptr;
        TextScaler* scaler = nullptr;
        std::shared_ptr<DebounceClock> clock{};
        // Without one the window registers no key monitor.
        KeyMonitorHost* keyMonitors = nullptr;
        // Without one the import screen is an empty page with its way back.
        ScreenFactory importScreen{};
        // Without one, or when it builds nothing, the output screen is a placeholder page with its way back.
        ScreenFactory outputScreen{};
        // With these the window has its header bar (else a plain one) and its player pane (else an empty side).
        ShellStore* shell = nullptr;
        std::function<void()> openUserGuide{};
        ColorRenderService* colors = nullptr;
        // The transcription jobs the window stops when its project closes; none, nothing to stop.
        TranscriptionService* transcription = nullptr;
        // How the window's reframe queue renders, and the preferences it keeps presets and folders in; without
        // both the window has no queue and the reframe workspace stays empty.
        ReframeQueueService::Renderer reframeRender{};
        ReframePreferences* reframePreferences = nullptr;
        // The text-to-subclip paddings of the transcript workspace; their defaults without one.
        TextToSubclipPadding* subclipPadding = nullptr;
        // The accessibility setting: panels then come and go without moving.
        bool reduceMotion = false;
        // The shared player's options.
        MediaPlayer::Options player{};
        // The colour workspace's LUT library, user presets and log-format detection; with these and the
        // colour services the window offers the colour workspace.
        LUTStore* luts = nullptr;
        ColorPresetStore* colorPresets = nullptr;
        std::shared_ptr<ProjectStoreServices::LogFormatDetection> logFormats{};
    };

    explicit ProjectWorkspaceWindow(Services services, QWidget* parent = nullptr);
    ~ProjectWorkspaceWindow() override;

    ProjectLoadedView& state() const { return *view_; }
    WorkspaceScreens& screens() const { return *screens_; }
    ReviewEdits& edits() const { return *edits_; }
    ReviewWorkspaceActions& actions() const { return *actions_; }
    ReviewKeyHandler& keys() const { return *keys_; }

    // The rows of the workspace content; null while not shown.
    WorkspaceModeBar* modeBar() const { return modeBar_; }
    StatusBanner* statusBanner() const { return banner_; }
    // The tip of the current workspace; null at once when it is dismissed, while its picture still moves
    // out (to the top, fading, in 0.18 s; at once while motion is reduced). It comes in the same way.
    TabTipBanner* tabTip() const { return tip_; }
    bool tipMoving() const;
    void finishTipMove();
    ReviewWorkspaceView* reviewWorkspace() const { return review_; }
    // The colour workspace while it is shown, and the state it keeps while the project is open.
    ColorModeView* colorWorkspace() const { return color_; }
    ColorViewModel& colorViewModel() const { return *colorVM_; }
    // The reframe workspace while it is the current one (made anew on each visit); null otherwise.
    ReframeModeView* reframeWorkspace() const { return reframe_; }
    ReframeViewModel& reframeViewModel() const { return *reframeVM_; }
    // The open project's reframe renders: made with the window, stopped when the project closes, gone with the
    // window, so the next project starts with an empty queue. Null without a renderer.
    ReframeQueueService* reframeQueue() const { return reframeQueue_.get(); }
    ReframeSession& reframeSession() const { return *reframeSession_; }
    // The transcript workspace while it is the current one; built afresh each time it is entered.
    TranscriptModeView* transcriptWorkspace() const { return transcript_; }
    KeyboardShortcutsOverlay* shortcutsOverlay() const { return overlay_; }
    QWidget* content() const { return content_; }
    // The import or output screen while one is shown.
    QWidget* replacingScreen() const { return replacing_; }
    bool contentShown() const { return contentShown_; }

    // A run that writes or removes files (an export, a hand-off, an import) has ended, or the user is back at the
    // window: the lists' memory of files (HD copies, pictures) looks at them again, off this thread, and the rows
    // whose files changed are drawn again.
    void lookAgainAtFiles();

    // Puts the workspace's header bar in place of the plain one (the header bar's own widget).
    void setHeaderBar(QWidget* header);
    // Puts the player pane on the review workspace's player side.
    void setPlayerSide(QWidget* side);

signals:
    // The header's way home: the project is to be closed.
    void closeProjectRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Scrolls the review list until `row` is in sight.
    void showListRow(std::size_t row);
    void showScreen();
    void setContentShown(bool shown);
    void refreshRows();
    void placeBanner();
    void showColorWorkspace(bool shown);
    void showReframeWorkspace(bool shown);
    void setShortcutsOverlay(bool shown);
    void addTip();
    void removeTip();
    bool animatesPanels() const;
    void showTranscriptWorkspace(bool shown);

    Services services_;
    std::unique_ptr<WorkspaceKeyMonitor> monitor_;
    std::unique_ptr<AlertPresenter> alerts_;
    std::unique_ptr<ThumbnailCache> clipThumbnails_;
    std::unique_ptr<ThumbnailCache> subclipThumbnails_;
    std::unique_ptr<ProjectLoadedView> view_;
    std::unique_ptr<WorkspaceScreens> screens_;
    std::unique_ptr<ReviewEdits> edits_;
    std::unique_ptr<ReviewWorkspaceActions> actions_;
    std::unique_ptr<PlayerEngineKeyPlayer> keyPlayer_;
    std::unique_ptr<ReviewKeyHandler> keys_;
    std::unique_ptr<EnginePlayhead> playhead_;
    std::unique_ptr<SubclipEditor> editor_;
    std::unique_ptr<FilmstripFrames> frames_;
    std::unique_ptr<PlayerPaneController> playerPane_;
    std::unique_ptr<ColorThumbnailService> colorThumbnails_;
    // Uses the colour thumbnails: goes first.
    std::unique_ptr<SubclipThumbnailFollower> subclipThumbnailFollower_;
    std::unique_ptr<ClipVariantFollower> clipVariantFollower_;  // uses the colour thumbnails too
    std::unique_ptr<ColorViewModel> colorVM_;
    ColorModeView* color_ = nullptr;
    std::unique_ptr<ReframeQueueService> reframeQueue_;
    std::unique_ptr<ReframeViewModel> reframeVM_;
    std::unique_ptr<ReframeSession> reframeSession_;
    std::unique_ptr<PlayerEngineReframePlayer> reframePlayer_;

    QStackedLayout* stack_;
    QWidget* content_;
    QVBoxLayout* rows_;
    QWidget* header_ = nullptr;
    QWidget* modeBarRow_ = nullptr;
    WorkspaceModeBar* modeBar_;
    StatusBanner* banner_ = nullptr;
    // Where a message that does not fit beside the header bar's controls lies: a row of its own under the bar.
    QWidget* bannerRow_ = nullptr;
    TabTipBanner* tip_ = nullptr;
    QPointer<QVariantAnimation> tipMove_;
    QWidget* tipSlot_;
    ReviewWorkspaceView* review_;
    ReframeModeView* reframe_ = nullptr;
    TranscriptModeView* transcript_ = nullptr;
    QWidget* otherWorkspace_;
    // The list's current row as Review was left; none while Review is shown.
    std::optional<SidebarRowId> rowLeft_;
    KeyboardShortcutsOverlay* overlay_ = nullptr;
    QPointer<QWidget> replacing_;
    int shownScreen_ = -1;
    bool contentShown_ = false;
    bool visible_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
};

}  // namespace dorvik
