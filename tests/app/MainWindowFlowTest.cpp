// The main window driven as a user drives it, over the real project store wired as the application
// wires it: real files in a temporary folder, only the file panels scripted. Run under the sanitizers,
// a heap fault on any of these paths fails the test.
#include "ApplicationStoreServices.h"
#include "ScriptedPanels.h"
#include "app/ProjectStoreShell.h"
#include "app/RootRouter.h"
#include "app/views/MainWindow.h"
#include "app/Styling.h"
#include "kit/views/Style.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "color/engine/LogFormatDetectionService.h"
#include "platform/WorkerPool.h"
#include "import/MetadataProbeService.h"
#include "import/ProjectImporter.h"
#include "import_ui/views/ImportScreenFactory.h"
#include "import_ui/views/ImportSheetPresenter.h"
#include "import_ui/views/ImportView.h"
#include "handoff/SelectsHandoffEngine.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "output_ui/views/ExportScreenFactory.h"
#include "output_ui/views/HandoffConfigureStageView.h"
#include "output_ui/views/HandoffDoneStageView.h"
#include "output_ui/views/SelectsHandoffView.h"
#include "review/FilmstripService.h"
#include "store/ClipEdits.h"
#include "model/Project.h"
#include "model/UnreadableMedia.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportConfigureStageView.h"
#include "output_ui/views/ExportDoneStageView.h"
#include "output_ui/views/ExportView.h"
#include "platform/Background.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/update/UpdaterController.h"
#include "store/AppPreferences.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/BackupService.h"
#include "store/DebounceSaver.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectRegistry.h"
#include "store/ProjectStore.h"
#include "store/ProjectSummary.h"
#include "store/SampleProjectService.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/WorkspaceScreens.h"
#include "workspace/views/ClipListView.h"
#include "workspace/views/ProjectWorkspaceWindow.h"
#include "workspace/views/ReviewWorkspaceView.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QStackedWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

using test::ScriptedPanels;

using test::applicationServices;
using test::FreshSupportFolder;

// A card's clip of its own footage: one import takes each footage (fingerprint) once, and clips generated alike
// are the same bytes. The clip's name, written as a comment, tells it from the others.
fs::path makeCardClip(const test::TempDir& dir, const std::string& name, double seconds) {
    const fs::path made = test::makeClip(dir, name + ".made.mp4", seconds);
    const fs::path out = dir / name;
    test::generateMedia(out, {"-i", QString::fromStdString(made.string()), "-c", "copy", "-metadata",
                              QString::fromStdString("comment=" + name)});
    fs::remove(made);
    return out;
}

struct MainWindowFlow : ::testing::Test {
    MainWindowFlow() {
        settings.setValue(RootRouter::kHasSeenWelcomeTourKey, true);
        // The application looks beside its executable; the test executables sit one folder deeper.
        window.hasBundledSample = [this] { return sample_project::hasBundledSample(sample); };
        window.openSample = [this] {
            return sample_project::openSample(store, sampleIO, paths::applicationSupportDirectory(), sample);
        };
        window.show();
    }

