// The hand-off sheet's three stages over a real store: what configure shows and enables, the running
// screen's spinner, progress and cancel labels, and the done report, with pictures of each.
#include "output_ui/views/SelectsHandoffView.h"

#include "kit/views/InlineListView.h"
#include "kit/views/Style.h"
#include "output_ui/OutputPreviewModel.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "output_ui/views/HandoffDoneStageView.h"
#include "output_ui/DoneRowsModel.h"
#include "output_ui/views/DoneRowsList.h"
#include "output_ui/views/HandoffRunningStageView.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/OutputModeToggle.h"
#include "output_ui/views/SegmentedPicker.h"
#include "platform/Settings.h"
#include "kit/views/ElidedLabel.h"
#include "review_ui/views/ShotHelpers.h"
#include "store/StoreFakes.h"
#include "support/Samples.h"
#include "support/TempFiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// Wires the whole sheet to a temporary folder: settings file, project store, view model, and a
// view whose outside actions are recorded instead of carried out. Member order matters: dir comes
// first because the initializer of settings reads it, and view comes last so that it is destroyed
// before the view model, store and scaler it was given.
struct HandoffSheet : ::testing::Test {
    test::TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
    test::StoreRig rig;
    TestProjectStore& store = rig.store;
    TextScaler scaler;
    std::shared_ptr<SelectsHandoffViewModel> vm;
    std::vector<OutputSubMode> modes;
    std::vector<fs::path> opened, revealed;
    int dismissed = 0;
    // What the next folder choice answers; empty stands for a chooser the user cancelled.
    std::optional<fs::path> nextChoice;
    std::unique_ptr<SelectsHandoffView> view;

    HandoffSheet() {
        SelectsHandoffViewModel::Services services;
        // Puts the default destination inside the temporary folder, so the expected paths do not
        // depend on the machine's own Documents folder. The fixture does not create it on disk.
        services.documentsFolder = [this] { return std::optional<fs::path>(dir / "Documents"); };
        vm = std::make_shared<SelectsHandoffViewModel>(settings, services);
    }

    // A shoot: A001 selected whole with one selected subclip, A002 with two selected subclips, A003 unselected.
    void openProject() {
        // The clips are 420 MB, 840 MB and 1.26 GB and 60 s long, so a 5 s subclip counts 35 MB in
        // A001 and 70 MB in A002. A003 has no subclips and no flag, which makes it the clip that
        // must stay out of the list.
        Project p = test::smallProject(0);
        p.name = "Harbour Days";
        p.filePath = (dir / "Harbour" / "Harbour Days.qvdorvik").string();
        for (int i = 1; i <= 3; ++i) {
            VideoItem clip = test::smallClip("c" + std::to_string(i), i == 3 ? 0 : 2);
            clip.fileName = "A00" + std::to_string(i) + "_C0" + std::to_string(10 + i) + ".mov";
            clip.durationSeconds = 60;
            clip.fileSizeBytes = 420'000'000LL * i;
            clip.selectedForExport = i == 1;
            for (std::size_t k = 0; k < clip.subclips.size(); ++k) {
                clip.subclips[k].inSeconds = 10.0 * k;
                clip.subclips[k].outSeconds = 10.0 * k + 5;  // a twelfth of the clip
                // For A001 this leaves k = 1 unselected; for A002 it selects both k = 0 and k = 1.
                clip.subclips[k].selectedForExport = i == 2 || k == 0;
            }
            p.videos.push_back(clip);
        }
        store.setProject(p);
    }
    // Builds and shows the sheet in hand-off mode. Call it once the settings and the project the
    // test needs are in place; until then view is null and configure() must not be used.
    void makeView() {
        SelectsHandoffView::Actions actions;
        actions.setOutputMode = [this](OutputSubMode m) { modes.push_back(m); };
        actions.onDismiss = [this] { ++dismissed; };
        actions.chooseFolder = [this](const std::optional<fs::path>&) { return nextChoice; };
        actions.openFolder = [this](const fs::path& f) { opened.push_back(f); };
        actions.reveal = [this](const fs::path& f) { revealed.push_back(f); };
        view = std::make_unique<SelectsHandoffView>(vm, store, OutputSubMode::handoff, actions, &scaler);
        view->resize(860, 1000);
        view->show();
    }
    HandoffConfigureStageView* configure() const { return view->configureStage(); }
    // Keys of the listed clips in list order, which for openProject() are clip ids such as c1. It
    // reads the row model, so it answers even while the list widget is hidden.
    QStringList clipRows() const {
        QStringList rows;
        for (const OutputPreviewRow& row : configure()->clipRows()->rows()) rows << QString::fromStdString(row.key);
        return rows;
    }
    QStringList clipDescriptions() const {
        QStringList texts;
        for (const OutputPreviewRow& row : configure()->clipRows()->rows()) texts << row.detail;
        return texts;
    }
};

