// The export sheet over a real store and engine: configure, run on generated clips, cancel, done.
#include "output_ui/views/ExportView.h"

#include "color/engine/ColorRenderService.h"
#include "kit/views/ElidedLabel.h"
#include "kit/views/InlineListView.h"
#include "kit/views/Style.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/OutputPreviewModel.h"
#include "output_ui/views/ExportDoneStageView.h"
#include "output_ui/views/ExportRunningStageView.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/OutputModeToggle.h"
#include "output_ui/views/SegmentedPicker.h"
#include "platform/Background.h"
#include "platform/WorkerPool.h"
#include "review_ui/views/ShotHelpers.h"
#include "store/StoreFakes.h"
#include "support/MediaFixtures.h"
#include "support/Samples.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// Members are built in this order and destroyed in reverse. The store refers into the rig, the
// colour service uses the pool and the view model uses the colour service, so each must follow
// what it uses. The view comes after the scaler, the store and the view model it is given, and so
// goes before them.
struct SheetFixture : ::testing::Test {
    test::TempDir dir;
    test::StoreRig rig;
    TestProjectStore& store = rig.store;
    TextScaler scaler;
    WorkerPool pool{2};
    // The lookup passed here finds no path for any string.
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
    std::shared_ptr<ExportViewModel> vm = std::make_shared<ExportViewModel>(ExportEngine::standardServices(colors));
    // Records the modes the toggle asks for. Nothing switches the sheet, so a test sees the
    // request alone.
    std::vector<OutputSubMode> modes;
    int dismissed = 0;
    std::unique_ptr<ExportView> view;
    fs::path projectFile;

    // Clips: c1 selected whole, c2 with a selected subclip from 0.4 s to 1.2 s, c3 unselected.
    void openProject(bool withMedia) {
        // Starts from a sample project with no clips, so that the loop below decides the order:
        // c1, c2, c3. The preview rows follow that order.
        Project p = test::smallProject(0);
        projectFile = dir / "Harbour" / "harbour.qvdorvik";
        p.filePath = projectFile.string();
        p.name = "Harbour";
        for (const std::string id : {"c1", "c2", "c3"}) {
            // The count asks for one subclip on c2 and none on the others, so the subclip loop
            // below has work on c2 alone. The subclip comes from the sample already selected; only
            // its range is set here.
            VideoItem clip = test::smallClip(id, id == "c2" ? 1 : 0);
            // The id without its first letter ends the name: c1 gives A001.mp4.
            clip.fileName = "A00" + id.substr(1) + ".mp4";
            clip.durationSeconds = 2;
            // Tests that only plan skip the media, because rows are listed without reading a file.
            // A test that runs an export needs the real two-second clip.
            if (withMedia) clip.sourcePath = test::makeRateClip(dir, clip.fileName, "25", 2.0, 25).string();
            clip.selectedForExport = id == "c1";
            for (Subclip& s : clip.subclips) {
                // The range is 0.8 s long and lies within the two seconds of the clip.
                s.inSeconds = 0.4;
                s.outSeconds = 1.2;
            }
            p.videos.push_back(clip);
        }
        store.setProject(p);
        // The tests expect the planned output folder beside this file, in Harbour/selects under
        // the temporary folder.
        store.setFilePath(projectFile);
        // The approved root is the whole temporary folder, so the planned folder and the ones that
        // tests choose elsewhere in it both lie beneath it.
        rig.roots->approved.emplace_back(dir.path(), projectFile.string());
    }
    // The folder chooser's answer; by default the user cancels it.
    std::vector<std::optional<fs::path>> chooserStarts;
    // Read at each press of the choose button, so a test can change the answer between two
    // presses.
    std::optional<fs::path> chooserAnswer;
    // Works with or without an open project. The callbacks write into the fixture, and the view is
    // shown at once because a hidden sheet does not follow edits to the project.
    void makeView() {
        ExportView::Actions actions;
        actions.setOutputMode = [this](OutputSubMode m) { modes.push_back(m); };
        actions.onDismiss = [this] { ++dismissed; };
        actions.chooseFolder = [this](const std::optional<fs::path>& start) {
            chooserStarts.push_back(start);
            return chooserAnswer;
        };
        view = std::make_unique<ExportView>(vm, store, OutputSubMode::export_, actions, &scaler);
        view->resize(820, 900);
        view->show();
    }
    // Edits a copy of the project and puts it back through setProject, which is how the open sheet
    // hears of the change. The clip's whole adjustment is replaced, so nothing of an earlier grade
    // stays. A project must be open.
    void gradeClip(const std::string& id, double exposure) {
        Project p = *store.project();
        p.videos.editById(id, [exposure](VideoItem& c) {
            ColorAdjustment grade;
            grade.enabled = true;
            grade.exposure = exposure;
            c.colorAdjustment = grade;
        });
        store.setProject(p);
    }
    // Reads the keys from the model in row order. A whole clip's key is "whole:" and the clip id;
    // a subclip's is "sub:", the clip id and the subclip id, as in sub:c2:c2-s0.
    QStringList previewIds() const {
        QStringList ids;
        for (const OutputPreviewRow& row : view->configureStage()->previewRows()->rows())
            ids << QString::fromStdString(row.key);
        return ids;
    }
    // Presses Start and returns with the done stage showing. It must return void for the fatal
    // checks to compile, and those checks end this helper alone, not the test that called it.
    void runToEnd() {
        // The spy is connected before the click so that no end of the run can slip past it.
        QSignalSpy finished(vm.get(), &ExportViewModel::runFinished);
        QTest::mouseClick(view->configureStage()->startButton(), Qt::LeftButton);
        // No events are processed between the click and this check, so the click itself must bring
        // up the running stage.
        ASSERT_EQ(view->currentStage(), view->runningStage());
        // The wait runs the event loop, which lets the run proceed and lets handlers connected by
        // a test press buttons meanwhile.
        ASSERT_TRUE(finished.wait(120000));
        ASSERT_EQ(view->currentStage(), view->doneStage());
    }
};

}  // namespace

