/*
 * Drives the import sheet through its stages and checks what it shows, from choosing sources to
 * the done screen. Each test builds a rig that holds a view model and a visible sheet over it; the
 * test changes the model or clicks and presses keys in the sheet, then reads back widgets found by
 * object name in the current stage view. Control runs both ways: a stage change in the model swaps
 * the view, while crumbs and keys end in signals the rig counts or in model changes. Since a swap
 * replaces the view, widgets are looked up afresh after it. Some tests import generated clips,
 * others set a stage or progress value directly.
 */
#include "import_ui/views/ImportView.h"

#include "kit/views/Style.h"
#include "import_ui/ImportRig.h"
#include "import_ui/ImportStageTexts.h"
#include "import_ui/views/ImportStageFrame.h"
#include "import_ui/views/ImportingStageView.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <set>

namespace dorvik {
namespace {

using namespace test;
using Stage = ImportViewModel::Stage;

// Kept for a look at how the sheet draws.
void shot(QWidget& widget, const char* name) {
    // Runs the pending layouts at once, as no event loop has run since the last change; without
    // this the picture could show widgets at their old sizes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString dir = QStringLiteral("/tmp/shots-importsheet");
    std::filesystem::create_directories(dir.toStdString());
    widget.grab().toImage().save(dir + "/" + name + ".png");
}

// The base rig supplies the model and the sheet is built over it. Members are destroyed in reverse
// order, so the sheet goes before the scaler whose address it was given, and both go before the
// base.
struct SheetRig : ImportRig {
    TextScaler scaler{1.0};
    std::unique_ptr<ImportView> sheet = std::make_unique<ImportView>(vm, &scaler);
    int dismissed = 0;

    SheetRig() {
        view_style::applyApplicationStyle(*qApp);
        sheet->resize(900, 600);
        sheet->setProjectName(QStringLiteral("P1"));
        QObject::connect(sheet.get(), &ImportView::dismissRequested, [this] { ++dismissed; });
        sheet->show();
        // Focus and key presses in the tests below need the sheet's window to be the active one.
        QApplication::setActiveWindow(sheet.get());
    }