HandoffRowFailure failure(const std::string& id, const std::string& file, const std::string& error, bool cancelled) {
    HandoffRowFailure f;
    f.videoId = id;
    f.videoFileName = file;
    f.error = error;
    f.cancelled = cancelled;
    return f;
}

}  // namespace

// Walks one sheet through its settings in sequence. The mode, name and destination left by one
// step are the start of the next, so moving a block changes what later lines should expect.
TEST_F(HandoffSheet, ConfigureShowsThePackageAndFollowsEverySetting) {
    openProject();
    makeView();
    const fs::path documents = dir / "Documents";
    EXPECT_EQ(view->currentStage(), configure());
    EXPECT_EQ(vm->projectName(), "Harbour Days - Selects");
    EXPECT_EQ(configure()->nameField()->text(), "Harbour Days - Selects");
    EXPECT_EQ(configure()->destinationLabel()->fullText(), QString::fromStdString(documents.string()));
    EXPECT_FALSE(configure()->recentButton()->isVisibleTo(configure())) << "nothing remembered yet";
    EXPECT_EQ(configure()->packageCaption()->text(), "The handoff package will be created at " +
                                                         QString::fromStdString(documents.string()) +
                                                         "/Harbour Days - Selects/.");
    // Four outputs: A001 whole (420 MB) and its first subclip (5 s of 60 s, 35 MB), then two
    // subclips of A002 at 70 MB each. 420 + 35 + 140 = 595 MB. The 840 MB of A002 itself are not
    // counted because the clip is not flagged, just its subclips.
    EXPECT_EQ(configure()->summaryLabel()->text(), QString::fromUtf8("1 clip, 3 subclips → 4 outputs, ~595 MB"));
    EXPECT_EQ(clipRows(), (QStringList{"c1", "c2"}));
    EXPECT_EQ(clipDescriptions(), (QStringList{"clip + 1 subclip", "2 subclips"}));
    EXPECT_TRUE(configure()->generateButton()->isEnabled());
    review_test::render(*view, "handoff-configure");

    // Primary + HD counts the same outputs and size.
    const QString summary = configure()->summaryLabel()->text();
    QTest::mouseClick(configure()->outputPicker()->segment(1), Qt::LeftButton);
    EXPECT_EQ(vm->outputMode(), HandoffOutputMode::primaryAndHd);
    EXPECT_EQ(configure()->summaryLabel()->text(), summary);

    // Baking: only in accurate transcode; fast copy disables the box and keeps its value.
    EXPECT_FALSE(configure()->bakeBox()->isEnabled());
    QTest::mouseClick(configure()->modePicker()->segment(1), Qt::LeftButton);
    ASSERT_TRUE(configure()->bakeBox()->isEnabled());
    EXPECT_TRUE(configure()->colorCaption()->text().startsWith("Color correction is NOT baked"));
    QTest::mouseClick(configure()->bakeBox(), Qt::LeftButton);
    EXPECT_TRUE(vm->bakeColorIntoOutput());
    EXPECT_TRUE(configure()->colorCaption()->text().startsWith("Color correction is baked"));
    QTest::mouseClick(configure()->modePicker()->segment(0), Qt::LeftButton);
    EXPECT_FALSE(configure()->bakeBox()->isEnabled());
    EXPECT_TRUE(configure()->bakeBox()->isChecked());
    EXPECT_TRUE(vm->bakeColorIntoOutput());
    EXPECT_TRUE(configure()->colorCaption()->text().startsWith("Fast copy preserves source bytes"));

    // Typing renames the preview; a name of slashes still starts, as "Selects"; a blank one does not.
    configure()->nameField()->selectAll();
    // Typing over the selection replaces the old name. The view model keeps the text exactly as
    // typed, spaces included, while the package folder takes the trimmed name.
    QTest::keyClicks(configure()->nameField(), "  Boats  ");
    EXPECT_EQ(vm->projectName(), "  Boats  ");
    EXPECT_TRUE(configure()->packageCaption()->text().endsWith("/Boats/."));
    configure()->nameField()->selectAll();
    QTest::keyClicks(configure()->nameField(), "//");
    // A slash cannot be part of a folder name, so nothing of the typed name is left and the
    // fallback is used.
    EXPECT_TRUE(configure()->packageCaption()->text().endsWith("/Selects/."));
    EXPECT_TRUE(configure()->generateButton()->isEnabled());
    configure()->nameField()->selectAll();
    QTest::keyClicks(configure()->nameField(), " ");
    EXPECT_FALSE(configure()->generateButton()->isEnabled());
    QTest::keyClick(configure(), Qt::Key_Return);
    EXPECT_EQ(vm->stage(), SelectsHandoffViewModel::Stage::configure) << "Return does nothing while Generate is off";

    // Choosing a folder: a cancelled chooser changes nothing; a chosen one is not remembered by choosing.
    QTest::mouseClick(configure()->chooseButton(), Qt::LeftButton);
    // nextChoice is still empty here, which is the cancelled chooser.
    EXPECT_EQ(vm->destinationFolder(), documents);
    nextChoice = dir / "Deliveries";
    QTest::mouseClick(configure()->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(vm->destinationFolder(), dir / "Deliveries");
    EXPECT_TRUE(vm->recentDestinations().empty());

    // Without a destination (none remembered, no Documents folder): "(none chosen)", the placeholder preview, and
    // the flagged clips still listed and counted, not "Nothing to hand off"; Generate waits for a folder.
    vm->setDestinationFolder(std::nullopt);
    EXPECT_EQ(configure()->destinationLabel()->fullText(), "(none chosen)");
    EXPECT_EQ(configure()->packageCaption()->text(), "The handoff package will be created at <destination>/<name>/.");
    // The same 595 MB as at the start: the total comes from the selected clips and needs no
    // destination.
    EXPECT_EQ(configure()->summaryLabel()->text(), QString::fromUtf8("1 clip, 3 subclips → 4 outputs, ~595 MB"));
    EXPECT_EQ(clipRows(), (QStringList{"c1", "c2"}));
    EXPECT_TRUE(configure()->clipList()->isVisibleTo(configure()));
    EXPECT_FALSE(configure()->generateButton()->isEnabled());

    QTest::mouseClick(configure()->toggle()->segments()->segment(0), Qt::LeftButton);
    EXPECT_EQ(modes, std::vector{OutputSubMode::export_});
    QTest::keyClick(configure(), Qt::Key_Escape);
    // Counted from the start of the test, so it also shows that Return with Generate off did not
    // close the sheet.
    EXPECT_EQ(dismissed, 1);
}

// The folders are remembered after the fixture has made the view model but before the view exists,
// so the test relies on the view model picking them up later than its own construction. The latest
// remembered folder comes first in the menu and is also the starting destination, ahead of
// Documents.
TEST_F(HandoffSheet, RecentMenuListsRememberedFoldersByName) {
    fs::create_directories(dir / "Deliveries" / "Client A");
    fs::create_directories(dir / "Backup");
    SelectsHandoffViewModel::rememberDestination(settings, dir / "Backup");
    SelectsHandoffViewModel::rememberDestination(settings, dir / "Deliveries" / "Client A");
    openProject();
    makeView();
    ASSERT_TRUE(configure()->recentButton()->isVisibleTo(configure()));
    const QList<QAction*> items = configure()->recentButton()->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Client A");
    EXPECT_EQ(items[1]->text(), "Backup");
    EXPECT_EQ(vm->destinationFolder(), dir / "Deliveries" / "Client A");
    items[1]->trigger();
    EXPECT_EQ(vm->destinationFolder(), dir / "Backup");
    // The menu is fetched again, so the check does not depend on items that a rebuild after the
    // choice may have deleted.
    EXPECT_EQ(configure()->recentButton()->menu()->actions().front()->text(), "Client A") << "choosing does not reorder";
}

// The store is left without a project. The summary falls back to a dash and the list gives way to
// a message, unlike a project with flagged clips but no destination, where the list stays.
TEST_F(HandoffSheet, NoProjectMeansNothingToHandOff) {
    makeView();
    EXPECT_EQ(configure()->summaryLabel()->text(), QString::fromUtf8("—"));
    EXPECT_FALSE(configure()->generateButton()->isEnabled());
    EXPECT_TRUE(clipRows().isEmpty());
    QStringList shown;
    // Labels hidden by the current state are still children of the stage, so one is kept only if
    // it would be visible; otherwise the message could be found while the user never sees it.
    for (const QLabel* label : configure()->findChildren<QLabel*>())
        if (label->isVisibleTo(configure())) shown << label->text();
    EXPECT_TRUE(shown.contains(
        "Nothing to hand off. Mark clips with the S flag in Review (or set up subclips), then come back here."));
    EXPECT_FALSE(configure()->clipList()->isVisibleTo(configure()));
}

// The stage and the reports are set by hand on the view model, so the test starts no hand-off and
// each state stays put for as long as the checks and pictures need.
TEST_F(HandoffSheet, RunningShowsASpinnerUntilTheFirstReportThenProgress) {
    openProject();
    makeView();
    vm->setStage(SelectsHandoffViewModel::Stage::running);
    HandoffRunningStageView* running = view->runningStage();
    ASSERT_EQ(view->currentStage(), running);
    EXPECT_FALSE(running->progressBlock()->isVisibleTo(running));
    EXPECT_EQ(running->cancelButton()->text(), "Cancel");
    review_test::render(*view, "handoff-running-waiting");

    HandoffProgress report;
    // Counts from zero: index 2 is shown as 3 of 5.
    report.index = 2;
    report.total = 5;
    report.currentFilename = "A002_C012.mov";
    report.phase = HandoffProgress::Phase::copyingMedia;
    // The percentage covers the whole run, not the current row. This row is at 183.5 / 840 =
    // 0.218, and with two rows before it the run stands at (2 + 0.218) / 5 = 0.444, shown as 44%.
    // A megabyte here is 1,000,000 bytes.
    report.bytesDone = 183'500'000;
    report.bytesTotal = 840'000'000;
    vm->receiveProgress(report);
    ASSERT_TRUE(running->progressBlock()->isVisibleTo(running));
    EXPECT_EQ(running->positionText(), "3 of 5: A002_C012.mov");
    EXPECT_EQ(running->percentLabel()->text(), "44%");
    EXPECT_EQ(running->phaseLabel()->text(), "Copying media");
    EXPECT_EQ(running->trailingLabel()->text(), "183.5 MB / 840 MB");
    review_test::render(*view, "handoff-running");

    // A longer name is shown whole while the block has room for it.
    report.currentFilename = "A002_C012_harbour_entrance_take_2.mov";
    vm->receiveProgress(report);
    QTest::qWait(60);  // reports closer together than 50 ms reach the frame as the latest, once they are over
    review_test::render(*view, "handoff-running-long-name");
    const auto* position = running->progressBlock()->findChild<ElidedLabel*>();
    ASSERT_TRUE(position);
    EXPECT_EQ(position->text().toStdString(), "3 of 5: A002_C012_harbour_entrance_take_2.mov");

    // A step without a byte count hides the byte text and follows the row progress.
    report.phase = HandoffProgress::Phase::generatingFilmstrip;
    // Zero means there is no byte count, and then bytesDone, still set from before, is ignored.
    // The share of the row comes from rowProgress: (2 + 0.5) / 5 = 50%.
    report.bytesTotal = 0;
    report.rowProgress = 0.5;
    vm->receiveProgress(report);
    QTest::qWait(60);
    EXPECT_EQ(running->percentLabel()->text(), "50%");
    EXPECT_FALSE(running->trailingLabel()->isVisibleTo(running));

    // Going back only leaves the screen.
    emit running->dismissRequested();
    EXPECT_EQ(dismissed, 1);
    // Leaving the screen does not put the run back to configure.
    EXPECT_EQ(vm->stage(), SelectsHandoffViewModel::Stage::running);
}

// A run of many short files reports far more often than the eye can follow: the frame shows the first report at
// once and then the latest one every 50 ms, not each one.
TEST_F(HandoffSheet, RunningRedrawsAtMostEvery50msWithTheLatestReport) {
    openProject();
    makeView();
    vm->setStage(SelectsHandoffViewModel::Stage::running);
    HandoffRunningStageView* running = view->runningStage();
    // Attached before the first report so that the first redraw is counted too. The signal comes
    // when the bar's value changes, so it stands for redraws that move the bar; positionText()
    // covers the text.
    QSignalSpy drawn(running->overallBar(), &QProgressBar::valueChanged);
    HandoffProgress report;
    report.total = 500;
    report.phase = HandoffProgress::Phase::copyingMedia;
    // The loop never returns to the event loop, so no timer can fire in between and the reports
    // after the first are held back. index counts from zero and the file name from one: i = 1
    // gives index 0 and C1001, i = 500 gives index 499 and C1500.
    for (int i = 1; i <= 500; ++i) {
        report.index = i - 1;
        report.currentFilename = "C" + std::to_string(1000 + i) + ".mp4";
        vm->receiveProgress(report);
    }
    EXPECT_EQ(drawn.count(), 1) << "the first report shows at once, the rest wait";
    EXPECT_EQ(running->positionText(), "1 of 500: C1001.mp4");
    // qWaitFor runs the event loop, which lets the held-back report through. The 1000 ms are a
    // ceiling well above the 50 ms interval, not the time expected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return running->positionText() == "500 of 500: C1500.mp4"; }, 1000));
    // The first and the last report; the 498 between them never moved the bar.
    EXPECT_EQ(drawn.count(), 2);
}

// Feeds the done stage hand-made results, one after another. The test creates no package folder on
// disk, so whether the package counts as reachable comes from packageFolderUnreachable in the
// result and not from a look at the drive.
TEST_F(HandoffSheet, DoneReportsRowsBadgesAndThePackage) {
    openProject();
    makeView();
    const fs::path package = dir / "Deliveries" / "Harbour Days - Selects";
    HandoffResult result;
    result.packageFolder = package.string();
    result.projectFilePath = (package / "Harbour Days - Selects.qvdorvik").string();
    // All three rows carry the id c1, also the one named after A002, so the id column below
    // expects c1 three times. The text of a row is the last part of its destination path.
    for (const char* name : {"A001_C011.mov", "A001_C011 - Subclip 1.mov", "A002_C012 - Boat leaves.mov"}) {
        HandoffRowOutcome ok;
        ok.videoId = "c1";
        ok.destinationPath = (package / "media" / name).string();
        result.succeeded.push_back(ok);
    }
    result.succeeded[1].notes = {"1 of the 75 pictures of A001_C011.mov in this range was left out: it cannot be decoded."};
    // Two failures of the same clip stay two rows. The cancelled one sits in the failed list as
    // well, so the headline counts 2 issues while the badges split them: 2 entries less 1
    // cancelled gives one failed and one cancelled.
    result.failed = {failure("c2", "A002_C012.mov", "The source file could not be read: Input/output error.", false),
                     failure("c2", "A002_C012.mov", "Cancelled", true)};
    result.cancelledCount = 1;
    vm->setResult(result);
    vm->setStage(SelectsHandoffViewModel::Stage::done);
    HandoffDoneStageView* done = view->doneStage();
    ASSERT_EQ(view->currentStage(), done);
    EXPECT_EQ(done->headline(), "Handoff finished with 2 issues");
    QStringList badges;
    for (const QLabel* label : done->contentColumn()->findChildren<QLabel*>())
        if (label->text().contains(": ")) badges << label->text();
    EXPECT_TRUE(badges.contains("Succeeded: 3"));
    EXPECT_TRUE(badges.contains("Failed: 1"));
    EXPECT_TRUE(badges.contains("Cancelled: 1"));
    // The rows by their clip's id, in the result's order, each failed one with its error and cancelled mark.
    const auto column = [](const DoneRowsList* list, int role) {
        // Reads one role of every row as text through the model, so rows scrolled out of sight are
        // included and a boolean role reads as false or true.
        QStringList values;
        for (int row = 0; row < list->rows()->rowCount(); ++row)
            values << list->rows()->data(list->rows()->index(row), role).toString();
        return values;
    };
    EXPECT_EQ(column(done->succeededList(), DoneRowsModel::rowIdRole), (QStringList{"c1", "c1", "c1"}));
    EXPECT_EQ(column(done->succeededList(), Qt::DisplayRole),
              (QStringList{"A001_C011.mov", "A001_C011 - Subclip 1.mov", "A002_C012 - Boat leaves.mov"}));
    EXPECT_EQ(column(done->succeededList(), DoneRowsModel::noteRole),
              (QStringList{"", "1 of the 75 pictures of A001_C011.mov in this range was left out: it cannot be decoded.",
                           ""}));
    EXPECT_EQ(column(done->failedList(), DoneRowsModel::rowIdRole), (QStringList{"c2", "c2"}));
    EXPECT_EQ(column(done->failedList(), DoneRowsModel::errorRole),
              (QStringList{"The source file could not be read: Input/output error.", "Cancelled"}));
    EXPECT_EQ(column(done->failedList(), DoneRowsModel::cancelledRole), (QStringList{"false", "true"}));
    EXPECT_EQ(done->succeededList()->focusPolicy(), Qt::NoFocus) << "hand-off rows have no Reveal";
    // Every stage's header, the done stage's new one too, names the project.
    QStringList crumbs;
    const std::vector<QWidget*> stages{configure(), view->runningStage(), done};
    for (const QWidget* stage : stages) {
        const auto found = stage->findChildren<QPushButton*>("projectCrumb");
        // A missing or hidden crumb gives an empty string, so the comparison below shows which
        // stage lost its project name instead of stopping at the first.
        crumbs << (found.isEmpty() || found.back()->isHidden() ? QString() : found.back()->text());
    }
    EXPECT_EQ(crumbs, (QStringList{"Harbour Days", "Harbour Days", "Harbour Days"}));
    review_test::render(*view, "handoff-done");

    ASSERT_TRUE(done->revealProjectButton());
    QTest::mouseClick(done->revealProjectButton(), Qt::LeftButton);
    QTest::mouseClick(done->revealFolderButton(), Qt::LeftButton);
    // The project button reveals the file itself, the folder button opens the folder. Comparing
    // whole lists shows that one click causes one call.
    EXPECT_EQ(revealed, std::vector<fs::path>{package / "Harbour Days - Selects.qvdorvik"});
    EXPECT_EQ(opened, std::vector<fs::path>{package});

    // Without a project file the package row goes, Reveal Folder stays; a general error heads the report.
    result.projectFilePath.reset();
    result.generalError = "Could not write the project file: No space left on device.";
    vm->setResult(result);
    // done is still the same pointer, so the stage has to refresh in place when a new result
    // arrives. The general error outranks the count: the two failed rows are still in the result.
    EXPECT_EQ(done->headline(), "Handoff failed");
    // A project button that is not offered is null, while the folder button is kept and hidden,
    // which is why the two are tested differently.
    EXPECT_EQ(done->revealProjectButton(), nullptr);
    EXPECT_TRUE(done->revealFolderButton()->isVisibleTo(done));
    EXPECT_NE(done->contentColumn()->findChild<QWidget*>("generalError"), nullptr);
    review_test::render(*view, "handoff-done-failed");

    // A package whose drive went away: the headline says so and nothing offers to reveal the gone path.
    result.generalError.reset();
    // The project file is back, so the missing project button can have no other cause than the
    // unreachable package.
    result.projectFilePath = (package / "Harbour Days - Selects.qvdorvik").string();
    result.packageFolderUnreachable = true;
    vm->setResult(result);
    EXPECT_EQ(done->headline(), "Handoff finished, but the package is no longer reachable");
    EXPECT_EQ(done->revealProjectButton(), nullptr);
    EXPECT_FALSE(done->revealFolderButton()->isVisibleTo(done));
    EXPECT_NE(done->contentColumn()->findChild<QWidget*>("unreachablePackage"), nullptr);
    EXPECT_NE(done->contentColumn()->findChild<QWidget*>("packageRow"), nullptr);
    result.packageFolderUnreachable = false;

    // Hand Off Again keeps the settings; Return is Done.
    vm->setNamingPreset(NamingPreset::custom);
    QTest::mouseClick(done->againButton(), Qt::LeftButton);
    EXPECT_EQ(view->currentStage(), configure());
    EXPECT_EQ(vm->namingPreset(), NamingPreset::custom);
    EXPECT_FALSE(vm->result());
    vm->setStage(SelectsHandoffViewModel::Stage::done);
    QTest::keyClick(done, Qt::Key_Return);
    // The result was dropped by Hand Off Again, so Return dismisses even a done stage without a
    // report.
    EXPECT_EQ(dismissed, 1);
}
