/*
 * Ties the shell's services to one window. The constructor connects the signals of the router, the
 * command bus, the store and the updater to route(), which swaps the screen in the stack, to the
 * menu updates and to message boxes. Menu actions pass through trigger(), which posts to the bus,
 * changes the text size or calls a service. Tasks that nobody awaits are detached under one log
 * category. Closing the last visible window is first refused and turned into requestQuit(); its
 * approval sets a flag that lets the next close through.
 */
#include "app/views/MainWindow.h"

#include <QStatusBar>

#include "app/HomeTexts.h"
#include "app/OpenProjectFlow.h"
#include "app/ProjectCreation.h"
#include "app/QuitGuard.h"
#include "app/SelloImportFlow.h"
#include "app/ShellStore.h"
#include "app/TextSizePreset.h"
#include "app/WindowPlacement.h"
#include "app/views/AlertText.h"
#include "app/views/HelpWindow.h"
#include "app/views/ProjectPlaceholderView.h"
#include "app/views/ProjectSetupView.h"
#include "kit/views/Style.h"
#include "app/views/WelcomeCardView.h"
#include "import_ui/views/ImportSheetPresenter.h"
#include "model/Project.h"
#include "platform/Background.h"
#include "platform/Settings.h"
#include "platform/update/UpdaterController.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>

namespace dorvik {
namespace {

// The log category of the commands the window starts and nobody awaits.
constexpr char kLog[] = "MainWindow";

// The wait cursor over the whole application for as long as it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// From the request until the opened project's window stands or its failure is told; the cursor comes back
// however the work ends. The cursor is set before the work starts, as its first steps run at once.
QCoro::Task<> underBusyCursor(std::function<QCoro::Task<>()> work) {
    const BusyCursor busy;
    // The function object is a by-value parameter and so lives in this coroutine's frame: what it
    // captured, such as a file path, stays valid until the awaited task ends.
    QCoro::Task<> running = work();
    co_await running;
}

// Larger text is answered before the item's own shortcut is looked at, because it takes two keys:
// on many keyboards plus is the shifted equals key, and both should work. An item without a
// shortcut gets an empty list.
QList<QKeySequence> keysFor(const MenuItemState& item) {
    if (item.command == MenuCommand::largerText)
        return {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)};
    if (item.shortcut.isEmpty()) return {};
    QList<QKeySequence> keys{QKeySequence::fromString(item.shortcut, QKeySequence::PortableText)};
    // The guide also answers the desktop's own help key (F1).
    if (item.command == MenuCommand::userGuide) keys += QKeySequence::keyBindings(QKeySequence::HelpContents);
    return keys;
}

// True only when the quit button itself was clicked. Enter presses the default button and Esc the
// one with the reject role, and both are the stay button, so leaving with unsaved work takes a
// deliberate choice.
bool defaultConfirmQuit(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Warning, quit_guard::kFailureTitle, QString(), QMessageBox::NoButton, parent);
    view_style::setAlertText(box, message);
    QAbstractButton* quit = box.addButton(quit_guard::kQuitAnyway, QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(quit_guard::kStay, QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    box.exec();
    return box.clickedButton() == quit;
}

}  // namespace

// The router is built from the bus, and members are initialised in the order of their declaration,
// so bus_ has to stay declared before router_.
MainWindow::MainWindow(ShellStore& store, UpdaterController& updater, Settings& settings, FilePanels& panels,
                       QWidget* parent)
    : QMainWindow(parent),
      store_(store),
      updater_(updater),
      settings_(settings),
      panels_(panels),
      router_(bus_, settings_),
      scaler_(new TextScaler(1.0, this)),
      stack_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quivane Dorvik"));
    setMinimumSize(1100, 720);
    setCentralWidget(stack_);
    // Only a default: the hook is public, and whoever owns the window may replace it before a quit
    // is requested.
    confirmQuitAfterFailure = [this](const QString& message) { return defaultConfirmQuit(this, message); };
    applyTextScale();
    buildMenus();