    // The store's registry work still under way (an open records the project, then lists the
    // recent projects again) ends before the store goes: each listing queues behind it. An open's
    // last steps alternate between the registry and the pool, so on a loaded machine both are
    // waited for more than once.
    // A close's lock record is let go on a thread of its own: that too ends first.
    ~MainWindowFlow() override {
        background::settleDetached(std::chrono::seconds(10));
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 3; ++i) test::await(store.refreshRecentProjects());
            QCoreApplication::processEvents();
            background::settle();
        }
    }

    QString screen() const { return window.currentScreen()->objectName(); }
    template <typename W = QAbstractButton>
    W* find(const char* name) const {
        W* w = window.currentScreen()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Waits, running the event loop, until the store's file and the window's work are done.
    static bool settle(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    // Home → New Project → name typed → the folder option set → Create.
    void createThroughTheForm(const QString& name, bool folder, std::optional<fs::path> panelAnswer) {
        if (screen() == "homeView") find("newProject")->click();
        ASSERT_EQ(screen(), "projectSetupView");
        auto* nameField = find<QLineEdit>("projectName");
        nameField->clear();
        QTest::keyClicks(nameField, name);
        QAbstractButton* folderOption = find("createProjectFolder");
        if (folderOption->isChecked() != folder) folderOption->click();
        ASSERT_EQ(folderOption->isChecked(), folder);
        panels.answers = {std::move(panelAnswer)};
        find("createProject")->click();
    }
    void createAndWait(const QString& name, bool folder, const fs::path& answer) {
        createThroughTheForm(name, folder, answer);
        ASSERT_TRUE(settle([&] { return screen() == projectScreen; })) << "still on " << screen().toStdString();
        // The routine ends after the registry has recorded the project, with the status line.
        ASSERT_TRUE(settle([&] { return store.statusMessage().has_value(); }));
    }

    const fs::path sample = sample_project::bundledSampleLocation().parent_path().parent_path().parent_path() /
                            "resources" / "SampleProject";
    FreshSupportFolder fresh;
    test::TempDir dir;
    ProjectStoreServices services = applicationServices();
    ProjectStore store{services};
    ProjectImporter importer{store, MetadataRefresh(std::make_shared<MetadataProbeService>(),
                                                    std::make_shared<LogFormatDetectionService>())};
    ProjectStoreShell shell{store, importer};
    ProjectFileIO sampleIO;
    Settings settings;
    HttpClient http;
    UpdaterController updater{http, QVariant(QString()), QUrl(), "0.1.0"};
    ScriptedPanels panels;

    // The project's own window, wired as the application wires it; the placeholder screen without it.
    void useWorkspaceWindow() {
        projectScreen = "projectWorkspace";
        window.makeProjectWorkspace = [this](TextScaler* scaler) -> QWidget* {
            ProjectWorkspaceWindow::Services services{store, preferences};
            services.commands = &window.commandBus();
            services.scaler = scaler;
            services.shell = &shell;
            services.colors = &colors;
            services.importScreen = importScreenFactory(sheetPresenter, scaler);
            services.outputScreen = exportScreenFactory(
                store, ExportEngine::standardServices(colors), settings, scaler,
                {SelectsHandoffEngine::standardServices(colors, luts, &FilmstripService::generateFrames), {}, {}});
            auto* workspace = new ProjectWorkspaceWindow(std::move(services));
            workspace->setObjectName(QString::fromLatin1(projectScreen));
            return workspace;
        };
    }
    ProjectWorkspaceWindow* workspace() const { return qobject_cast<ProjectWorkspaceWindow*>(window.currentScreen()); }

    // The import sheet a new project opens with: the card's folder chosen, scanned, imported, back to review.
    // `atDone` looks at the done stage before it is left.
    void importCard(const fs::path& card, const std::function<void(ImportView&)>& atDone = {}) {
        ASSERT_TRUE(settle([&] { return sheetPresenter.sheet() != nullptr; }));
        ImportView* sheet = sheetPresenter.sheet();
        const auto stage = [&] { return sheet->currentStageView()->objectName(); };
        const auto button = [&](const char* name) {
            auto* b = sheet->currentStageView()->findChild<QAbstractButton*>(QString::fromLatin1(name));
            EXPECT_NE(b, nullptr) << name;
            return b;
        };
        panels.selections = {{card}};
        button("chooseFolders")->click();
        button("scan")->click();
        ASSERT_TRUE(settle([&] { return stage() == "resultsStageView"; }));
        button("beginImport")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage() == "doneStage"; }, 120000));
        if (atDone) atDone(*sheet);
        button("doneReview")->click();
        ASSERT_TRUE(settle([&] { return workspace() && workspace()->contentShown(); }));
    }

    const char* projectScreen = "projectView";
    AppPreferences preferences{settings};
    WorkerPool workers{2};
    LUTStore luts{dir / "LUTs"};
    ColorRenderService colors{workers, luts};
    ImportSheetPresenter sheetPresenter{store, panels, importViewServices(), {}};
    MainWindow window{shell, updater, settings, panels};

    static ImportViewModel::Services importViewServices() {
        ImportViewModel::Services services;
        services.probe = std::make_shared<MetadataProbeService>();
        services.detection = std::make_shared<LogFormatDetectionService>();
        return services;
    }
};

}  // namespace

