#pragma once
// The application's main window: the menu commands, the routed screen (home, New Project form or the
// open project), the welcome card, the one error alert, the deferred update check and the quit guard.
#include "app/CommandBus.h"
#include "app/MenuModel.h"
#include "app/RootRouter.h"
#include "app/views/HelpWindow.h"
#include "app/views/HomeView.h"
#include "app/views/WelcomeCardView.h"

#include <QCoro/QCoroTask>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QLabel;
class QMessageBox;
class QStackedWidget;

namespace dorvik {

class FilePanels;
class HelpWindow;
class ImportSheetPresenter;
class ShellStore;
class Settings;
class TextScaler;
class UpdaterController;
class WelcomeCardView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(ShellStore& store, UpdaterController& updater, Settings& settings, FilePanels& panels,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    CommandBus& commandBus() { return bus_; }
    RootRouter& router() { return router_; }
    QAction* action(MenuCommand command) const;
    QMenu* openRecentMenu() const { return recentMenu_; }
    HelpWindow* helpWindow() const;
    WelcomeCardView* welcomeCard() const { return welcome_; }
    QWidget* currentScreen() const { return screen_; }
    double textScale() const;
    // The deferred background update check after the content is shown.
    const QTimer& updateCheckTimer() const { return updateTimer_; }

    // Hooks the application wires to the services that own them.
    std::function<bool()> hasBundledSample = [] { return false; };
    std::function<QCoro::Task<>()> openSample;
    // Builds the open project's window; without it the project shows the placeholder screen.
    std::function<QWidget*(TextScaler* scaler)> makeProjectWorkspace;
    // Shows why a save failed while quitting; true to quit anyway.
    std::function<bool(const QString& message)> confirmQuitAfterFailure;

    // What opens the import sheet over the open project when Import Footage is asked for; without one the
    // command does nothing.
    void setImportSheet(ImportSheetPresenter* presenter);

    void showHelp();
    // Deletes the shown screen now. The application calls it once its loop has ended, while the services the
    // project's window was built from are still alive: the window's own teardown would come after them.
    void discardScreen();
    // Shows the window where the user left it at the last quit, maximised if it was; the first time, and
    // when that place is on no screen any more, at its minimum size in the middle of the primary screen.
    void showAtSavedPlacement();
    // Runs a menu command as the menu bar would.
    void trigger(MenuCommand command);
    // Quits unless unsaved changes cannot be saved and the user chooses to stay.
    QCoro::Task<bool> requestQuit();
    // Reloads the recent projects from the registry and shows them.
    QCoro::Task<> refreshRecentProjects();

signals:
    void quitApproved();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    MenuInputs menuInputs() const;
    void updateMenus();
    void updateHistoryMenu();
    void rebuildRecentMenu();
    void route();
    void applyTextScale();
    void setWelcomeCardShown(bool shown, bool animated);
    void showErrorAlert();
    void runUpdateCheck();
    QCoro::Task<> runCreateProject();
    void openProjectFile(const std::filesystem::path& file);
    // Runs an open (a project file, a converted legacy file, the sample) under the wait cursor: a large project
    // takes seconds to read and lay out, and the home screen would otherwise stand still without a sign.
    void openShowingWork(std::function<QCoro::Task<>()> open);
    bool otherWindowVisible(const QWidget* except) const;
    void savePlacement();

    ShellStore& store_;
    UpdaterController& updater_;
    Settings& settings_;
    FilePanels& panels_;
    CommandBus bus_;
    RootRouter router_;
    TextScaler* scaler_;
    QStackedWidget* stack_;
    QPointer<QWidget> screen_;
    RootRouter::Screen screenKind_ = RootRouter::Screen::home;
    bool screenBuilt_ = false;
    std::uint64_t screenSession_ = 0;  // the store's session the project screen was built for
    std::map<MenuCommand, QAction*> actions_;
    QMenu* recentMenu_ = nullptr;
    std::vector<RecentProjectRow> recent_;
    QPointer<WelcomeCardView> welcome_;
    QPointer<QMessageBox> alert_;
    // The status line that says whom the project's open, save or close waits for; made on the first wait.
    QLabel* turnWait_ = nullptr;
    QPointer<ImportSheetPresenter> importSheet_;
    QPointer<QWidget> help_;  // the HelpWindow; compared while it is being destroyed
    QTimer updateTimer_;
    bool firstShown_ = false;
    bool storeHandedOver_ = false;
    bool quitting_ = false;
    bool quitApproved_ = false;
};

}  // namespace dorvik