    QWidget* view() const { return sheet->currentStageView(); }
    QString stage() const { return view()->objectName(); }
    // Finds a descendant of the current stage view by object name and type. The result is null
    // when either does not match, which tests use to prove that a part is absent; it dangles once
    // the stage view is replaced.
    template <class W = QWidget>
    W* part(const char* name) const {
        return view()->findChild<W*>(QString::fromLatin1(name));
    }
    // Visibility is judged relative to the stage view, so a part counts as shown unless it or a
    // parent below the view is hidden. A missing part counts as not shown.
    bool shows(const char* name) const {
        auto* w = part(name);
        return w && w->isVisibleTo(view());
    }
    // Collects labels only, so the crumbs, which are buttons, do not appear. The order is that of
    // the child tree, and the tests compare the whole list, so adding or moving a label changes
    // their expectation.
    QStringList texts() const {
        QStringList all;
        for (auto* label : view()->findChildren<QLabel*>())
            if (label->isVisibleTo(view()) && !label->text().isEmpty()) all << label->text();
        return all;
    }
    // The stage views shown right now (replaced ones are gone once deferred deletes ran).
    int shownStageViews() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        // Direct children only, so widgets nested inside a stage view are not counted. Each
        // visible one adds 1.
        for (auto* w : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) n += w->isVisible();
        return n;
    }
    void clickProjectCrumb() { QTest::mouseClick(part<QPushButton>("projectCrumb"), Qt::LeftButton); }
};

// Sources comes last in the table because the sheet opens in that stage: reached from done, it is
// a real change. The header click at the end only asks for dismissal, and the model stays in its
// scanning stage.
TEST(ImportView, EachStageShowsOneViewAndTheScanningStageOnlyItsFrame) {
    SheetRig t;
    const struct {
        Stage stage;
        const char* view;
    } cases[] = {{Stage::scanning, "scanningStage"}, {Stage::results, "resultsPlaceholder"},
                 {Stage::importing, "importingStage"}, {Stage::done, "doneStage"},
                 {Stage::sources, "sourcesPlaceholder"}};
    for (const auto& c : cases) {
        t.vm->setStage(c.stage);
        EXPECT_EQ(t.stage(), c.view);
        EXPECT_EQ(t.shownStageViews(), 1) << c.view;
    }
    t.vm->setStage(Stage::scanning);
    EXPECT_EQ(t.texts(), (QStringList{"/", "/", "Import — Scanning", "Import Footage", "Scanning sources…"}));
    EXPECT_TRUE(t.shows("largeSpinner"));
    EXPECT_TRUE(t.part<QPushButton>("cancel") == nullptr) << "no way out but the header";
    shot(*t.sheet, "scanning");
    t.clickProjectCrumb();
    EXPECT_EQ(t.dismissed, 1);
    EXPECT_EQ(t.vm->stage(), Stage::scanning);
}

TEST(ImportView, FactoriesBuildTheSourcesAndResultsBodiesAndBackKeepsTheScan) {
    SheetRig t;
    ImportView* given = nullptr;
    t.sheet->setSourcesStageFactory([&](ImportView& sheet) {
        given = &sheet;
        auto* body = new QLabel(QStringLiteral("sources body"), &sheet);
        body->setObjectName(QStringLiteral("sources"));
        return body;
    });
    EXPECT_EQ(t.stage(), "sources") << "a factory set while its stage shows takes effect at once";
    EXPECT_EQ(given, t.sheet.get());
    t.sheet->setResultsStageFactory([](ImportView& sheet) {
        auto* body = new QLabel(QStringLiteral("results body"), &sheet);
        body->setObjectName(QStringLiteral("results"));
        return body;
    });
    // Gives the model a source path and a scanned clip, so that going back has something to lose.
    t.vm->addSource(t.footage.path());
    t.preview({ImportRig::video(t.footage / "A001.MOV")});
    EXPECT_EQ(t.stage(), "results");
    const auto rows = t.vm->previewRows();
    const auto scanned = t.vm->scannedVideos();
    t.sheet->backToSources();
    EXPECT_EQ(t.stage(), "sources");
    EXPECT_EQ(t.vm->sourcePaths(), std::vector<fs::path>{t.footage.path()});
    EXPECT_EQ(t.vm->previewRows(), rows);
    EXPECT_EQ(t.vm->scannedVideos(), scanned);
    // The spy starts after the first step back, so it counts the second one alone: asking for
    // sources while they show must not signal a change.
    QSignalSpy changed(t.vm.get(), &ImportViewModel::stageChanged);
    t.sheet->backToSources();
    EXPECT_EQ(changed.count(), 0);
}

TEST(ImportView, StagesFromTheFactoriesShowTheProjectCrumbAndCloseTheProject) {
    SheetRig t;
    // The rig named the project before this frame existed, so "P1" proves that a new frame picks
    // up the name already set; the rename then proves that a frame on show follows it.
    t.sheet->setSourcesStageFactory(
        [&](ImportView& sheet) { return new ImportStageFrame(QStringLiteral("Import Footage"), &t.scaler, &sheet); });
    EXPECT_EQ(t.part<QPushButton>("projectCrumb")->text(), "P1");
    t.sheet->setProjectName(QStringLiteral("Renamed"));
    EXPECT_EQ(t.part<QPushButton>("projectCrumb")->text(), "Renamed");
    QSignalSpy closing(t.sheet.get(), &ImportView::closeProjectRequested);
    QTest::mouseClick(t.part<QPushButton>("homeCrumb"), Qt::LeftButton);
    EXPECT_EQ(closing.count(), 1);
}

// Generated clips, scanned, previewed and imported through the sheet to its done stage.
TEST(ImportView, RealImportReachesTheDoneStageWithItsCountsAndFailures) {
    SheetRig t;
    writeFile(t.footage / "A.XML", "<clip/>");  // names no clip: not attached
    writeFile(t.footage / "B.XML", R"(<Clip name="B"/>)");
    t.vm->addSource(t.footage.path());
    // Four clips, one for each outcome: A is imported but its sidecar refused, B is imported with
    // its sidecar, C is switched off and so skipped, D loses its file after the preview and fails.
    // That gives the 2, 1, 1 and 1 expected in the rows.
    t.preview({realVideo(t, "A.MP4", t.footage / "A.XML"), realVideo(t, "B.MP4", t.footage / "B.XML"),
               realVideo(t, "C.MP4"), realVideo(t, "D.MP4")});
    t.vm->toggleIncluded(t.vm->previewRows()[2].id);
    fs::remove(t.footage / "D.MP4");

    // The count line follows the model's progress, at most every 50 ms: it shows a report the model made,
    // never one ahead of it.
    QStringList shown;
    std::set<std::string> published;
    // Connected once the importing view is there, so that it runs after the view has followed the change.
    QObject::connect(t.vm.get(), &ImportViewModel::stageChanged, [&] {
        if (t.stage() != "importingStage") return;
        // The stage view is the context object, so the connection ends with it. Otherwise a later
        // report would look for the count label in the done view and get null.
        QObject::connect(t.vm.get(), &ImportViewModel::progressChanged, t.view(), [&] {
            if (!t.vm->progress()) return;
            // The report is recorded before the label is read, so a label that is up to date is
            // already in the set, and one that lags matches an earlier entry.
            published.insert(import_texts::progressCountText(*t.vm->progress()));
            shown << t.part<QLabel>("progressCount")->text();
            if (t.vm->progress()->index == 2 && t.vm->progress()->bytesTotal > 0) shot(*t.sheet, "importing");
        });
    });
    t.runImport();
    ASSERT_FALSE(shown.empty());
    for (const QString& label : shown) EXPECT_TRUE(published.contains(label.toStdString())) << label.toStdString();

    ASSERT_EQ(t.stage(), "doneStage");
    QStringList rows;
    for (const char* name : {"succeededRow", "sidecarsRow", "skippedRow", "failedRow"}) {
        auto* row = t.part(name);
        ASSERT_TRUE(row) << name;
        rows << row->findChild<QLabel*>("count")->text() + " " + row->findChild<QLabel*>("label")->text();
    }
    EXPECT_EQ(rows, (QStringList{"2 succeeded", "1 with sidecar files", "1 skipped", "1 failed"}));
    ASSERT_TRUE(t.shows("refusedSidecars"));
    EXPECT_EQ(t.part<QLabel>("refusedSidecars")->text().toStdString(),
              "1 sidecar file was not attached because it is not camera metadata naming its clip: A.XML.");
    auto* details = t.part<QToolButton>("showDetails");
    ASSERT_TRUE(details);
    EXPECT_FALSE(t.shows("failureList")) << "failures start folded";
    details->click();
    EXPECT_TRUE(t.shows("failureList"));
    const auto names = t.part("failureList")->findChildren<QLabel*>("failureFilename");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0]->text(), "D.MP4");
    EXPECT_FALSE(t.part<QLabel>("failureMessage")->text().isEmpty());
    shot(*t.sheet, "done");

    // Starting over clears the sources and the preview, unlike a step back from the results, which
    // keeps them.
    QTest::mouseClick(t.part<QPushButton>("importMore"), Qt::LeftButton);
    EXPECT_EQ(t.stage(), "sourcesPlaceholder");
    EXPECT_TRUE(t.vm->sourcePaths().empty());
    EXPECT_TRUE(t.vm->previewRows().empty());
    EXPECT_EQ(t.dismissed, 0) << "the sheet stays open for more";
}