TEST_F(MainWindowFlow, CreatesAProjectWithAndWithoutItsFolder) {
    struct Case {
        const char* name;
        bool folder;
        fs::path answer, file;
    };
    const Case cases[] = {
        {"Summer Shoot", true, dir / "Renamed", dir / "Renamed" / "Summer Shoot.qvdorvik"},
        {"Flat", false, dir / "Flat.qvdorvik", dir / "Flat.qvdorvik"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createAndWait(c.name, c.folder, c.answer);
        ASSERT_NE(store.project(), nullptr);
        EXPECT_EQ(store.project()->name, c.name);
        EXPECT_TRUE(fs::is_regular_file(c.file));
        EXPECT_EQ(store.filePath(), c.file);
        EXPECT_EQ(store.statusMessage(), QStringLiteral("Created project ") + c.name);
        EXPECT_FALSE(store.isDirty());
        // One instant stamps the record and the store's last save.
        EXPECT_EQ(store.lastSavedAt(), store.project()->createdAt);
        EXPECT_EQ(store.project()->updatedAt, store.project()->createdAt);
        ASSERT_FALSE(store.recentProjects().empty());
        EXPECT_EQ(store.recentProjects().front().filePath, c.file.string());

        window.trigger(MenuCommand::closeProject);
        ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
        EXPECT_EQ(store.project(), nullptr);
    }
}

TEST_F(MainWindowFlow, CancellingThePanelKeepsTheFormThenCreatingWorks) {
    createThroughTheForm("Kept", true, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(panels.asked, 1);
    EXPECT_EQ(screen(), "projectSetupView");
    EXPECT_EQ(store.project(), nullptr);
    EXPECT_FALSE(store.lastError().has_value());
    EXPECT_TRUE(find("createProject")->isEnabled());
    EXPECT_EQ(find<QLineEdit>("projectName")->text(), "Kept");

    createAndWait("Kept", true, dir / "Kept");
    EXPECT_TRUE(fs::is_regular_file(dir / "Kept" / "Kept.qvdorvik"));
}

TEST_F(MainWindowFlow, ReopensARecentProjectFromTheMenuAndFromHome) {
    createAndWait("Again", false, dir / "Again.qvdorvik");
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView" && window.currentScreen()->findChild<QWidget*>("recentRow"); }));

    QMenu* recent = window.openRecentMenu();
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions().front()->text(), "Again");
    recent->actions().front()->trigger();
    ASSERT_TRUE(settle([&] { return screen() == "projectView"; }));
    EXPECT_EQ(store.filePath(), dir / "Again.qvdorvik");

    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView" && window.currentScreen()->findChild<QWidget*>("recentRow"); }));
    QWidget* row = window.currentScreen()->findChild<QWidget*>("recentRow");
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(settle([&] { return screen() == "projectView"; }));
    EXPECT_EQ(store.project()->name, "Again");
}

// Every road that opens a project shows the wait cursor while the project is read and its window built, and
// gives the cursor back when the window stands or the failure is told.
TEST_F(MainWindowFlow, OpeningShowsTheWaitCursorUntilTheWindowStandsOrTheFailureIsTold) {
    createAndWait("Busy", false, dir / "Busy.qvdorvik");
    const auto waiting = [] {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::WaitCursor;
    };
    std::vector<bool> atChange;
    QObject::connect(&shell, &ShellStore::projectChanged, &window, [&] {
        if (shell.project()) atChange.push_back(waiting());
    });
    QObject::connect(&shell, &ShellStore::lastErrorChanged, &window, [&] {
        if (shell.lastErrorText()) atChange.push_back(waiting());
    });
    const auto home = [&] {
        window.trigger(MenuCommand::closeProject);
        ASSERT_TRUE(settle([&] { return screen() == "homeView" && window.currentScreen()->findChild<QWidget*>("recentRow"); }));
    };

    home();
    panels.answers = {dir / "Busy.qvdorvik"};
    window.trigger(MenuCommand::openProject);
    ASSERT_TRUE(settle([&] { return screen() == projectScreen && QApplication::overrideCursor() == nullptr; }));
    EXPECT_EQ(atChange, std::vector<bool>{true}) << "the open panel";

    home();
    atChange.clear();
    QTest::mouseClick(window.currentScreen()->findChild<QWidget*>("recentRow"), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(settle([&] { return screen() == projectScreen && QApplication::overrideCursor() == nullptr; }));
    EXPECT_EQ(atChange, std::vector<bool>{true}) << "the recent list";

    home();
    atChange.clear();
    fs::remove(dir / "Busy.qvdorvik");
    window.openRecentMenu()->actions().front()->trigger();
    ASSERT_TRUE(settle([&] { return shell.lastErrorText().has_value(); }));
    EXPECT_EQ(atChange, std::vector<bool>{true}) << "a failed open";
    EXPECT_TRUE(settle([&] { return QApplication::overrideCursor() == nullptr; })) << "the cursor comes back";
    EXPECT_EQ(screen(), "homeView");
}

TEST_F(MainWindowFlow, OpensTheSampleProjectAndClosesIt) {
    ASSERT_TRUE(sample_project::hasBundledSample(sample)) << sample;
    find("openSample")->click();
    ASSERT_TRUE(settle([&] { return screen() == "projectView"; }));
    ASSERT_NE(store.project(), nullptr);
    EXPECT_FALSE(store.project()->videos.empty());
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
    EXPECT_EQ(store.project(), nullptr);
}

// Home as the application styles it, before and after a project was open: the recent projects lie on the
// screen's black, under their heading at its margin.
TEST_F(MainWindowFlow, HomeKeepsItsLookAfterAProjectIsClosed) {
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    view_style::applyApplicationStyle(*qApp);
    window.resize(1280, 800);
    auto looksRight = [&](const char* shot) {
        QWidget* home = window.currentScreen();
        ASSERT_TRUE(settle([&] { return !home->findChildren<QWidget*>("recentRow").isEmpty(); })) << shot;
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QImage drawn = home->grab().toImage();
        if (const char* out = std::getenv("DORVIK_SCREENSHOTS")) drawn.save(QString::fromUtf8(out) + "/" + shot + ".png");
        QLabel* heading = nullptr;
        for (QLabel* label : home->findChildren<QLabel*>())
            if (label->text() == "Recent Projects") heading = label;
        ASSERT_NE(heading, nullptr);
        const QRect text = heading->contentsRect().translated(heading->mapTo(home, QPoint(0, 0)));
        EXPECT_EQ(text.left(), 24) << shot;
        const QWidget* row = home->findChildren<QWidget*>("recentRow").front();
        const QPoint below = row->mapTo(home, QPoint(row->width() / 2, row->height() + 20));
        EXPECT_EQ(QColor(drawn.pixel(below)), style::canvas()) << shot;
    };
    find("openSample")->click();
    ASSERT_TRUE(settle([&] { return screen() == "projectView"; }));
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
    looksRight("home-after-close");
    find("openSample")->click();
    ASSERT_TRUE(settle([&] { return screen() == "projectView"; }));
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
    looksRight("home-after-second-close");
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

TEST_F(MainWindowFlow, QuitAfterAFailedSaveAsksAndQuitsOnlyWhenTold) {
    createAndWait("Doomed", true, dir / "Doomed");
    // The project's folder gives way to a file: every save now fails.
    fs::remove_all(dir / "Doomed");
    test::writeFile(dir / "Doomed", "in the way");
    store.apply(ProjectEdit<>{true, false, [](Project& p, auto) { p.notes = "changed"; }});
    ASSERT_TRUE(store.isDirty());

    QSignalSpy quit(&window, &MainWindow::quitApproved);
    QStringList asked;
    bool answer = false;
    window.confirmQuitAfterFailure = [&](const QString& message) {
        asked << message;
        return answer;
    };
    window.trigger(MenuCommand::quit);
    ASSERT_TRUE(settle([&] { return asked.size() == 1; }));
    EXPECT_TRUE(asked[0].startsWith("Save failed: ")) << asked[0].toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(quit.count(), 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(store.project(), nullptr);

    answer = true;
    window.trigger(MenuCommand::quit);
    ASSERT_TRUE(settle([&] { return quit.count() == 1; }));
    EXPECT_EQ(asked.size(), 2);
}

// Footage imported as a user imports it: File > Import Footage… over a new project, a folder of generated
// clips, copy mode, to the done stage; the copies land in the project's media folder and in its saved file.
TEST_F(MainWindowFlow, ImportsFootageThroughTheSheetOpenedFromTheFileMenu) {
    ImportViewModel::Services importServices;
    importServices.probe = std::make_shared<MetadataProbeService>();
    importServices.detection = std::make_shared<LogFormatDetectionService>();
    ImportSheetPresenter importSheet(store, panels, importServices, {});
    window.setImportSheet(&importSheet);
    test::TempDir card;
    makeCardClip(card, "A001.MP4", 1.0);
    fs::create_directories(card / "CLIP");
    fs::rename(makeCardClip(card, "A002.MP4", 1.0), card / "CLIP" / "A002.MP4");

    QAction* importFootage = window.action(MenuCommand::importFootage);
    EXPECT_FALSE(importFootage->isEnabled()) << "no project open";
    createAndWait("Footage", true, dir / "Footage");
    ASSERT_TRUE(importFootage->isEnabled());
    importFootage->trigger();
    ImportView* sheet = importSheet.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(window.currentScreen()->isVisible()) << "the sheet takes the project's place";
    const auto stage = [&] { return sheet->currentStageView()->objectName(); };
    const auto button = [&](const char* name) {
        auto* b = sheet->currentStageView()->findChild<QAbstractButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    EXPECT_EQ(stage(), "sourcesStageView");
    EXPECT_EQ(sheet->currentStageView()->findChild<QPushButton*>("projectCrumb")->text(), "Footage");
    importFootage->trigger();
    EXPECT_EQ(importSheet.sheet(), sheet) << "one sheet at a time";

    panels.selections = {{card.path()}};
    button("chooseFolders")->click();
    button("scan")->click();
    ASSERT_TRUE(settle([&] { return stage() == "resultsStageView"; }));
    EXPECT_TRUE(button("modeCopied")->isChecked());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button("beginImport")->setFocus();  // as a click with the pointer leaves it
    button("beginImport")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage() == "doneStage"; }, 120000));
    EXPECT_EQ(sheet->model().succeededCount(), 2);
    EXPECT_EQ(sheet->model().failedCount(), 0);
    EXPECT_TRUE(sheet->model().failures().empty());

    const fs::path media = dir / "Footage" / "media";
    ASSERT_NE(store.project(), nullptr);
    const auto& clips = store.project()->videos;
    ASSERT_EQ(clips.size(), 2u);
    const std::map<std::string, fs::path> originals{{"A001.MP4", card / "A001.MP4"},
                                                    {"A002.MP4", card / "CLIP" / "A002.MP4"}};
    for (const VideoItem& clip : clips) {
        SCOPED_TRACE(clip.fileName);
        ASSERT_TRUE(originals.count(clip.fileName));
        const fs::path& original = originals.at(clip.fileName);
        EXPECT_EQ(clip.sourcePath, (media / clip.fileName).string());
        EXPECT_EQ(clip.originalSourcePath, original.string());
        EXPECT_EQ(test::readFile(clip.sourcePath), test::readFile(original));
        EXPECT_EQ(clip.fileSizeBytes, int64_t(fs::file_size(original)));
        EXPECT_EQ(clip.contentHash.value_or("").size(), 64u);
        EXPECT_NEAR(clip.durationSeconds, 1.0, 0.1) << "the metadata was read";
    }
    EXPECT_TRUE(test::namesStartingWith(media, ".tmp.").empty());
    EXPECT_FALSE(store.isDirty()) << "the run saves at its end";
    const Project saved = test::await(ProjectFileIO().load(dir / "Footage" / "Footage.qvdorvik"));
    ASSERT_EQ(saved.videos.size(), 2u);
    EXPECT_EQ(saved.videos[0].sourcePath, clips[0].sourcePath);
    EXPECT_EQ(saved.videos[1].sourcePath, clips[1].sourcePath);

    // The done stage has the focus its keys need: Return leaves for review.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return importSheet.sheet() == nullptr; }));
    EXPECT_TRUE(window.currentScreen()->isVisible());
    EXPECT_EQ(screen(), "projectView");

    // Closing the project takes an open sheet with it.
    importFootage->trigger();
    ASSERT_NE(importSheet.sheet(), nullptr);
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
    EXPECT_EQ(importSheet.sheet(), nullptr);
    EXPECT_TRUE(window.currentScreen()->isVisible());
}

// The whole review as a user does it, in the project's own window: a new project, generated clips imported
// through the sheet it opens, then rating, flags, a tag and a subclip by keyboard, undo and redo, and all of it
// back after closing and reopening the project.
TEST_F(MainWindowFlow, ReviewsImportedClipsByKeyboardAndFindsThemAfterReopening) {
    useWorkspaceWindow();
    test::TempDir card;
    makeCardClip(card, "A001.MP4", 2.0);
    makeCardClip(card, "A002.MP4", 2.0);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    createAndWait("Review Day", true, dir / "Review Day");
    ProjectWorkspaceWindow* ws = workspace();
    ASSERT_NE(ws, nullptr);
    // A new project asks for its footage at once.
    ASSERT_NO_FATAL_FAILURE(importCard(card.path()));
    ASSERT_EQ(store.project()->videos.size(), 2u);
    ASSERT_EQ(workspace(), ws) << "the import kept the project's window";

    ProjectLoadedView& view = ws->state();
    QListView* list = ws->reviewWorkspace()->clipList()->list();
    ASSERT_TRUE(settle([&] { return list->model()->rowCount() == 2; }));
    const auto clipNamed = [&](const std::string& name) -> const VideoItem& {
        for (const VideoItem& clip : store.project()->videos)
            if (clip.fileName == name) return clip;
        ADD_FAILURE() << name;
        return store.project()->videos.front();
    };
    // Clicks a row of the list, as a user picks a clip.
    const auto pickRow = [&](int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    };

    pickRow(0);
    ASSERT_NE(view.selectedVideo(), nullptr);
    const std::string first = view.selectedVideo()->fileName;
    press(Qt::Key_4);
    press(Qt::Key_F);
    press(Qt::Key_S);
    EXPECT_EQ(clipNamed(first).rating, 4);
    EXPECT_TRUE(clipNamed(first).favorite);
    EXPECT_TRUE(clipNamed(first).selectedForExport);

    // The tag through the inspector's tag field, typed and entered.
    if (!ws->reviewWorkspace()->showsInfoPanel()) ws->reviewWorkspace()->infoButton()->click();
    auto* tagField = ws->reviewWorkspace()->findChild<QLineEdit*>("tagField");
    ASSERT_NE(tagField, nullptr);
    ASSERT_TRUE(tagField->isVisible()) << "the inspector shows the tag editor";
    tagField->setFocus();
    QTest::keyClicks(tagField, "beach");
    QTest::keyClick(tagField, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(clipNamed(first).tags, std::vector<std::string>{"beach"});
    EXPECT_EQ(clipNamed(first).rating, 4) << "typing is no rating";

    // A subclip: in at the start, the player moved on, out, Enter.
    ws->content()->setFocus();
    ASSERT_TRUE(settle([&] { return view.engine().isReady(); }));
    // The player reports its new time once the seek has landed.
    const auto seekPlayer = [&](double seconds) {
        view.engine().seek(seconds);
        return settle([&] { return std::abs(view.engine().currentTime().seconds() - seconds) < 0.02; });
    };
    ASSERT_TRUE(seekPlayer(0.5));
    press(Qt::Key_I);
    ASSERT_TRUE(seekPlayer(1.5));
    press(Qt::Key_O);
    press(Qt::Key_Return);
    ASSERT_EQ(clipNamed(first).subclips.size(), 1u);
    EXPECT_NEAR(clipNamed(first).subclips[0].inSeconds, 0.5, 0.05);
    EXPECT_NEAR(clipNamed(first).subclips[0].outSeconds, 1.5, 0.05);

    // The other clip rejected, then the rejection undone and redone.
    pickRow(list->model()->rowCount() - 1);
    ASSERT_NE(view.selectedVideo(), nullptr);
    const std::string second = view.selectedVideo()->fileName;
    ASSERT_NE(second, first);
    press(Qt::Key_X);
    EXPECT_TRUE(clipNamed(second).rejected);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(clipNamed(second).rejected);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(clipNamed(second).rejected);

    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView" && window.currentScreen()->findChild<QWidget*>("recentRow"); }));
    EXPECT_EQ(store.project(), nullptr);
    QTest::mouseClick(window.currentScreen()->findChild<QWidget*>("recentRow"), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(settle([&] { return screen() == projectScreen && store.project(); }));
    EXPECT_NE(workspace(), ws);
    const VideoItem& a = clipNamed(first);
    EXPECT_EQ(a.rating, 4);
    EXPECT_TRUE(a.favorite);
    EXPECT_TRUE(a.selectedForExport);
    EXPECT_FALSE(a.rejected);
    EXPECT_EQ(a.tags, std::vector<std::string>{"beach"});
    ASSERT_EQ(a.subclips.size(), 1u);
    EXPECT_NEAR(a.subclips[0].inSeconds, 0.5, 0.05);
    EXPECT_NEAR(a.subclips[0].outSeconds, 1.5, 0.05);
    const VideoItem& b = clipNamed(second);
    EXPECT_TRUE(b.rejected);
    EXPECT_EQ(b.rating, 0);
    EXPECT_TRUE(b.tags.empty());
    EXPECT_TRUE(b.subclips.empty());

    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
}

// Triage with the keyboard alone, in the project's own window: a project made with Ctrl+N, its name typed and
// Enter; footage imported; Down, X, Ctrl+Z and Shift+Ctrl+Z through the Edit menu, Down again; the mode bar's
// Ctrl+E and Ctrl+I; and no key claimed twice by the menus and the window's buttons.
TEST_F(MainWindowFlow, TriagesByKeyboardInTheProjectWindow) {
    useWorkspaceWindow();
    test::TempDir card;
    for (const char* name : {"A001.MP4", "A002.MP4", "A003.MP4"}) makeCardClip(card, name, 1.0);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    };

    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(screen(), "projectSetupView");
    for (const char c : std::string("Triage")) QTest::keyClick(window.windowHandle(), c);
    EXPECT_EQ(find<QLineEdit>("projectName")->text(), "Triage") << "typed into the focused name field";
    panels.answers = {dir / "Triage"};
    press(Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return screen() == projectScreen; }));
    ASSERT_NO_FATAL_FAILURE(importCard(card.path()));
    ProjectWorkspaceWindow* ws = workspace();
    ProjectLoadedView& view = ws->state();
    QListView* list = ws->reviewWorkspace()->clipList()->list();
    ASSERT_TRUE(settle([&] { return list->model()->rowCount() == 3; }));
    const auto current = [&] { return view.selectedVideo() ? view.selectedVideo()->fileName : std::string(); };
    const auto rejected = [&](const std::string& name) {
        for (const VideoItem& clip : store.project()->videos)
            if (clip.fileName == name) return clip.rejected;
        return false;
    };

    press(Qt::Key_Down);
    ASSERT_EQ(current(), "A001.MP4");
    press(Qt::Key_X);
    EXPECT_TRUE(rejected("A001.MP4"));
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(current(), "A002.MP4") << "the next clip takes over";
    EXPECT_EQ(view.currentRowIndex(), std::optional<std::size_t>(0));
    ASSERT_TRUE(window.action(MenuCommand::undo)->isEnabled());
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(rejected("A001.MP4"));
    EXPECT_EQ(current(), "A001.MP4") << "the undone reject brings its clip back as the current one";
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(rejected("A001.MP4"));
    EXPECT_EQ(current(), "A002.MP4");
    press(Qt::Key_Down);
    EXPECT_EQ(current(), "A003.MP4") << "Down goes on from there, not from the top";

    // The mode bar's keys: Export needs a select first.
    press(Qt::Key_E, Qt::ControlModifier);
    QTest::qWait(300);  // a button's key clicks it after a short press animation
    EXPECT_FALSE(view.flags().isExporting());
    press(Qt::Key_S);
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(settle([&] { return view.flags().isExporting(); }));
    view.flags().isExporting.set(false);
    ASSERT_TRUE(settle([&] { return ws->contentShown(); }));
    press(Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(settle([&] { return view.flags().isImporting() && sheetPresenter.sheet(); }));
    sheetPresenter.sheet()->currentStageView()->findChild<QAbstractButton*>("cancel")->click();
    ASSERT_TRUE(settle([&] { return ws->contentShown(); }));

    // Each key is claimed once: a menu item whose key a button answers only shows it.
    std::map<QString, QStringList> claims;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->shortcutContext() != Qt::WidgetShortcut)
            for (const QKeySequence& keys : action->shortcuts()) claims[keys.toString()] << action->text();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (!button->shortcut().isEmpty()) claims[button->shortcut().toString()] << button->text();
    for (const auto& [keys, owners] : claims) EXPECT_EQ(owners.size(), 1) << keys.toStdString() << ": " << owners.join(", ").toStdString();
    EXPECT_EQ(claims.at("Ctrl+E"), QStringList{"Export"});
    EXPECT_EQ(claims.at("Ctrl+I"), QStringList{"Import"});

    // Reopened from the home screen's list, the project window takes the keys at once.
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView" && window.currentScreen()->findChild<QWidget*>("recentRow"); }));
    QTest::mouseClick(window.currentScreen()->findChild<QWidget*>("recentRow"), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(settle([&] { return screen() == projectScreen && store.project() && workspace()->contentShown(); }));
    press(Qt::Key_Down);
    ASSERT_NE(workspace()->state().selectedVideo(), nullptr) << "Down reached the list without a click first";
    EXPECT_EQ(workspace()->state().selectedVideo()->fileName, "A002.MP4");

    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
}

// An import opened from another workspace ends, through "Done — Review", on the Review workspace.
TEST_F(MainWindowFlow, DoneReviewLeavesTheImportForTheReviewWorkspace) {
    useWorkspaceWindow();
    test::TempDir first, second;
    makeCardClip(first, "A001.MP4", 1.0);
    makeCardClip(second, "B001.MP4", 1.5);  // other bytes: not taken for the clip already imported
    createAndWait("Harbour", true, dir / "Harbour");
    ASSERT_NO_FATAL_FAILURE(importCard(first.path()));
    ReviewState& review = workspace()->state().reviewState();
    workspace()->screens().switchWorkspace(DorvikMode::transcript);
    ASSERT_EQ(review.dorvikMode(), DorvikMode::transcript);
    window.trigger(MenuCommand::importFootage);
    ASSERT_NO_FATAL_FAILURE(importCard(second.path()));
    EXPECT_EQ(store.project()->videos.size(), 2u);
    EXPECT_EQ(review.dorvikMode(), DorvikMode::review);
}

TEST_F(MainWindowFlow, HandsOffTheSelectsAndOpensThePackageAsAProject) {
    useWorkspaceWindow();
    test::TempDir card;
    makeCardClip(card, "A001.MP4", 2.0);
    makeCardClip(card, "A002.MP4", 2.0);
    makeCardClip(card, "A003.MP4", 2.0);
    createAndWait("Harbour", true, dir / "Harbour");
    ASSERT_NO_FATAL_FAILURE(importCard(card.path()));
    ASSERT_EQ(store.project()->videos.size(), 3u);
    std::vector<std::string> selected;
    for (const VideoItem& clip : store.project()->videos)
        if (clip.fileName != "A002.MP4") selected.push_back(clip.id);
    store.apply(clip_edits::markVideosSelected(selected));
    const Project before = *store.project();

    // The hand-off command opens the hand-off sheet in the window's place.
    window.trigger(MenuCommand::selectsHandoff);
    auto* sheet = qobject_cast<SelectsHandoffView*>(workspace()->replacingScreen());
    ASSERT_NE(sheet, nullptr);
    const fs::path deliveries = dir / "Deliveries";
    fs::create_directories(deliveries);
    sheet->model().setDestinationFolder(deliveries);
    HandoffConfigureStageView* configure = sheet->configureStage();
    ASSERT_TRUE(configure->generateButton()->isEnabled());
    configure->generateButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->currentStage() == sheet->doneStage(); }, 120000));
    const HandoffResult result = *sheet->model().result();
    for (const HandoffRowFailure& f : result.failed) ADD_FAILURE() << f.videoFileName << ": " << f.error;
    EXPECT_EQ(sheet->doneStage()->headline(), "Handoff complete");
    ASSERT_TRUE(result.projectFilePath);
    const fs::path package = deliveries / "Harbour - Selects";
    EXPECT_EQ(*result.projectFilePath, package / "Harbour - Selects.qvdorvik");
    EXPECT_EQ(*store.project(), before) << "the open project is left alone";

    // Done, close the project, and open the package through the open panel.
    sheet->doneStage()->doneButton()->click();
    ASSERT_TRUE(settle([&] { return workspace()->contentShown(); }));
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
    panels.answers = {*result.projectFilePath};
    window.trigger(MenuCommand::openProject);
    ASSERT_TRUE(settle([&] { return screen() == projectScreen && store.project(); }));
    EXPECT_EQ(store.filePath(), *result.projectFilePath);
    const Project& opened = *store.project();
    EXPECT_NE(opened.id, before.id);
    EXPECT_EQ(opened.name, "Harbour - Selects");
    std::vector<std::string> names;
    for (const VideoItem& clip : opened.videos) {
        names.push_back(clip.fileName);
        EXPECT_TRUE(fs::is_regular_file(clip.sourcePath)) << clip.sourcePath;
        EXPECT_EQ(fs::path(clip.sourcePath).parent_path(), package / "media");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A001.MP4", "A003.MP4"}));
}

