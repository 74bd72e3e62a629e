#include "workspace/views/ProjectWorkspaceWindow.h"

#include "app/views/KeyboardShortcutsOverlay.h"
#include "app/views/TabTipBanner.h"
#include "color/ui/ColorPreviewPlayer.h"
#include "color/ui/ColorViewModel.h"
#include "color/ui/views/ColorModeView.h"
#include "kit/views/Style.h"
#include "model/Project.h"
#include "platform/Background.h"
#include "platform/MemoryTrim.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/PlayerEngineReframePlayer.h"
#include "reframe_ui/ReframeWorkspaceModel.h"
#include "reframe_ui/views/ReframeModeView.h"
#include "review/ColorThumbnailService.h"
#include "review/PlayerEngine.h"
#include "review/ThumbnailCache.h"
#include "review_ui/views/SubclipListView.h"
#include "store/AppPreferences.h"
#include "store/ProjectStore.h"
#include "transcript_ui/views/TranscriptModeView.h"
#include "workspace/AlertPresenter.h"
#include "workspace/FilmstripFrames.h"
#include "workspace/KeyMonitorHost.h"
#include "workspace/ListArrowKeys.h"
#include "workspace/PlayerEngineKeyPlayer.h"
#include "workspace/PlayerPaneController.h"
#include "workspace/Playhead.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/ReviewEdits.h"
#include "workspace/ReviewKeyHandler.h"
#include "workspace/ReviewWorkspaceActions.h"
#include "workspace/StatusBannerSpan.h"
#include "workspace/SubclipEditor.h"
#include "workspace/ClipVariantFollower.h"
#include "workspace/SubclipThumbnailFollower.h"
#include "workspace/WorkspaceScreens.h"
#include "workspace/views/ClipListView.h"
#include "workspace/views/MessageBoxAlertPresenter.h"
#include "workspace/views/PlayerPaneView.h"
#include "workspace/views/ProjectHeaderBar.h"
#include "workspace/views/QtKeyStrokes.h"
#include "workspace/views/ReviewScrubberStrip.h"
#include "workspace/views/ReviewWorkspaceView.h"
#include "workspace/views/SlideFade.h"
#include "workspace/views/StatusBanner.h"
#include "workspace/views/SubclipDrawerView.h"
#include "workspace/views/WorkspaceKeyMonitor.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace dorvik {

namespace {

// Clear ground between the status banner and the header bar's buttons or edges.
constexpr int kBannerGap = 12;

QString projectTitle(const Project* project) {
    if (!project) return {};
    return QString::fromStdString(project->projectName.value_or(project->name));
}

// The plain header until the project header bar is put in its place: the project's name and the
// shortcuts button.
QWidget* plainHeader(ProjectLoadedView& view, TextScaler* scaler, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    auto* name = new QLabel(projectTitle(view.store().project()), header);
    name->setObjectName(QStringLiteral("projectName"));
    scaler->apply(name, 15, QFont::DemiBold);
    QObject::connect(&view.store(), &ProjectStore::projectChanged, name,
                     [name, &view] { name->setText(projectTitle(view.store().project())); });
    auto* shortcuts = new QPushButton(QStringLiteral("Keyboard Shortcuts"), header);
    shortcuts->setFocusPolicy(Qt::NoFocus);
    view_style::styleBorderedButton(shortcuts);
    scaler->apply(shortcuts, 12);
    QObject::connect(shortcuts, &QPushButton::clicked, header, [&view] { view.flags().showShortcuts.set(true); });
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(shortcuts);
    return header;
}

// A screen that is not built yet: its title and the way back.
QWidget* placeholderScreen(const QString& title, TextScaler* scaler, std::function<void()> dismiss) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* label = new QLabel(title, page);
    label->setAlignment(Qt::AlignCenter);
    scaler->apply(label, 17, QFont::DemiBold);
    column->addWidget(label);
    auto* back = new QPushButton(QStringLiteral("Back to project"), page);
    view_style::styleBorderedButton(back);
    QObject::connect(back, &QPushButton::clicked, page, [dismiss = std::move(dismiss)] { dismiss(); });
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

}  // namespace