TEST_F(SheetFixture, ConfigureShowsThePlanAndFollowsEverySetting) {
    // No media is needed, since this test never starts a run.
    openProject(false);
    makeView();
    auto* configure = view->configureStage();
    review_test::render(*view, "export-configure");
    EXPECT_EQ(view->currentStage(), configure);
    EXPECT_EQ(vm->outputFolder(), projectFile.parent_path() / "selects");
    EXPECT_EQ(previewIds(), (QStringList{"whole:c1", "sub:c2:c2-s0"}));
    EXPECT_EQ(configure->summaryLabel()->text(), "2 rows");
    EXPECT_TRUE(configure->startButton()->isEnabled());
    // isVisibleTo asks whether the label would show if its stage did, so the answer does not
    // depend on the state of the window.
    EXPECT_FALSE(configure->colorWarningLabel()->isVisibleTo(configure));

    // Leaving out whole clips: 1 of 2 rows; both kinds out: nothing to export, start disabled.
    QTest::mouseClick(configure->wholeClipsBox(), Qt::LeftButton);
    EXPECT_EQ(configure->summaryLabel()->text(), "1 of 2 rows");
    // This one goes through the view model instead of a checkbox, so the summary and the start
    // button have to follow the model and not just the clicks.
    vm->setIncludeSubclipSelects(false);
    EXPECT_EQ(configure->summaryLabel()->text(), "0 of 2 rows");
    EXPECT_FALSE(configure->startButton()->isEnabled());
    // Puts both rows back before the naming and grading steps.
    vm->setIncludeWholeVideoSelects(true);
    vm->setIncludeSubclipSelects(true);

    // The naming preset renames the preview at once; a grade on the subclip's clip shows the warning.
    QTest::mouseClick(configure->naming()->presets()->segment(1), Qt::LeftButton);
    // The second preset takes its base name from the project, here Harbour.
    EXPECT_EQ(vm->naming().baseName, std::optional<std::string>("Harbour"));
    gradeClip("c2", 1);
    EXPECT_TRUE(configure->colorWarningLabel()->isVisibleTo(configure));
    QTest::mouseClick(configure->modePicker()->segment(1), Qt::LeftButton);
    EXPECT_EQ(vm->mode(), ExportBatch::Mode::accurateTranscode);
    // The processed caption says that the grade is baked in; no warning says it again.
    EXPECT_FALSE(configure->colorWarningLabel()->isVisibleTo(configure));
    QTest::mouseClick(configure->naming()->presets()->segment(2), Qt::LeftButton);
    // Laying out the newly opened panel can post further events, so several rounds run before the
    // picture is taken.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    review_test::render(*view, "export-configure-custom");

    QTest::mouseClick(configure->toggle()->segments()->segment(1), Qt::LeftButton);
    // The press only reports the wanted mode; the owner's callback would do the switching.
    EXPECT_EQ(modes, std::vector{OutputSubMode::handoff});
    QTest::keyClick(configure, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
}

// The preview hears of the rows an edit changes, not of the whole plan; while the sheet is hidden it hears
// nothing, and catches up when it shows.
TEST_F(SheetFixture, AnEditToOneClipTouchesOneRowOfThePreview) {
    openProject(false);
    makeView();
    OutputPreviewModel* rows = view->configureStage()->previewRows();
    int touched = 0;
    // Qt's row ranges include both ends, so first 2 and last 2 make 2 - 2 + 1 = 1 row.
    auto count = [&](const QModelIndex&, int first, int last) { touched += last - first + 1; };
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { touched += to.row() - from.row() + 1; });
    // A reset counts as far more rows than the project has, so a model that rebuilds itself cannot
    // pass for one that changes a single row.
    QObject::connect(rows, &QAbstractItemModel::modelReset, [&] { touched += 1000; });
    // Returns the rows touched by this edit alone. The count is read straight after setProject
    // with no event loop in between, so the preview has to update within that call.
    auto edit = [&](const std::string& id, const std::function<void(VideoItem&)>& change) {
        touched = 0;
        Project p = *store.project();
        p.videos.editById(id, change);
        store.setProject(p);
        return touched;
    };

    // c3 enters behind the two existing rows, as a single insertion.
    EXPECT_EQ(edit("c3", [](VideoItem& c) { c.selectedForExport = true; }), 1) << "one row in";
    EXPECT_EQ(previewIds(), (QStringList{"whole:c1", "sub:c2:c2-s0", "whole:c3"}));
    EXPECT_EQ(edit("c1", [](VideoItem& c) { c.rating = 4; }), 0) << "nothing the preview shows";
    // The clip has one row, the subclip's at index 1, and the file name is its detail text. The
    // row changes in place, so its key stays the same.
    EXPECT_EQ(edit("c2", [](VideoItem& c) { c.fileName = "A002-b.mp4"; }), 1) << "one row renamed";
    EXPECT_EQ(rows->rowAt(1).detail, "A002-b.mp4");
    // Having a date at all marks the clip as exported, whatever its value. With new-only on, its
    // row leaves the preview.
    EXPECT_EQ(edit("c1", [](VideoItem& c) { c.exportedAt = Date{}; }), 1) << "new only: one row out";
    EXPECT_EQ(previewIds(), (QStringList{"sub:c2:c2-s0", "whole:c3"}));

    view->hide();
    EXPECT_EQ(edit("c1", [](VideoItem& c) { c.exportedAt.reset(); }), 0) << "hidden";
    // Either this or the date cleared above would bring c1 back, yet the hidden preview keeps its
    // two rows.
    vm->setExportNewOnly(false);
    EXPECT_EQ(previewIds(), (QStringList{"sub:c2:c2-s0", "whole:c3"}));
    touched = 0;
    view->show();
    // Catching up also works by difference: the row of c1 is inserted and the other two are left
    // alone. A rebuild would count 1000.
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(previewIds(), (QStringList{"whole:c1", "sub:c2:c2-s0", "whole:c3"}));
}