// The probe finds no facts in "broken.mov": the done stage lists it in a section of its own, unfolded.
TEST(ImportView, DoneStageListsTheFilesThatCouldNotBeRead) {
    SheetRig t;
    t.preview({realVideo(t, "A.MP4"), realVideo(t, "broken.mov")});
    t.runImport();
    ASSERT_EQ(t.stage(), "doneStage");
    // An unreadable file is not counted as a failed copy, so the foldable failure details are
    // absent.
    EXPECT_FALSE(t.part("showDetails")) << "nothing failed to copy";
    ASSERT_TRUE(t.shows("unreadableSection"));
    EXPECT_EQ(t.part<QLabel>("unreadableHeading")->text(), "1 file could not be read");
    EXPECT_EQ(t.part<QLabel>("unreadableNote")->text().toStdString(), import_texts::unreadableNote(1));
    const auto names = t.part("unreadableSection")->findChildren<QLabel*>("unreadableFile");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0]->text(), "broken.mov");
    shot(*t.sheet, "done-unreadable");
}

// Runs the same import twice, cancelled by Escape and then by the header crumb. Both stop it, but
// only the crumb asks to close the sheet.
TEST(ImportView, EscapeCancelsTheRunAndTheHeaderCancelsAndCloses) {
    for (const bool header : {false, true}) {
        SheetRig t;
        std::vector<ScannedVideo> videos;
        for (int i = 0; i < 4; ++i) videos.push_back(realVideo(t, "C" + std::to_string(i) + ".MP4"));
        t.preview(videos);
        bool pressed = false;
        QObject::connect(t.vm.get(), &ImportViewModel::progressChanged, [&] {
            // The index counts from 1, so at 2 the first clip is done and one success is expected
            // out of four. The flag is set before the press, so further reports for the same clip
            // do not press again.
            if (pressed || !t.vm->progress() || t.vm->progress()->index != 2) return;
            pressed = true;
            if (header) {
                t.clickProjectCrumb();
            } else {
                t.part<QPushButton>("cancel")->setFocus();
                QTest::keyClick(t.part<QPushButton>("cancel"), Qt::Key_Escape);
            }
        });
        t.runImport();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(t.vm->succeededCount(), 1) << header;
        EXPECT_EQ(t.dismissed, header ? 1 : 0);
    }
}