ProjectWorkspaceWindow::ProjectWorkspaceWindow(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    if (!services_.clock) services_.clock = DebounceClock::system();
    if (!services_.keyMonitors) {
        monitor_ = std::make_unique<WorkspaceKeyMonitor>();
        services_.keyMonitors = monitor_.get();
    }
    alerts_ = std::make_unique<MessageBoxAlertPresenter>(this);
    clipThumbnails_ = std::make_unique<ThumbnailCache>();
    subclipThumbnails_ = std::make_unique<ThumbnailCache>();
    view_ = std::make_unique<ProjectLoadedView>(services_.store, *services_.keyMonitors, services_.player,
                                                services_.reduceMotion);
    view_->setTranscriptionService(services_.transcription);
    if (services_.reframeRender && services_.reframePreferences) {
        reframeQueue_ = std::make_unique<ReframeQueueService>(services_.reframeRender, *services_.reframePreferences);
        reframeQueue_->bindStore(&services_.store);
    }
    view_->setReframeQueue(reframeQueue_.get());
    reframeVM_ = std::make_unique<ReframeViewModel>();
    reframeSession_ = std::make_unique<ReframeSession>();
    reframePlayer_ = std::make_unique<PlayerEngineReframePlayer>(
        view_->engine(), services_.colors ? PlayerPaneController::previewCompositions(services_.preferences, *services_.colors)
                                          : PlayerEngineReframePlayer::CompositionMaker());
    screens_ = std::make_unique<WorkspaceScreens>(*view_, services_.preferences, services_.clock);
    edits_ = std::make_unique<ReviewEdits>(*view_, *alerts_);
    actions_ = std::make_unique<ReviewWorkspaceActions>(*view_);
    TextScaler* scaler = services_.scaler;

    // Keys: the focused content's key presses and the application-wide monitor both go to one handler.
    keyPlayer_ = std::make_unique<PlayerEngineKeyPlayer>(view_->engine());
    keys_ = std::make_unique<ReviewKeyHandler>(*view_, *keyPlayer_);
    keys_->setTextInputFocused([] { return qt_keys::isTextInputFocused(); });
    playhead_ = std::make_unique<EnginePlayhead>(view_->engine());
    editor_ = std::make_unique<SubclipEditor>(*view_, *playhead_);
    {
        ReviewKeyHandler::Hooks hooks;
        SubclipEditor* editor = editor_.get();
        hooks.nudgeDraftIn = [editor] { editor->nudgeDraftIn(); };
        hooks.nudgeDraftOut = [editor] { editor->nudgeDraftOut(); };
        hooks.addSubclipFromDraft = [editor] { editor->addSubclipFromDraft(); };
        hooks.applyDraftRange = [editor](const VideoItem& clip, const std::string& id) { editor->applyDraftRange(clip, id); };
        hooks.seekToDraftIn = [editor] { editor->seekToDraftIn(); };
        hooks.seekToDraftOut = [editor] { editor->seekToDraftOut(); };
        // The reframe workspace's marks and pan keys act on the window's reframe settings, shown or not.
        ReframeViewModel* reframe = reframeVM_.get();
        PlayerEngine* engine = &view_->engine();
        hooks.setReframeTrimInHere = [reframe, engine] {
            reframe_workspace::trimInHere(*reframe, engine->currentTime().seconds(), engine->duration().seconds());
        };
        hooks.setReframeTrimOutHere = [reframe, engine] {
            reframe_workspace::trimOutHere(*reframe, engine->currentTime().seconds(), engine->duration().seconds());
        };
        hooks.setPanStart = [reframe] { reframe->panStart.set(reframe->crop()); };
        hooks.setPanEnd = [reframe] { reframe->panEnd.set(reframe->crop()); };
        keys_->setHooks(std::move(hooks));
        keys_->useEdits(*edits_);
    }
    if (monitor_) {
        ReviewKeyHandler* keys = keys_.get();
        monitor_->setHandler([keys](const KeyStroke& key) { return keys->handleMonitoredKeyDown(key); });
    }

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    content_ = new QWidget(this);
    content_->setFocusPolicy(Qt::StrongFocus);
    rows_ = new QVBoxLayout(content_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    if (services_.shell) {
        ProjectLoadedView* view = view_.get();
        header_ = new ProjectHeaderBar(services_.store, scaler, [view] { view->flags().showShortcuts.set(true); },
                                       services_.openUserGuide ? services_.openUserGuide : std::function<void()>([] {}),
                                       content_);
    } else {
        header_ = plainHeader(*view_, scaler, content_);
    }
    content_->installEventFilter(this);
    rows_->addWidget(header_);
    rows_->addWidget(view_style::divider(content_));
    bannerRow_ = new QWidget(content_);
    auto* bannerColumn = new QVBoxLayout(bannerRow_);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    bannerRow_->hide();
    rows_->addWidget(bannerRow_);
    modeBarRow_ = new QWidget(content_);
    auto* modeColumn = new QVBoxLayout(modeBarRow_);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(0);
    modeBar_ = new WorkspaceModeBar(scaler, modeBarRow_);
    modeColumn->addWidget(modeBar_);
    modeColumn->addWidget(view_style::divider(modeBarRow_));
    rows_->addWidget(modeBarRow_);
    // A message that fits lies over the header bar's free ground: its coming and going moves nothing under the
    // pointer and hides nothing the user may click. A longer one takes a row of its own under the bar.
    banner_ = new StatusBanner(scaler, content_);
    banner_->hide();
    modeBarRow_->installEventFilter(this);
    header_->installEventFilter(this);
    tipSlot_ = new QWidget(content_);
    auto* tipColumn = new QVBoxLayout(tipSlot_);
    tipColumn->setContentsMargins(0, 0, 0, 0);
    rows_->addWidget(tipSlot_);
    review_ = new ReviewWorkspaceView(*view_, *edits_, *actions_, *clipThumbnails_, *subclipThumbnails_,
                                      services_.clock, scaler, content_);
    rows_->addWidget(review_, 1);
    if (services_.colors) {
        frames_ = std::make_unique<FilmstripServiceFrames>(*services_.colors);
        playerPane_ = std::make_unique<PlayerPaneController>(
            *view_, PlayerPaneController::previewCompositions(services_.preferences, *services_.colors), *frames_);
        auto* pane = new PlayerPaneView(*view_, *keyPlayer_, *editor_, services_.clock, scaler);
        pane->setPlayerStrip(new ReviewScrubberStrip(*view_, *keyPlayer_, scaler));
        review_->setPlayerSide(pane);
        // The drawer's subclip rows learn what their thumbnail files are from the cache, which looks off this thread.
        SubclipListView* drawerList = pane->drawer()->list();
        drawerList->setFileLookup(subclipThumbnails_->lookup());
        connect(subclipThumbnails_.get(), &ThumbnailCache::imageReady, drawerList, &SubclipListView::refreshThumbnails);
        // A rotation changed in the clip-info panel reaches the list's thumbnails when the panel closes.
        colorThumbnails_ = std::make_unique<ColorThumbnailService>(*services_.colors, services_.clock);
        ColorThumbnailService* thumbs = colorThumbnails_.get();
        actions_->scheduleRotatedRender = [thumbs](const ReviewWorkspaceActions::RotatedRender& r) {
            std::optional<int> degrees;
            if (r.manualRotationDegrees) degrees = static_cast<int>(*r.manualRotationDegrees);
            thumbs->scheduleRotatedRender(r.clipId, degrees, r.colorAdjustment, r.cacheFolder, r.subclipIds);
        };
        // A subclip's thumbnail follows its in point; its variants are made again from the new plain file.
        auto variants = [thumbs](const VideoItem& clip, const std::filesystem::path& cache) {
            std::vector<std::string> subclipIds;
            for (const Subclip& subclip : clip.subclips) subclipIds.push_back(subclip.id);
            std::optional<int> degrees;
            if (clip.manualRotationDegrees) degrees = static_cast<int>(*clip.manualRotationDegrees);
            const bool turned = degrees && *degrees != 0;
            const bool graded = clip.colorAdjustment && !clip.colorAdjustment->isNeutral();
            // One render for both: a colour render asked for after a rotated one would stop it.
            if (turned || graded)
                thumbs->scheduleVariantsRender(clip.id, degrees, clip.colorAdjustment, cache, subclipIds);
        };
        subclipThumbnailFollower_ =
            std::make_unique<SubclipThumbnailFollower>(services_.store, SubclipThumbnailFollower::Write{}, variants);
        // A clip's turned and graded pictures follow its rotation and grade, whoever changed them.
        auto render = [thumbs](const VideoItem& clip, const std::filesystem::path& cache,
                               ClipVariantFollower::Request request) {
            std::vector<std::string> subclipIds;
            for (const Subclip& subclip : clip.subclips) subclipIds.push_back(subclip.id);
            std::optional<int> degrees;
            if (clip.manualRotationDegrees) degrees = static_cast<int>(*clip.manualRotationDegrees);
            // A grade moves with a slider: its renders wait as the colour screen's own do, and join them.
            thumbs->scheduleRender(clip.id, degrees, clip.colorAdjustment, cache, subclipIds, request.turned,
                                   request.graded, request.graded ? ColorViewModel::kCommitThumbnailDebounceMs : 0);
        };
        clipVariantFollower_ = std::make_unique<ClipVariantFollower>(services_.store, render);
        // Thumbnails written anew at the paths they had: every list that shows them looks again.
        ClipListView* list = review_->clipList();
        const QPointer<PlayerPaneView> side(pane);
        const auto thumbnailsChanged = [this, side](const QString& clipId) {
            lookAgainAtFiles();
            if (side) side->drawer()->list()->refreshThumbnails();
            if (color_) color_->thumbnailsChanged(clipId.toStdString());
        };
        connect(thumbs, &ColorThumbnailService::renderEnded, list, thumbnailsChanged);
        connect(subclipThumbnailFollower_.get(), &SubclipThumbnailFollower::thumbnailWritten, list, thumbnailsChanged);
    }
    // The colour workspace's state lives as long as the project is shown; its screen only while it is current.
    {
        ColorThumbnailService* thumbs = colorThumbnails_.get();
        auto schedule = [thumbs](const ColorViewModel::ThumbnailRequest& r) {
            if (thumbs) thumbs->scheduleColorRender(r.clipId, r.grade, r.cacheFolder, r.subclipIds, r.debounceMs);
        };
        colorVM_ = std::make_unique<ColorViewModel>(schedule, services_.logFormats);
        ColorViewModel* vm = colorVM_.get();
        ProjectStore* store = &services_.store;
        actions_->focusColorWorkspace = [vm, store](const VideoItem& clip) {
            vm->setStore(store);
            vm->focus(clip.id, store->project());
        };
    }
    // The place a workspace takes while it is shown; empty when none is built for the mode.
    otherWorkspace_ = new QWidget(content_);
    rows_->addWidget(otherWorkspace_, 1);
    stack_->addWidget(content_);

    connect(modeBar_, &WorkspaceModeBar::importRequested, this, [this] { view_->flags().isImporting.set(true); });
    connect(modeBar_, &WorkspaceModeBar::exportRequested, this, [this] { screens_->openExport(); });
    connect(modeBar_, &WorkspaceModeBar::workspaceRequested, this,
            [this](DorvikMode mode) { screens_->switchWorkspace(mode); });
    connect(banner_, &StatusBanner::dismissRequested, this, [this] { screens_->dismissStatusMessage(); });
    connect(&services_.store, &ProjectStore::statusMessageChanged, this, [this] {
        if (const auto& message = services_.store.statusMessage()) screens_->autoClearStatusMessage(*message);
        refreshRows();
    });
    connect(screens_.get(), &WorkspaceScreens::changed, this, &ProjectWorkspaceWindow::refresh);
    // The window belongs to one open project: when that project closes, its work stops with it (the window
    // itself goes a moment later).
    connect(&services_.store, &ProjectStore::projectChanged, this, [this] {
        if (!services_.store.project()) view_->stopBackgroundWork();
    });
    // A new project may ask for the import after the window has already appeared (its creation finishes
    // after the store shows it): the shown workspace answers as it would on appearing.
    connect(&services_.store, &ProjectStore::pendingImportOnLoadChanged, this, [this] {
        if (!contentShown_ || !services_.store.pendingImportOnLoad()) return;
        services_.store.setPendingImportOnLoad(false);
        view_->flags().isImporting.set(true);
    });
    refresh();
}

ProjectWorkspaceWindow::~ProjectWorkspaceWindow() {
    setContentShown(false);
    view_->stopBackgroundWork();
    // The widgets hold references into the state: they go first.
    delete stack_;
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    // The rows' thumbnails, scaled for drawing, stay in the toolkit's pixmap cache under the keys of images that
    // are gone, and keep the heap pages they are scattered over from going back.
    QPixmapCache::clear();
    // A large project's window frees hundreds of megabytes of rows, images and decoder buffers.
    memory::giveBackFreedSoon();
}

void ProjectWorkspaceWindow::setHeaderBar(QWidget* header) {
    if (!header) return;
    header->setParent(content_);
    delete rows_->replaceWidget(header_, header);  // the old header's layout item is ours
    header_->deleteLater();
    header_ = header;
    header_->installEventFilter(this);
}

void ProjectWorkspaceWindow::setPlayerSide(QWidget* side) { review_->setPlayerSide(side); }

void ProjectWorkspaceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    visible_ = true;
    refresh();
}

void ProjectWorkspaceWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    visible_ = false;
    setContentShown(false);
}

void ProjectWorkspaceWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Files may have come and gone while the user was in another application.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) lookAgainAtFiles();
}

void ProjectWorkspaceWindow::lookAgainAtFiles() {
    // The caches look again, off this thread, at the files they know: painting asks no drive.
    clipThumbnails_->recheck();
    subclipThumbnails_->recheck();
    review_->clipList()->list()->viewport()->update();
}

bool ProjectWorkspaceWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (moved && (watched == content_ || watched == modeBarRow_ || watched == header_)) placeBanner();
    // The focused workspace content hands its key presses to the key handler.
    if (watched == content_ && event->type() == QEvent::KeyPress && contentShown_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (keys_->handleKeyPress(qt_keys::fromEvent(*key)) == ReviewKeyHandler::Result::handled) return true;
        // The list never takes focus (the content keeps the keys), so the arrows that walk it come here.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && screens_->screen() == WorkspaceScreens::Screen::workspace) {
            if (const auto row = list_arrow_keys::moveSelection(*view_, key->key() == Qt::Key_Down ? 1 : -1))
                showListRow(*row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectWorkspaceWindow::showListRow(std::size_t row) {
    QListView* list = review_->clipList()->list();
    list->scrollTo(list->model()->index(static_cast<int>(row), 0));
}

void ProjectWorkspaceWindow::refresh() {
    // Showing the content runs its appear steps, which may open the import screen at once: go again
    // until the screen stands still.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    do {
        refreshAgain_ = false;
        showScreen();
        refreshRows();
        setShortcutsOverlay(view_->flags().showShortcuts() && contentShown_);
    } while (refreshAgain_);
    refreshing_ = false;
}

void ProjectWorkspaceWindow::showScreen() {
    const WorkspaceScreens::Screen screen = screens_->screen();
    // The output-mode toggle swaps the export screen for the hand-off screen: a new screen, with a new model.
    const bool handoff = screen == WorkspaceScreens::Screen::output && view_->flags().outputSubMode() == OutputSubMode::handoff;
    const int shown = int(screen) * 2 + (handoff ? 1 : 0);
    if (shown != shownScreen_) {
        shownScreen_ = shown;
        if (replacing_) {
            stack_->removeWidget(replacing_);
            replacing_->deleteLater();
        }
        replacing_ = nullptr;
        // A replacing screen is made afresh, with a new model, every time it opens.
        if (screen == WorkspaceScreens::Screen::import) {
            auto dismiss = [this] { view_->flags().isImporting.set(false); };
            replacing_ = services_.importScreen ? services_.importScreen(*this, dismiss)
                                                : placeholderScreen(QStringLiteral("Import"), services_.scaler, dismiss);
        } else if (screen == WorkspaceScreens::Screen::output) {
            auto dismiss = [this] { view_->flags().isExporting.set(false); };
            const QString title = view_->flags().outputSubMode() == OutputSubMode::handoff ? QStringLiteral("Selects Handoff")
                                                                                   : QStringLiteral("Export");
            // A factory without a screen for the current sub-mode leaves it to the placeholder.
            replacing_ = services_.outputScreen ? services_.outputScreen(*this, dismiss) : nullptr;
            if (!replacing_) replacing_ = placeholderScreen(title, services_.scaler, dismiss);
        }
        if (replacing_) {
            stack_->addWidget(replacing_);
            stack_->setCurrentWidget(replacing_);
        } else {
            stack_->setCurrentWidget(content_);
        }
    }
    setContentShown(visible_ && screen == WorkspaceScreens::Screen::workspace);
}

void ProjectWorkspaceWindow::setContentShown(bool shown) {
    if (shown == contentShown_) return;
    contentShown_ = shown;
    if (shown) {
        view_->onAppear();
        screens_->observeCommands(services_.commands);
        content_->setFocus();
    } else {
        screens_->observeCommands(nullptr);
        view_->onDisappear();
    }
}

void ProjectWorkspaceWindow::refreshRows() {
    const bool hasProject = services_.store.project() != nullptr;
    modeBarRow_->setVisible(hasProject);
    modeBar_->setCurrentMode(view_->reviewState().dorvikMode());
    modeBar_->setHasSelects(screens_->hasSelects());

    const auto& message = services_.store.statusMessage();
    if (message) banner_->setMessage(*message);
    banner_->setVisible(message.has_value());
    if (!message) bannerRow_->hide();
    placeBanner();

    const bool tip = screens_->showsTabTip();
    if (tip_ && (!tip || tip_->property("mode").toInt() != int(view_->reviewState().dorvikMode()))) removeTip();
    if (tip && !tip_) addTip();
    tipSlot_->setVisible(tip || tipMoving());

    const DorvikMode mode = view_->reviewState().dorvikMode();
    const bool review = mode == DorvikMode::review;
    const bool color = mode == DorvikMode::color && services_.colors && services_.luts && services_.colorPresets;
    const bool reframe = mode == DorvikMode::reframe && hasProject && reframeQueue_;
    const bool reviewReturns = review && review_->isHidden();
    const auto currentRow = [this]() -> std::optional<SidebarRowId> {
        const auto row = view_->currentRowIndex();
        if (!row) return std::nullopt;
        return view_->currentRows()[*row].rowId();
    };
    if (!review && !review_->isHidden()) rowLeft_ = currentRow();
    review_->setVisible(review);
    // Another workspace may have chosen a clip far down the list: coming back shows it. The list comes back
    // scrolled as it was left otherwise: its height may not be the one it will have once laid out again.
    if (reviewReturns) {
        const auto row = view_->currentRowIndex();
        if (row && currentRow() != rowLeft_) showListRow(*row);
        rowLeft_.reset();
    }
    // What a workspace that goes frees stays in the heap for the next one: giving it back to the system here
    // held the GUI thread for as long as the return itself took. The window's close gives everything back.
    showTranscriptWorkspace(mode == DorvikMode::transcript);
    showColorWorkspace(color);
    showReframeWorkspace(reframe);
    otherWorkspace_->setVisible(!review && !transcript_ && !color && !reframe);
}

void ProjectWorkspaceWindow::showColorWorkspace(bool shown) {
    if (shown == (color_ != nullptr)) return;
    if (!shown) {
        // A new screen is made each time the workspace enters colour mode.
        color_->hide();
        color_->deleteLater();
        color_ = nullptr;
        return;
    }
    ColorModeView::Services colour{services_.store,        view_->reviewState(),  view_->engine(), *colorVM_,
                                   view_->colorSelection(), services_.preferences, *services_.colorPresets,
                                   *services_.luts,         *clipThumbnails_,      nullptr,         services_.scaler};
    colour.preview = std::make_unique<ColorPreviewPlayer>(
        view_->engine(), ColorPreviewPlayer::engineBuilders(services_.preferences, *services_.colors),
        services_.preferences.colorPreviewEnabled());
    color_ = new ColorModeView(std::move(colour), content_);
    rows_->insertWidget(rows_->indexOf(otherWorkspace_), color_, 1);
    color_->show();
}

// The reframe workspace is built on each visit and goes when another workspace is chosen.
void ProjectWorkspaceWindow::showReframeWorkspace(bool shown) {
    if (shown == (reframe_ != nullptr)) return;
    if (!shown) {
        rows_->removeWidget(reframe_);
        delete std::exchange(reframe_, nullptr);
        return;
    }
    reframe_ = new ReframeModeView({*reframeVM_, *reframeSession_, view_->reviewState(), services_.store,
                                    *reframePlayer_, view_->engine(), *reframeQueue_,
                                    *services_.reframePreferences, *clipThumbnails_, services_.scaler},
                                   content_);
    rows_->insertWidget(rows_->indexOf(otherWorkspace_), reframe_, 1);
    reframe_->show();
}

void ProjectWorkspaceWindow::showTranscriptWorkspace(bool shown) {
    if (shown == (transcript_ != nullptr)) return;
    if (!shown) {
        delete std::exchange(transcript_, nullptr);
        return;
    }
    PlayerEngine& engine = view_->engine();
    TranscriptModeView::Services services{services_.store, view_->reviewState(), engine};
    services.transcription = services_.transcription;
    services.tier = services_.preferences.transcriptionTier();
    services.preferences = &services_.preferences;
    services.scaler = services_.scaler;
    services.padding = services_.subclipPadding;
    // The clip goes into the shared player unless it is there already.
    services.loadClip = [this, &engine](const VideoItem& clip) {
        const std::filesystem::path path = clip.sourcePath;
        if (engine.path() == path) return;
        if (playerPane_)
            background::detach(playerPane_->loadClipIntoPlayer(path, clip), "workspace");
        else
            background::detach(engine.load(path), "workspace");
    };
    transcript_ = new TranscriptModeView(std::move(services), content_);
    rows_->insertWidget(rows_->indexOf(otherWorkspace_), transcript_, 1);
}

void ProjectWorkspaceWindow::placeBanner() {
    if (!banner_ || !banner_->isVisibleTo(banner_->parentWidget())) return;
    // Across the header bar, clear of its buttons and of the project's name: lying over the rows below, it hid the
    // workspace's own headings and buttons for as long as it showed.
    std::vector<status_banner::Span> taken;
    for (const QAbstractButton* button : header_->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(header_)) continue;
        const QRect at(button->mapTo(header_, QPoint(0, 0)), button->size());
        taken.push_back({at.left(), at.width()});
    }
    if (const auto* name = header_->findChild<QLabel*>(QStringLiteral("projectName")); name && name->isVisibleTo(header_)) {
        const int shown = std::min(name->width(), name->fontMetrics().horizontalAdvance(name->text()));
        taken.push_back({name->mapTo(header_, QPoint(0, 0)).x(), shown});
    }
    const int wanted = banner_->oneLineWidth();
    const status_banner::Span span = status_banner::spanBetween(header_->width(), std::move(taken), wanted, kBannerGap);
    auto* column = static_cast<QVBoxLayout*>(bannerRow_->layout());
    if (span.width >= wanted) {
        if (banner_->parentWidget() != content_) {
            column->removeWidget(banner_);
            banner_->setParent(content_);
            bannerRow_->hide();
            banner_->show();
        }
        const QRect bar = header_->geometry();
        const int height = std::max(bar.height(), banner_->heightForWidth(span.width));
        banner_->setGeometry(bar.left() + span.left, bar.top(), span.width, height);
        banner_->raise();
    } else {
        // Too long for the ground the bar leaves free: it takes its own room, wrapped onto as many lines as it needs,
        // and covers nothing.
        if (banner_->parentWidget() != bannerRow_) {
            column->addWidget(banner_);
            banner_->show();
        }
        bannerRow_->show();
    }
    if (overlay_) overlay_->raise();
}