// The preview shows all its rows and leaves the scrolling to the page: it takes the height of its rows and
// leaves a wheel turn over it to the page (Qt hands an ignored turn from the screen on to the parents).
TEST_F(SheetFixture, ThePreviewLeavesTheWheelToThePage) {
    openProject(false);
    makeView();
    // Much lower than the fixture's 900, yet the list must keep the full height of its rows and
    // not shrink to fit.
    view->resize(820, 420);
    QApplication::processEvents();
    InlineListView* list = view->configureStage()->previewList();
    // The project gives two rows, c1 whole and the subclip of c2, so the height is exactly twice
    // one row's.
    EXPECT_EQ(list->height(), 2 * list->sizeHintForRow(0));
    const QPointF at(10, 5);
    // An angle of -120 is one notch of a common mouse wheel, turned towards the user.
    QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    // A Qt event starts out accepted, so a false here shows that the turn was ignored on its way.
    EXPECT_FALSE(wheel.isAccepted());
}

TEST_F(SheetFixture, EveryStageNamesTheProjectAndTheApplicationCrumbClosesIt) {
    openProject(true);
    makeView();
    view->show();
    // Each stage's header (the done stage's newest one) shows the project's crumb.
    auto projectCrumbs = [&] {
        // A stage with no crumb, or with a hidden one, gives an empty name and so fails the
        // comparison by its position in the list.
        QStringList names;
        const std::vector<QWidget*> stages{view->configureStage(), view->runningStage(), view->doneStage()};
        for (const QWidget* stage : stages) {
            const auto crumbs = stage->findChildren<QPushButton*>("projectCrumb");
            names << (crumbs.isEmpty() || crumbs.back()->isHidden() ? QString() : crumbs.back()->text());
        }
        return names;
    };
    // The stages not yet shown must already carry the name, before any run.
    EXPECT_EQ(projectCrumbs(), (QStringList{"Harbour", "Harbour", "Harbour"}));
    runToEnd();
    EXPECT_EQ(projectCrumbs(), (QStringList{"Harbour", "Harbour", "Harbour"}));

    QPushButton* home = nullptr;
    // Keeps the last match, the newest header's crumb, as the lambda above does.
    for (QPushButton* crumb : view->doneStage()->findChildren<QPushButton*>("homeCrumb")) home = crumb;
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(dismissed, 1) << "the sheet goes first";
    // Dismissal has happened by the time the click returns, but closing the project may take turns
    // of the event loop, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.project() == nullptr; }, 5000)) << "then the project closes";
}