    connect(&router_, &RootRouter::changed, this, [this] {
        route();
        if (welcome_) welcome_->setShowStartButtons(router_.welcomeShowsStartButtons());
        updateMenus();
    });
    connect(&router_, &RootRouter::welcomeCardAnimated, this, [this](bool shown) { setWelcomeCardShown(shown, true); });
    connect(&router_, &RootRouter::openProjectPanelRequested, this, [this] {
        // An ordinary project file is opened as it is. A legacy file comes with a target path and
        // is imported into it; both ways run under the wait cursor.
        open_flow::openProjectWithPanel(
            panels_, {[this](const std::filesystem::path& f) { openProjectFile(f); },
                      [this](const std::filesystem::path& legacy, const std::filesystem::path& target) {
                          openShowingWork([this, legacy, target] { return store_.importLegacyProject(legacy, target); });
                      }});
    });
    connect(&router_, &RootRouter::importSelloPanelRequested, this,
            [this] { sello_flow::chooseSelloSelectsFile(panels_, store_); });
    connect(&router_, &RootRouter::openSampleRequested, this, [this] {
        if (openSample) openShowingWork(openSample);
    });

    connect(&bus_, &CommandBus::importRequested, this, [this] {
        // The project window, when there is one, opens the sheet in its own place.
        if (importSheet_ && !makeProjectWorkspace && screenKind_ == RootRouter::Screen::workspace)
            importSheet_->present(*stack_, scaler_);
    });

    connect(&store_, &ShellStore::projectChanged, this, [this] {
        // When one project replaces another, the open flag stays true, so route() is called here
        // in any case. It returns early if the same session is still shown.
        router_.setProjectOpen(store_.project() != nullptr);
        route();
        // A change within the same project does not rebuild the screen, so the placeholder is
        // given the current name and video count here.
        if (auto* view = qobject_cast<ProjectPlaceholderView*>(screen_.data()); view && store_.project())
            view->setProject(QString::fromStdString(store_.project()->name),
                             static_cast<qint64>(store_.project()->videos.size()));
        updateMenus();
    });
    // Undo and redo have their own light update, which leaves the other actions and the list of
    // recent projects alone.
    connect(&store_, &ShellStore::historyChanged, this, &MainWindow::updateHistoryMenu);
    // Whom the project's open, save or close waits for, in whichever screen is shown, while it waits.
    connect(&store_, &ShellStore::turnWaitChanged, this, [this] {
        const std::optional<QString> text = store_.turnWaitText();
        if (!turnWait_) {
            if (!text) return;
            turnWait_ = new QLabel(this);
            turnWait_->setObjectName(QStringLiteral("turnWait"));
            turnWait_->setWordWrap(true);
            turnWait_->setContentsMargins(10, 2, 10, 4);
            scaler_->apply(turnWait_, 12);
            statusBar()->addWidget(turnWait_, 1);
        }
        // Once made, the label is kept for the next wait. Without a text the whole status bar is
        // hidden, not just the label.
        turnWait_->setText(text.value_or(QString()));
        statusBar()->setVisible(text.has_value());
    });
    connect(&store_, &ShellStore::lastErrorChanged, this, &MainWindow::showErrorAlert);
    connect(&store_, &ShellStore::recentProjectsChanged, this, [this] { background::detach(refreshRecentProjects(), kLog); });
    connect(&updater_, &UpdaterController::userCheckFinished, this, [this](const QString& message) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"), message,
                                    QMessageBox::Ok, this);
        // The box is opened without blocking and deletes itself when closed, so the handler
        // returns at once and nobody has to keep the pointer.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    connect(&updater_, &UpdaterController::updateAvailable, this, [this](const UpdateFeedEntry& entry) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Update Available"),
                                    QStringLiteral("Quivane Dorvik %1 is available.").arg(entry.version),
                                    QMessageBox::Ok, this);
        box->setInformativeText(entry.page.isEmpty() ? entry.notes : entry.notes + QStringLiteral("\n\n") + entry.page.toString());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });

    updateTimer_.setSingleShot(true);
    // A coarse timer may fire up to 5% early.
    updateTimer_.setTimerType(Qt::PreciseTimer);
    updateTimer_.setInterval(2000);
    connect(&updateTimer_, &QTimer::timeout, this, &MainWindow::runUpdateCheck);

    // The signals are connected by now, but the first screen cannot rely on one: the state is
    // handed over and routed by hand. The list of recent projects arrives later, so the menu
    // starts with an empty one.
    router_.setProjectOpen(store_.project() != nullptr);
    route();
    updateMenus();
    background::detach(refreshRecentProjects(), kLog);
}