bool ProjectWorkspaceWindow::animatesPanels() const { return !services_.reduceMotion && content_->isVisible(); }

bool ProjectWorkspaceWindow::tipMoving() const {
    return tipMove_ && tipMove_->state() == QAbstractAnimation::Running;
}

void ProjectWorkspaceWindow::finishTipMove() { slide_fade::finish(tipMove_); }

// While the tip moves it is out of the slot's layout: the slot's height follows the tip's way in or out,
// so the rows below move with it.
void ProjectWorkspaceWindow::addTip() {
    finishTipMove();
    tip_ = new TabTipBanner(view_->reviewState().dorvikMode(), services_.scaler, tipSlot_);
    tip_->setProperty("mode", int(view_->reviewState().dorvikMode()));
    connect(tip_, &TabTipBanner::dismissRequested, this, [this] { screens_->dismissTabTip(); });
    if (!animatesPanels()) {
        tipSlot_->layout()->addWidget(tip_);
        return;
    }
    const int width = tipSlot_->width();
    const int height = tip_->hasHeightForWidth() ? tip_->heightForWidth(width) : tip_->sizeHint().height();
    tip_->setGeometry(0, 0, width, height);
    tipSlot_->setFixedHeight(0);
    tipSlot_->show();
    tip_->show();
    QWidget* slot = tipSlot_;
    TabTipBanner* entering = tip_;
    slide_fade::Options in;
    in.edge = slide_fade::Edge::top;
    in.curve = QEasingCurve::OutQuad;
    in.alongside = [slot, height](double out) { slot->setFixedHeight(int(std::lround(height * (1 - out)))); };
    in.done = [slot, entering] {
        slot->setMinimumHeight(0);
        slot->setMaximumHeight(QWIDGETSIZE_MAX);
        slot->layout()->addWidget(entering);
    };
    tipMove_ = slide_fade::start(tip_, in);
}