TEST_F(SheetFixture, NoProjectMeansNoSelectsAndNoStart) {
    makeView();
    // Having no selects at all reads differently from having them all left out, which gives "0 of
    // 2 rows".
    EXPECT_EQ(view->configureStage()->summaryLabel()->text(), "No selects");
    EXPECT_FALSE(view->configureStage()->startButton()->isEnabled());
    EXPECT_TRUE(previewIds().isEmpty());
}

TEST_F(SheetFixture, RunsFromTheSheetThenAgainProcessedWithAGrade) {
    openProject(true);
    makeView();
    view->show();
    runToEnd();
    const fs::path out = projectFile.parent_path() / "selects";
    // Copied, because the second run below puts its own result in the view model.
    const ExportBatchResult first = *vm->result();
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(first.failed.empty()) << first.failed.front().error;
    EXPECT_EQ(view->doneStage()->headline(), "Export complete");
    EXPECT_TRUE(fs::exists(out / "A001.mp4"));
    ASSERT_TRUE(first.manifestSidecarPath);
    QFile manifest(QString::fromStdString(*first.manifestSidecarPath));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // One manifest row for each exported item: c1 whole and the subclip of c2.
    EXPECT_EQ(QJsonDocument::fromJson(manifest.readAll()).object()["rows"].toArray().size(), 2);
    review_test::render(*view, "export-done-run");
    EXPECT_EQ(store.project()->exportBatches.size(), 1u);

    // Export Again, processed, with the subclip's clip graded and the exported items included again.
    QTest::mouseClick(view->doneStage()->againButton(), Qt::LeftButton);
    ASSERT_EQ(view->currentStage(), view->configureStage());
    gradeClip("c2", 2);
    // The first run marked its items as exported, so with new-only left on they would drop out of
    // the second plan.
    vm->setExportNewOnly(false);
    vm->setMode(ExportBatch::Mode::accurateTranscode);
    EXPECT_EQ(previewIds().size(), 2);
    runToEnd();
    const ExportBatchResult second = *vm->result();
    ASSERT_TRUE(second.failed.empty()) << second.failed.front().error;
    EXPECT_EQ(second.succeeded.size(), 2u);
    for (const ExportRowOutcome& row : second.succeeded) EXPECT_EQ(fs::path(row.destinationPath).extension(), ".mp4");
    // The second run adds its batch to the project beside the first.
    EXPECT_EQ(store.project()->exportBatches.size(), 2u);
}