// The main road on a real card, with what goes wrong on one: a file cut short and a camera sidecar on the card,
// a reject by keyboard and on with Down, an export into the folder that already holds the user's own file of
// the same name, a hand-off of the selects, and the package opened as a project.
TEST_F(MainWindowFlow, TakesADamagedCardFromImportThroughExportAndHandOffToTheOpenedPackage) {
    useWorkspaceWindow();
    test::TempDir card;
    for (const char* name : {"A001.MP4", "A002.MP4", "A003.MP4"}) makeCardClip(card, name, 1.0);
    test::makeTruncatedClip(card, "B001.MP4");
    const std::string sidecar = R"(<NonRealTimeMeta><Clip name="A001"/></NonRealTimeMeta>)";
    test::writeFile(card / "A001M01.XML", sidecar);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    };

    createAndWait("Road", true, dir / "Road");
    QStringList doneTexts;
    std::vector<std::string> unreadable;
    ASSERT_NO_FATAL_FAILURE(importCard(card.path(), [&](ImportView& sheet) {
        unreadable = sheet.model().unreadableFiles();
        for (const QLabel* label : sheet.currentStageView()->findChildren<QLabel*>())
            if (label->isVisibleTo(&sheet)) doneTexts << label->text();
    }));
    EXPECT_EQ(unreadable, std::vector<std::string>{"B001.MP4"});
    EXPECT_TRUE(doneTexts.contains("1 file could not be read")) << doneTexts.join(" | ").toStdString();
    const auto clip = [&](const std::string& name) -> const VideoItem& {
        for (const VideoItem& c : store.project()->videos)
            if (c.fileName == name) return c;
        throw std::runtime_error("no clip " + name);
    };
    ASSERT_EQ(store.project()->videos.size(), 4u) << "the damaged file is added all the same";
    EXPECT_TRUE(unreadable_media::isUnreadable(clip("B001.MP4")));
    ASSERT_TRUE(clip("A001.MP4").sidecarPath) << "the camera's sidecar joined its clip";

    // Triage by keyboard: select, reject and go on with Down, select again.
    ProjectWorkspaceWindow* ws = workspace();
    ProjectLoadedView& view = ws->state();
    const auto current = [&] { return view.selectedVideo() ? view.selectedVideo()->fileName : std::string(); };
    press(Qt::Key_Down);
    ASSERT_EQ(current(), "A001.MP4");
    press(Qt::Key_S);
    press(Qt::Key_Down);
    ASSERT_EQ(current(), "A002.MP4");
    press(Qt::Key_X);
    EXPECT_TRUE(clip("A002.MP4").rejected);
    EXPECT_EQ(current(), "A003.MP4") << "the next clip takes over from the rejected one";
    press(Qt::Key_S);
    press(Qt::Key_Down);
    EXPECT_EQ(current(), "B001.MP4") << "Down goes on from the clip that took over";
    EXPECT_TRUE(clip("A001.MP4").selectedForExport);
    EXPECT_TRUE(clip("A003.MP4").selectedForExport);

    // Export the selects into the folder where the user already keeps a file named like the first of them.
    const fs::path selects = dir / "Road" / "selects";
    test::writeFile(selects / "A001.MP4", "the user's own A001");
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(settle([&] { return view.flags().isExporting(); }));
    auto* exportSheet = qobject_cast<ExportView*>(ws->replacingScreen());
    ASSERT_NE(exportSheet, nullptr);
    ASSERT_EQ(exportSheet->model().outputFolder(), selects);
    QSignalSpy finished(&exportSheet->model(), &ExportViewModel::runFinished);
    ASSERT_TRUE(exportSheet->configureStage()->startButton()->isEnabled());
    exportSheet->configureStage()->startButton()->click();
    ASSERT_TRUE(finished.wait(120000));
    ASSERT_TRUE(exportSheet->model().result());
    const ExportBatchResult exported = *exportSheet->model().result();
    for (const auto& f : exported.failed) ADD_FAILURE() << f.error;
    EXPECT_EQ(exportSheet->doneStage()->headline(), "Export complete");
    EXPECT_EQ(test::readFile(selects / "A001.MP4"), "the user's own A001") << "the user's file is kept";
    ASSERT_EQ(exported.succeeded.size(), 2u);
    // Rows finish in any order; A001's is the one beside the user's file.
    fs::path written;
    for (const auto& row : exported.succeeded)
        if (fs::path(row.destinationPath).filename().string().starts_with("A001")) written = row.destinationPath;
    ASSERT_FALSE(written.empty());
    EXPECT_NE(written, selects / "A001.MP4");
    EXPECT_EQ(test::readFile(written), test::readFile(clip("A001.MP4").sourcePath));
    EXPECT_EQ(test::readFile(fs::path(written).replace_extension(".XML")), sidecar) << "the sidecar follows its file";
    exportSheet->doneStage()->doneButton()->click();
    ASSERT_TRUE(settle([&] { return ws->contentShown(); }));

    // Hand the selects off, then open the package as a project.
    window.trigger(MenuCommand::selectsHandoff);
    auto* handoff = qobject_cast<SelectsHandoffView*>(ws->replacingScreen());
    ASSERT_NE(handoff, nullptr);
    const fs::path deliveries = dir / "Deliveries";
    fs::create_directories(deliveries);
    handoff->model().setDestinationFolder(deliveries);
    handoff->configureStage()->generateButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handoff->currentStage() == handoff->doneStage(); }, 120000));
    const HandoffResult result = *handoff->model().result();
    for (const HandoffRowFailure& f : result.failed) ADD_FAILURE() << f.videoFileName << ": " << f.error;
    ASSERT_TRUE(result.projectFilePath);
    handoff->doneStage()->doneButton()->click();
    ASSERT_TRUE(settle([&] { return ws->contentShown(); }));
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
    panels.answers = {*result.projectFilePath};
    window.trigger(MenuCommand::openProject);
    ASSERT_TRUE(settle([&] { return screen() == projectScreen && store.project(); }));
    std::vector<std::string> names;
    for (const VideoItem& c : store.project()->videos) names.push_back(c.fileName);
    EXPECT_EQ(names, (std::vector<std::string>{"A001.MP4", "A003.MP4"}));
    const VideoItem& carried = clip("A001.MP4");
    ASSERT_TRUE(carried.sidecarPath) << "the package carries the sidecar";
    EXPECT_EQ(test::readFile(*carried.sidecarPath), sidecar);
    EXPECT_TRUE(fs::is_regular_file(carried.sourcePath));
    window.trigger(MenuCommand::closeProject);
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
}