// The help window is made without a parent, so Qt does not delete it along with this window. The
// pointer is null if it was closed before, as closing deletes it.
MainWindow::~MainWindow() {
    if (help_) delete help_.data();
}

void MainWindow::setImportSheet(ImportSheetPresenter* presenter) {
    // Cuts the former presenter off, so that only the current one can close the project through
    // this window. A null presenter just clears the pointer.
    if (importSheet_) importSheet_->disconnect(this);
    importSheet_ = presenter;
    if (presenter)
        connect(presenter, &ImportSheetPresenter::closeProjectRequested, this,
                [this] { background::detach(store_.close(), kLog); });
}

// Deletes at once, where route() defers it, so it must not be called from a signal of the screen
// itself. The guarded pointer turns null, but screenBuilt_ stays set: route() builds a screen
// again only for another kind or another project session.
void MainWindow::discardScreen() {
    if (!screen_) return;
    stack_->removeWidget(screen_);
    delete screen_.data();
}

// The cast relies on showHelp() being the one place that sets help_, and it stores a HelpWindow
// there.
HelpWindow* MainWindow::helpWindow() const { return static_cast<HelpWindow*>(help_.data()); }

double MainWindow::textScale() const { return scaler_->scale(); }

// Null for a command that has no entry in the menus.
QAction* MainWindow::action(MenuCommand command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

// Runs once and takes only the structure, labels and keys from the model, with default inputs.
// Later changes reach the actions through actions_: updateMenus() sets their enabled state and
// tool tip, but not their label.
void MainWindow::buildMenus() {
    const MenuState state = menu::state({});
    for (const MenuGroup& group : state.menus) {
        QMenu* menu = menuBar()->addMenu(group.menuTitle);
        menu->setToolTipsVisible(true);
        for (const auto& item : group.items) {
            if (!item) {
                menu->addSeparator();
                continue;
            }
            // The submenu's own action is stored under the command, so that updateMenus() can
            // enable or disable it like any other entry. It is not connected to trigger(); the
            // rows inside open the files.
            if (item->command == MenuCommand::openRecent) {
                recentMenu_ = menu->addMenu(item->label);
                actions_[item->command] = recentMenu_->menuAction();
                continue;
            }
            // The menu shows the key as the sheet and the guide write it ("Shift+Ctrl+Z"), not in Qt's
            // own order of modifiers.
            QAction* a = menu->addAction(item->shortcut.isEmpty() ? item->label
                                                                  : item->label + QLatin1Char('\t') + item->shortcut);
            a->setShortcuts(keysFor(*item));
            // Shown in the menu, answered by the project window's button: only an open menu takes it.
            if (item->keyAnsweredByWindow) a->setShortcutContext(Qt::WidgetShortcut);
            if (item->command == MenuCommand::quit) a->setMenuRole(QAction::QuitRole);
            const MenuCommand command = item->command;
            connect(a, &QAction::triggered, this, [this, command] { trigger(command); });
            actions_[command] = a;
        }
    }
}

// Leaves out the selects and the recent projects. Undo and redo do without them, and updateMenus()
// adds them itself.
MenuInputs MainWindow::menuInputs() const {
    MenuInputs in;
    in.projectOpen = store_.project() != nullptr;
    in.canUndo = store_.canUndo();
    in.canRedo = store_.canRedo();
    in.textSizeRaw = text_size::storedRaw(settings_);
    return in;
}

void MainWindow::updateHistoryMenu() {
    const MenuState state = menu::state(menuInputs());
    for (MenuCommand command : {MenuCommand::undo, MenuCommand::redo})
        if (QAction* a = action(command)) a->setEnabled(state.item(command)->enabled);
}

void MainWindow::updateMenus() {
    MenuInputs in = menuInputs();
    in.hasSelects = menu::hasSelects(store_.project());
    for (const RecentProjectRow& row : recent_) in.recentProjects.push_back({row.name, row.filePath});
    const MenuState state = menu::state(in);
    for (const MenuGroup& group : state.menus)
        for (const auto& item : group.items)
            if (item)
                if (QAction* a = action(item->command)) {
                    a->setEnabled(item->enabled);
                    a->setToolTip(item->toolTip.isEmpty() ? item->label : item->toolTip);
                }
    // The submenu is filled from recent_ and not from the menu state, so it is rebuilt apart from
    // the loop above.
    rebuildRecentMenu();
}

// Clearing the menu also deletes its old actions and their connections. An empty list leaves one
// disabled line in place of an empty submenu. buildMenus() must have made the submenu before, as
// the pointer is used unchecked.
void MainWindow::rebuildRecentMenu() {
    recentMenu_->clear();
    if (recent_.empty()) {
        recentMenu_->addAction(menu::kNoRecentProjects)->setEnabled(false);
        return;
    }
    for (const RecentProjectRow& row : recent_) {
        QAction* a = recentMenu_->addAction(row.name);
        a->setData(row.filePath);
        // Captured by copy below, since refreshRecentProjects() replaces the rows while the menu
        // still holds its actions.
        const std::filesystem::path file = row.filePath.toStdString();
        connect(a, &QAction::triggered, this, [this, file] { openProjectFile(file); });
    }
}

// A command is matched in a fixed order: first the bus, then the text size, then the switch. A
// disabled action stops it at the start, so a call from elsewhere obeys the same state as the
// menu. A command without an action passes that test, and one that nothing matches does nothing.
void MainWindow::trigger(MenuCommand command) {
    if (QAction* a = action(command); a && !a->isEnabled()) return;
    if (const auto name = menu::notificationFor(command)) {
        bus_.post(*name);
        return;
    }
    if (const auto preset = menu::textSizeTarget(command, text_size::storedRaw(settings_))) {
        // Stored first, because applyTextScale() and the menu state both read the preset back from
        // the settings.
        text_size::store(settings_, *preset);
        applyTextScale();
        updateMenus();
        return;
    }
    switch (command) {
        case MenuCommand::about:
            QMessageBox::about(this, QStringLiteral("About Quivane Dorvik"),
                               QStringLiteral("Quivane Dorvik ") + QApplication::applicationVersion());
            break;
        case MenuCommand::checkForUpdates: updater_.checkForUpdates(); break;
        case MenuCommand::quit: background::detach(requestQuit(), kLog); break;
        case MenuCommand::saveProject: background::detach(store_.flushAndSave(), kLog); break;
        case MenuCommand::undo: store_.undo(); break;
        case MenuCommand::redo: store_.redo(); break;
        case MenuCommand::closeProject: background::detach(store_.close(), kLog); break;
        case MenuCommand::userGuide: showHelp(); break;
        default: break;
    }
}

void MainWindow::applyTextScale() { scaler_->setScale(text_size::scaleForRaw(text_size::storedRaw(settings_))); }

void MainWindow::route() {
    const RootRouter::Screen kind = router_.screen();
    // The project's window and its state belong to one open project: another project gets a new one.
    const bool sameProject = kind != RootRouter::Screen::workspace || store_.session() == screenSession_;
    // The session counts only for the project screen. If that was built for session 4 and the
    // store is now at 5, it is replaced although the kind is the same; a home screen stays
    // whatever the session. screenBuilt_ lets the very first call through, as screenKind_ already
    // says home by default.
    if (screenBuilt_ && kind == screenKind_ && sameProject) return;
    screenBuilt_ = true;
    screenKind_ = kind;
    screenSession_ = store_.session();
    // The import sheet covers the open project only.
    if (importSheet_) importSheet_->dismiss();
    if (screen_) {
        stack_->removeWidget(screen_);
        // Deletion is deferred because this often runs inside a signal of that very screen, for
        // example when the New Project form asks to be dismissed and the router changes in answer.
        screen_->deleteLater();
    }
    switch (kind) {
        case RootRouter::Screen::home: {
            auto* home = new HomeView(scaler_, QApplication::applicationVersion().isEmpty()
                                                   ? std::nullopt
                                                   : std::optional<QString>(QApplication::applicationVersion()));
            home->setShowSampleButton(hasBundledSample());
            // A new home screen starts from the rows loaded last; refreshRecentProjects() updates
            // the one on display.
            home->setRecentProjects(recent_);
            connect(home, &HomeView::newProjectRequested, &router_, &RootRouter::requestNewProject);
            connect(home, &HomeView::openProjectRequested, &router_, &RootRouter::openProjectPanelRequested);
            connect(home, &HomeView::importSelloRequested, &router_, &RootRouter::importSelloPanelRequested);
            connect(home, &HomeView::openSampleRequested, this, [this] {
                if (openSample) openShowingWork(openSample);
            });
            connect(home, &HomeView::tourRequested, this, [this] { bus_.post(command::kShowWelcomeTour); });
            connect(home, &HomeView::openRecentRequested, this,
                    [this](const QString& path) { openProjectFile(path.toStdString()); });
            connect(home, &HomeView::removeRecentRequested, this,
                    [this](const QString& path) { background::detach(store_.forgetRecentProject(path.toStdString()), kLog); });
            screen_ = home;
            break;
        }
        case RootRouter::Screen::newProject: {
            auto* form = new ProjectSetupView(scaler_);
            connect(form, &ProjectSetupView::dismissRequested, &router_, &RootRouter::newProjectFormDismissed);
            connect(form, &ProjectSetupView::createRequested, this, [this] { background::detach(runCreateProject(), kLog); });
            screen_ = form;
            break;
        }
        case RootRouter::Screen::workspace: {
            // With the hook set, the returned widget is the whole project screen, and the
            // placeholder code below is skipped.
            if (makeProjectWorkspace) {
                screen_ = makeProjectWorkspace(scaler_);
                break;
            }
            auto* view = new ProjectPlaceholderView(scaler_);
            if (const Project* p = store_.project())
                view->setProject(QString::fromStdString(p->name), static_cast<qint64>(p->videos.size()));
            connect(view, &ProjectPlaceholderView::userGuideRequested, this, &MainWindow::showHelp);
            screen_ = view;
            break;
        }
    }
    stack_->addWidget(screen_);
    stack_->setCurrentWidget(screen_);
    // A screen that placed the focus itself on being shown (the project window's content, which takes the
    // keys) keeps it; any other gets it (the New Project form hands it to its name field).
    if (QWidget* focused = focusWidget(); !focused || !screen_->isAncestorOf(focused)) screen_->setFocus();
    // The card is a child of the window beside the stack, not a part of it, so it is put back on
    // top after a screen change.
    if (welcome_) welcome_->raise();
}

QCoro::Task<> MainWindow::runCreateProject() {
    // The form can be deleted while the creation is waiting, so it is held by a guarded pointer,
    // which the callback tests each time before it touches the form.
    QPointer<ProjectSetupView> form = qobject_cast<ProjectSetupView*>(screen_.data());
    if (!form) co_return;
    // A named local, not a lambda inside the co_await: GCC 12 destroys such a closure twice.
    std::function<void(bool)> setCreating = [form](bool creating) {
        if (form) form->setCreating(creating);
    };
    const bool created = co_await project_creation::createProject(form->form(), panels_, store_, std::move(setCreating));
    // Leaves the form only after success. When nothing was created, the form stays with what the
    // user typed.
    if (created) router_.newProjectFormDismissed();
}

void MainWindow::openProjectFile(const std::filesystem::path& file) {
    // The path is captured by copy: the caller's string may be gone while the detached open is
    // still running.
    openShowingWork([this, file] { return store_.open(file); });
}

void MainWindow::openShowingWork(std::function<QCoro::Task<>()> open) {
    background::detach(underBusyCursor(std::move(open)), kLog);
}

// Showing makes a card only if there is none, and hiding without a card does nothing. Without
// animation the card simply appears or is deleted; with it, the card fades in, or fades out and is
// deleted at the end.
void MainWindow::setWelcomeCardShown(bool shown, bool animated) {
    if (shown && !welcome_) {
        welcome_ = new WelcomeCardView(router_.welcomeShowsStartButtons(), hasBundledSample(), this);
        connect(welcome_, &WelcomeCardView::openSampleRequested, &router_, &RootRouter::welcomeOpenSample);
        connect(welcome_, &WelcomeCardView::newProjectRequested, &router_, &RootRouter::welcomeNewProject);
        connect(welcome_, &WelcomeCardView::dismissRequested, &router_, &RootRouter::welcomeDismiss);
        welcome_->show();
        welcome_->setFocus();
    }
    if (!welcome_) return;
    if (!animated) {
        if (!shown) welcome_->deleteLater();
        return;
    }
    if (shown) {
        welcome_->fade(true, {});
        return;
    }
    QPointer<WelcomeCardView> leaving = welcome_;
    // Let go before the fade starts, so that a new card can be made while the old one is still
    // fading out. The callback then works on its own guarded pointer.
    welcome_ = nullptr;
    leaving->fade(false, [leaving] {
        if (leaving) leaving->deleteLater();
    });
}

// Keeps to one box: a further error replaces the text of the box already open, and an error that
// has been cleared closes it.
void MainWindow::showErrorAlert() {
    const std::optional<QString> error = store_.lastErrorText();
    if (!error) {
        if (alert_) alert_->close();
        return;
    }
    const QString message = RootRouter::errorAlertMessage(error);
    if (!alert_) {
        alert_ = new QMessageBox(QMessageBox::Warning, RootRouter::kErrorAlertTitle, QString(), QMessageBox::Ok, this);
        alert_->setObjectName(QStringLiteral("projectErrorAlert"));
        view_style::setAlertText(*alert_, message);
        alert_->setAttribute(Qt::WA_DeleteOnClose);
        // Dismissing the box clears the error in the store. The test is for a box that was closed
        // because the error had already gone, which leaves nothing to clear.
        connect(alert_, &QMessageBox::finished, this, [this] {
            if (store_.lastErrorText()) store_.clearLastError();
        });
        alert_->open();
    } else {
        view_style::setAlertText(*alert_, message);
    }
}

void MainWindow::showHelp() {
    if (!help_) {
        help_ = new HelpWindow(panels_);
        help_->setAttribute(Qt::WA_DeleteOnClose);
        // Lets eventFilter() see the help window's close event, which matters when it is the last
        // window visible.
        help_->installEventFilter(this);
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void MainWindow::runUpdateCheck() { updater_.checkInBackground(); }

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // From the first showing on, requestQuit() consults the store about unsaved work.
    storeHandedOver_ = true;
    if (!firstShown_) {
        firstShown_ = true;
        // The sample hook is set after the first screen was built.
        if (auto* home = qobject_cast<HomeView*>(screen_.data())) home->setShowSampleButton(hasBundledSample());
        // The router is told about the first showing before it is asked for the welcome card,
        // which then appears without a fade.
        router_.firstShown();
        if (router_.showWelcomeCard()) setWelcomeCardShown(true, false);
    }
    // Runs on every showing, not just the first, and restarts a pending wait, so the check comes
    // two seconds after the latest one.
    updateTimer_.start();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // A check that was due is run at once rather than dropped.
    if (updateTimer_.isActive()) {
        updateTimer_.stop();
        runUpdateCheck();
    }
}

// Counts only this window and the help window. Another top-level widget, such as a message box,
// does not keep the application running.
bool MainWindow::otherWindowVisible(const QWidget* except) const {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isWindow() && w->isVisible() && (w == this || w == help_.data())) return true;
    return false;
}

void MainWindow::showAtSavedPlacement() {
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const WindowPlacement placement = window_placement::resolve(
        window_placement::load(settings_), screens, primary ? primary->availableGeometry() : QRect(), minimumSize());
    // Set before the window is shown in either state, so that a maximised window has a normal
    // frame to return to.
    setGeometry(placement.frame);
    if (placement.maximized) {
        showMaximized();
    } else {
        show();
    }
}

void MainWindow::savePlacement() {
    // The normal geometry is what a maximised window returns to.
    const QRect frame = isMaximized() && normalGeometry().isValid() ? normalGeometry() : geometry();
    window_placement::save(settings_, {frame, isMaximized()});
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the main window while the help window is open keeps the application running.
    if (quitApproved_ || otherWindowVisible(this)) {
        savePlacement();
        event->accept();
        return;
    }
    // The answer may need a save and a question, which cannot finish within this event. The close
    // is refused for now; once the quit is approved, requestQuit() closes the window again and
    // that event takes the branch above.
    event->ignore();
    background::detach(requestQuit(), kLog);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // With the main window already closed, closing the help window would end the application, so
    // it goes through the same quit guard. Ignoring the event and returning true keeps the help
    // window open until the answer is there.
    if (watched == help_.data() && event->type() == QEvent::Close && !quitApproved_ && !otherWindowVisible(help_)) {
        event->ignore();
        background::detach(requestQuit(), kLog);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QCoro::Task<bool> MainWindow::requestQuit() {
    // A second request while the first is still waiting is answered with false, so the user is not
    // asked twice.
    if (quitting_) co_return false;
    quitting_ = true;
    QuitHooks hooks;
    // Before the window was first shown the hooks stay empty, and the guard has no store to ask.
    if (storeHandedOver_) {
        hooks.isDirty = [this] { return store_.isDirty(); };
        hooks.flushAndSave = [this] { return store_.flushAndSave(); };
        // Only a failed save counts as the reason. Any other error the store still holds is not
        // passed on as a save error.
        hooks.saveError = [this]() -> std::optional<QString> {
            return store_.lastErrorIsSaveFailure() ? store_.lastErrorText() : std::nullopt;
        };
        hooks.editsKeptAside = [this] { return store_.editsKeptAside(); };
        hooks.confirmQuitAfterFailure = confirmQuitAfterFailure;
    }
    const bool quit = co_await quit_guard::shouldQuit(std::move(hooks));
    // Reset before the answer is looked at, so that a user who chose to stay can ask to quit
    // again.
    quitting_ = false;
    if (!quit) co_return false;
    // Has to be set before the two closes: closeEvent() and eventFilter() would otherwise refuse
    // them and ask for another quit. The signal follows when both windows have been told to close.
    quitApproved_ = true;
    if (help_) help_->close();
    close();
    emit quitApproved();
    co_return true;
}

QCoro::Task<> MainWindow::refreshRecentProjects() {
    // The window may be destroyed while the store is reading, so no member is touched after the
    // wait until this pointer has been tested.
    QPointer<MainWindow> self(this);
    std::vector<RecentProjectRow> rows = co_await store_.recentProjects();
    if (!self) co_return;
    recent_ = std::move(rows);
    if (auto* home = qobject_cast<HomeView*>(screen_.data())) home->setRecentProjects(recent_);
    updateMenus();
}

}  // namespace dorvik