TEST_F(SheetFixture, AFolderFromTheChooserIsWhereTheRunWrites) {
    openProject(true);
    makeView();
    view->show();
    auto* configure = view->configureStage();
    const fs::path planned = projectFile.parent_path() / "selects";

    // Cancelling the chooser changes nothing; it opened on the current folder.
    QTest::mouseClick(configure->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(vm->outputFolder(), planned);
    // Not created by the test, so the folder has to come into being before the run's files can
    // land in it.
    const fs::path delivery = dir / "Delivery Day 2";
    chooserAnswer = delivery;
    QTest::mouseClick(configure->chooseButton(), Qt::LeftButton);
    // The second opening starts at the planned folder too, because the cancelled first one left it
    // in place.
    EXPECT_EQ(chooserStarts, (std::vector<std::optional<fs::path>>{planned, planned}));
    EXPECT_EQ(vm->outputFolder(), delivery);
    bool shown = false;
    // Compares the full text, since a long path may be drawn shortened.
    for (const ElidedLabel* label : configure->findChildren<ElidedLabel*>())
        shown = shown || label->fullText() == QString::fromStdString(delivery.string());
    EXPECT_TRUE(shown) << "the path field shows the chosen folder";

    runToEnd();
    const ExportBatchResult result = *vm->result();
    ASSERT_TRUE(result.failed.empty()) << result.failed.front().error;
    EXPECT_TRUE(fs::exists(delivery / "A001.mp4"));
    // The folder planned at first must not be left behind, not even empty.
    EXPECT_FALSE(fs::exists(planned));
    ASSERT_EQ(store.project()->exportBatches.size(), 1u);
    EXPECT_EQ(store.project()->exportBatches.front().outputFolder, delivery.string());
}

// A folder chosen, then swapped for a link to someone else's folder before Start: the done screen lists every row as
// failed and offers to reveal nothing, neither the folder nor a row; a run into a folder in place offers both.
TEST_F(SheetFixture, TheDoneScreenRevealsNothingOfAChosenFolderGoneBeforeStart) {
    openProject(true);
    makeView();
    const fs::path delivery = dir / "Delivery";
    // The folder exists before it is chosen, so there is a real one to swap later.
    fs::create_directories(delivery);
    chooserAnswer = delivery;
    QTest::mouseClick(view->configureStage()->chooseButton(), Qt::LeftButton);
    runToEnd();
    ASSERT_TRUE(vm->result()->failed.empty()) << vm->result()->failed.front().error;
    EXPECT_TRUE(view->doneStage()->revealFolderButton()->isVisibleTo(view->doneStage()));

    QTest::mouseClick(view->doneStage()->againButton(), Qt::LeftButton);
    // Both items were exported by the run above; without this there would be no rows and Start
    // would stay disabled.
    vm->setExportNewOnly(false);
    QTest::mouseClick(view->configureStage()->chooseButton(), Qt::LeftButton);
    // Background work begun by the choice has to end before the swap, or the swap could come first
    // and the test would be about another order of events.
    background::settle();  // chosen and held
    const fs::path theirs = dir / "theirs";
    fs::create_directories(theirs);
    fs::rename(delivery, dir / "Delivery, moved aside");
    // The old path still leads to an existing folder through the link, so a check that merely asks
    // whether the path exists would pass.
    fs::create_directory_symlink(theirs, delivery);
    runToEnd();
    const ExportBatchResult& result = *vm->result();
    EXPECT_TRUE(result.succeeded.empty());
    EXPECT_FALSE(result.failed.empty());
    // Nothing may be written through the link.
    EXPECT_TRUE(fs::is_empty(theirs));
    EXPECT_FALSE(view->doneStage()->revealFolderButton()->isVisibleTo(view->doneStage()));
}

TEST_F(SheetFixture, CancelAndForceCancelFromTheRunningScreen) {
    openProject(true);
    makeView();
    view->show();
    QStringList labels;
    QPushButton* cancel = view->runningStage()->cancelButton();
    // At the first report the run has its token: press twice, as an impatient user would.
    QObject::connect(vm.get(), &ExportViewModel::progressChanged, view.get(), [&] {
        // The first label is stored before the first press, so this also turns away a report that
        // arrives while a press is being handled.
        if (!labels.isEmpty()) return;
        labels << cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
        labels << cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
        labels << cancel->text();
        // The third press must change nothing: the second already asked for the hard stop, so the
        // last two labels are equal.
        QTest::mouseClick(cancel, Qt::LeftButton);
        labels << cancel->text();
    });
    runToEnd();
    EXPECT_EQ(labels, (QStringList{"Cancel", "Force Cancel", "Cancelling…", "Cancelling…"}));
    EXPECT_TRUE(vm->result()->cancelled);
    EXPECT_EQ(view->doneStage()->headline(), "Export cancelled");
    // A cancelled run is still recorded in the project, marked as cancelled.
    ASSERT_EQ(store.project()->exportBatches.size(), 1u);
    EXPECT_TRUE(store.project()->exportBatches.front().cancelled);
}

// Force Cancel during the re-encode of a long clip stops it where it is: the row ends cancelled and neither its
// file nor a temporary one is left.
TEST_F(SheetFixture, ForceCancelStopsTheReencodeInFlight) {
    openProject(true);
    Project p = *store.project();
    p.videos.editById("c1", [&](VideoItem& c) {
        // Thirty seconds of video in place of two, so that the presses fall well within the
        // encode. The duration in the project is changed to match.
        c.sourcePath = test::makeRateClip(dir, "LONG.mp4", "30", 30.0, 30, false, "640x360").string();
        c.durationSeconds = 30;
    });
    store.setProject(p);
    makeView();
    vm->setMode(ExportBatch::Mode::accurateTranscode);
    view->show();
    QPushButton* cancel = view->runningStage()->cancelButton();
    double reached = 0;
    bool pressed = false;
    QObject::connect(vm.get(), &ExportViewModel::progressChanged, view.get(), [&] {
        // Reports of the done phase are left out, so that the closing one cannot raise the highest
        // progress seen.
        if (!vm->progress() || vm->progress()->phase == ExportProgress::Phase::done) return;
        reached = std::max(reached, vm->progress()->rowProgress);
        // Progress above zero means that the encode is under way, which is the moment to press.
        if (pressed || vm->progress()->rowProgress <= 0) return;
        // Set before the presses, so a report that arrives during them does not press again.
        pressed = true;
        // The first press asks for a graceful stop, which would let the current file finish; the
        // second asks for the hard one.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    runToEnd();
    ASSERT_TRUE(pressed);
    const ExportBatchResult& result = *vm->result();
    EXPECT_TRUE(result.succeeded.empty());
    ASSERT_EQ(result.failed.size(), 2u) << "the long clip's row, then the subclip's that never began";
    for (const ExportRowFailure& row : result.failed) {
        EXPECT_EQ(row.error, "Cancelled");
        EXPECT_TRUE(row.cancelled);
        EXPECT_FALSE(fs::exists(row.destinationPath));
    }
    // Progress is tracked after the presses too, so an encode that ran on would push the value
    // towards 1 and fail here.
    EXPECT_LT(reached, 0.9) << "the encode ran on after Force Cancel";
    EXPECT_EQ(view->doneStage()->headline(), "Export cancelled");
    EXPECT_TRUE(test::namesStartingWith(*vm->outputFolder(), ".tmp.").empty());
}