void ProjectWorkspaceWindow::removeTip() {
    finishTipMove();
    TabTipBanner* leaving = std::exchange(tip_, nullptr);
    if (!animatesPanels() || !leaving->isVisible()) {
        leaving->deleteLater();
        return;
    }
    const int height = leaving->height();
    tipSlot_->layout()->removeWidget(leaving);
    tipSlot_->setFixedHeight(height);
    leaving->setGeometry(0, 0, tipSlot_->width(), height);
    QWidget* slot = tipSlot_;
    slide_fade::Options out;
    out.edge = slide_fade::Edge::top;
    out.entering = false;
    out.curve = QEasingCurve::OutQuad;
    out.alongside = [slot, height](double away) { slot->setFixedHeight(int(std::lround(height * (1 - away)))); };
    out.done = [this, slot, leaving] {
        slot->setMinimumHeight(0);
        slot->setMaximumHeight(QWIDGETSIZE_MAX);
        leaving->deleteLater();
        slot->setVisible(tip_ != nullptr);
    };
    tipMove_ = slide_fade::start(leaving, out);
}

void ProjectWorkspaceWindow::setShortcutsOverlay(bool shown) {
    if (shown == (overlay_ != nullptr)) return;
    if (shown) {
        overlay_ = new KeyboardShortcutsOverlay(services_.scaler, content_);
        connect(overlay_, &KeyboardShortcutsOverlay::dismissRequested, this, [this] { view_->flags().showShortcuts.set(false); });
        overlay_->show();
        overlay_->raise();
    } else {
        overlay_->deleteLater();
        overlay_ = nullptr;
    }
}

}  // namespace dorvik