TEST(ImportView, ImportingStageShowsWhatTheProgressHas) {
    SheetRig t;
    t.vm->setStage(Stage::importing);
    // An unchecked cast: it holds because the stage was set to importing just above. Progress is
    // then handed straight to the view, so the values are exact and no import runs.
    auto* importing = static_cast<ImportingStageView*>(t.view());
    EXPECT_TRUE(t.shows("largeSpinner"));
    EXPECT_EQ(t.texts(), (QStringList{"/", "/", "Import — Importing", "Import Footage"}))
        << "before the first report only the spinner";

    importing->showProgress(ImportProgress{0, 0, "A001.MOV", 0, 0});
    EXPECT_FALSE(t.shows("largeSpinner"));
    // A total of 0 still gives a maximum of 1, because a progress bar whose minimum and maximum
    // are both 0 draws as a busy indicator.
    EXPECT_EQ(t.part<QProgressBar>("overallBar")->maximum(), 1);
    EXPECT_TRUE(t.shows("smallSpinner"));
    EXPECT_FALSE(t.shows("byteBar"));
    EXPECT_FALSE(t.shows("byteText"));
    // The label is sized to the text it holds: it shows the text whole, not a hair short of it.
    importing->showProgress(ImportProgress{1, 1, "Reading metadata: a.mov", 0, 0});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(t.part<QLabel>("currentFilename")->text(), "Reading metadata: a.mov");

    const std::string longName = "Reading metadata: " + std::string(300, 'x') + "_END.MOV";
    // The byte bar counts in thousandths: 2,500,000 of 10,000,000 is 250. A known byte total also
    // replaces the small spinner with the bar and its text.
    importing->showProgress(ImportProgress{2, 5, longName, 2'500'000, 10'000'000});
    EXPECT_EQ(t.part<QLabel>("progressCount")->text(), "2 of 5");
    EXPECT_FALSE(t.shows("smallSpinner"));
    EXPECT_EQ(t.part<QProgressBar>("byteBar")->value(), 250);
    EXPECT_EQ(t.part<QLabel>("byteText")->text(), "2.5 MB / 10 MB");
    // The name is fitted to the width it gets in the layout, so the layout must run before the
    // text is read. The tooltip keeps the full name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* name = t.part<QLabel>("currentFilename");
    EXPECT_TRUE(name->text().contains(QChar(0x2026))) << "shortened in the middle";
    EXPECT_TRUE(name->text().startsWith("Reading") && name->text().endsWith("_END.MOV"));
    EXPECT_EQ(name->toolTip().toStdString(), longName);
    EXPECT_LE(name->width(), 600);
    shot(*t.sheet, "importing-long-name");
}

// Set to done with no run behind it, so the three basic rows stay while the optional parts are
// left out.
TEST(ImportView, DoneWithoutFailuresShowsThreeRowsAndEnterCloses) {
    SheetRig t;
    t.vm->setStage(Stage::done);
    EXPECT_TRUE(t.part("succeededRow") && t.part("skippedRow") && t.part("failedRow"));
    EXPECT_FALSE(t.part("sidecarsRow"));
    EXPECT_FALSE(t.part("showDetails"));
    EXPECT_FALSE(t.part("refusedSidecars"));
    EXPECT_FALSE(t.part("unreadableSection"));
    t.part<QPushButton>("importMore")->setFocus();
    // Return goes to the focused button that starts another import, yet it must close the sheet:
    // one dismissal, and the stage is still done.
    QTest::keyClick(t.part<QPushButton>("importMore"), Qt::Key_Return);
    EXPECT_EQ(t.dismissed, 1);
    EXPECT_EQ(t.vm->stage(), Stage::done);
}

TEST(ImportView, DismissedWhileScanningTheScanEndsInTheBackgroundAndLetsTheModelGo) {
    SheetRig t;
    std::weak_ptr<ImportViewModel> model = t.vm;
    {
        // Taken before the scan starts, so the scan cannot finish while the sheet and the rig's
        // own hold on the model are dropped. Leaving the block releases it.
        std::unique_lock hold(t.scanMutex);  // the scan waits here
        t.vm->startScan();
        QTRY_COMPARE(t.stage(), QStringLiteral("scanningStage"));
        t.clickProjectCrumb();
        EXPECT_EQ(t.dismissed, 1);
        t.sheet.reset();
        t.vm.reset();
        EXPECT_FALSE(model.expired()) << "the running scan keeps its model";
    }
    // Polls while events are processed, since the scan finishes and lets go of the model some time
    // after the lock is released.
    QTRY_VERIFY(model.expired());
}

}  // namespace
}  // namespace dorvik
