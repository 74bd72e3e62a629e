/*
 * Drives the hand-off sheet's model from preparation to a finished run. Preparing resets the
 * settings and picks a name and folder, the setters adjust them, a plan is made from the flagged
 * clips, and starting hands that plan to an engine that reports back to the model. The run tests
 * use the real engine with fake copy rows, so progress, cancellation and the written project file
 * can be observed without media. Runs advance through the Qt event loop, so a test has to wait on
 * a signal before it reads the result.
 */
#include "output_ui/SelectsHandoffViewModel.h"

#include "handoff/HandoffRunState.h"
#include "handoff/SelectsHandoffEngine.h"
#include "model/Project.h"
#include "platform/Settings.h"
#include "store/StoreFakes.h"
#include "support/Await.h"
#include "support/Samples.h"
#include "support/TempFiles.h"

#include <QSignalSpy>
#include <QTest>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <limits>
#include <map>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// Preferences in a file of their own, a few existing folders to remember, and a Documents folder.
struct PrefsRig {
    // Declared first because the two members below are built from its path, and members are
    // initialised in this order. It is also destroyed last, after the settings that use a file
    // inside it.
    test::TempDir dir;
    Settings settings{QString::fromStdString((dir.path() / "prefs.conf").string())};
    fs::path documents = dir.path() / "Documents";

    // The folder is really created, since remembered destinations are read back only while they
    // exist on disk.
    fs::path folder(const std::string& name) const {
        fs::create_directories(dir.path() / name);
        return dir.path() / name;
    }
    // Replaces the lookup of the Documents folder, so results do not depend on the machine. The
    // path is captured by copy and the lambda keeps no tie to this rig. It is returned whether or
    // not the folder exists, so a test of that condition must go without this service.
    SelectsHandoffViewModel::Services services() const {
        SelectsHandoffViewModel::Services s;
        s.documentsFolder = [d = documents] { return std::optional<fs::path>(d); };
        return s;
    }
    // The model is made as a shared pointer because a run keeps it alive by sharing ownership.
    std::shared_ptr<SelectsHandoffViewModel> model() { return std::make_shared<SelectsHandoffViewModel>(settings, services()); }
    std::vector<fs::path> remembered() const { return SelectsHandoffViewModel::loadRecentDestinations(settings); }
};

// The descriptive fields get recognisable values so that a plan can be checked for carrying them
// over. The selection flags of clips and subclips are cleared, so a test starts with nothing to
// hand off and flags just what it needs.
Project namedProject(std::optional<std::string> projectName, const std::string& name = "Harbour") {
    Project p = test::smallProject(3, 2);
    p.name = name;
    p.projectName = std::move(projectName);
    p.shootDate = "2026-03-14";
    p.clientOrSeries = "Client";
    p.location = "Quay";
    p.notes = "Notes";
    p.videos.editEach([](VideoItem& c) {
        c.selectedForExport = false;
        for (Subclip& s : c.subclips) s.selectedForExport = false;
        return true;
    });
    return p;
}

}  // namespace

// A project name that is present wins over the file's name even when blank, and a blank one then
// becomes "Project". The name is consulted only when the project name is absent. Both are trimmed,
// and the package name is the display name with " - Selects" added, so "  Harbour Days \t" gives
// "Harbour Days - Selects".
TEST(SelectsHandoffViewModel, PrepareNamesThePackageFromTheProject) {
    const struct {
        std::optional<std::string> projectName;
        std::string name;
        const char* package;
        const char* display;
    } cases[] = {
        {std::string("  Harbour Days \t"), "Other", "Harbour Days - Selects", "Harbour Days"},
        {std::string("   "), "Other", "Project - Selects", "Project"},  // a blank name is still the name
        {std::nullopt, " Other ", "Other - Selects", "Other"},
        {std::nullopt, "", "Project - Selects", "Project"},
    };
    for (const auto& c : cases) {
        // New preferences for each case keep one case's settings from reaching the next.
        PrefsRig prefs;
        auto vm = prefs.model();
        vm->prepare(namedProject(c.projectName, c.name));
        EXPECT_EQ(vm->projectName(), c.package);
        EXPECT_EQ(vm->projectDisplayName(), std::optional<std::string>(c.display));
    }
}

TEST(SelectsHandoffViewModel, PrepareResetsSettingsButKeepsBaking) {
    PrefsRig prefs;
    const fs::path kept = prefs.folder("kept");
    SelectsHandoffViewModel::rememberDestination(prefs.settings, kept);
    auto vm = prefs.model();
    // The settings are moved away from their starting values before preparing again, as a field
    // that was left out of the reset would otherwise go unnoticed.
    vm->setStage(SelectsHandoffViewModel::Stage::done);
    vm->setMode(ExportBatch::Mode::accurateTranscode);
    vm->setOutputMode(HandoffOutputMode::primaryAndHd);
    vm->setSubclipHandleSeconds(2);
    vm->setBakeColorIntoOutput(true);
    vm->setNamingPreset(NamingPreset::custom);
    ExportNamingOptions custom = vm->naming();
    custom.baseName = "Mine";
    vm->setNaming(custom);
    vm->setResult(HandoffResult{});
    // This folder must give way to the remembered one: preparing chooses a destination anew and
    // does not keep the one set by hand.
    vm->setDestinationFolder(fs::path("/elsewhere"));

    vm->prepare(namedProject(std::nullopt));
    EXPECT_EQ(vm->stage(), SelectsHandoffViewModel::Stage::configure);
    EXPECT_EQ(vm->mode(), ExportBatch::Mode::fastCopy);
    EXPECT_EQ(vm->outputMode(), HandoffOutputMode::primaryOnly);
    EXPECT_EQ(vm->subclipHandleSeconds(), 0);
    EXPECT_TRUE(vm->bakeColorIntoOutput());
    EXPECT_EQ(vm->namingPreset(), NamingPreset::keepOriginal);
    // A newly built model serves as the reference for the default naming, so the test does not
    // repeat those defaults.
    EXPECT_EQ(vm->naming(), SelectsHandoffViewModel(prefs.settings).naming());
    EXPECT_FALSE(vm->result());
    EXPECT_FALSE(vm->progress());
    EXPECT_EQ(vm->destinationFolder(), kept);  // the first remembered folder
    EXPECT_EQ(vm->recentDestinations(), std::vector<fs::path>{kept});

    // Without remembered folders the Documents folder; without that, none.
    PrefsRig fresh;
    auto other = fresh.model();
    other->prepare(namedProject(std::nullopt));
    EXPECT_EQ(other->destinationFolder(), fresh.documents);
    SelectsHandoffViewModel::Services lost;
    lost.documentsFolder = [] { return std::optional<fs::path>(); };
    auto none = std::make_shared<SelectsHandoffViewModel>(fresh.settings, lost);
    // Set beforehand so that an empty destination afterwards shows it was cleared, and not merely
    // that it was never filled.
    none->setDestinationFolder(fs::path("/x"));
    none->prepare(namedProject(std::nullopt));
    EXPECT_FALSE(none->destinationFolder());
}

// The desktop's Documents folder is the default only where it exists: the package is never made in a folder
// the run would first have to create.
TEST(SelectsHandoffViewModel, TheDocumentsFolderIsTheDefaultOnlyWhenItExists) {
    PrefsRig prefs;
    // The old values are kept so the process environment can be put back for the tests that
    // follow.
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    // Both variables are redirected because, on desktops following the XDG convention, the
    // Documents location can be configured in a file under the config folder and otherwise lies
    // under the home folder.
    qputenv("HOME", QByteArray::fromStdString(prefs.dir.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((prefs.dir.path() / "config").string()));
    // No services are passed here, unlike in the other tests, so the model's own lookup is what
    // runs.
    auto missing = std::make_shared<SelectsHandoffViewModel>(prefs.settings);
    missing->prepare(namedProject(std::nullopt));
    // Copied out now and checked further down, once the environment has been restored.
    const auto withoutDocuments = missing->destinationFolder();
    fs::create_directories(prefs.documents);
    auto present = std::make_shared<SelectsHandoffViewModel>(prefs.settings);
    present->prepare(namedProject(std::nullopt));
    const auto withDocuments = present->destinationFolder();
    // Restored ahead of the checks because a failing ASSERT_TRUE returns from the test at once and
    // would leave later tests with the temporary home.
    qputenv("HOME", home);
    // A null value means the variable was not set at all. It is then removed again, since an empty
    // variable is not the same as a missing one.
    config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);

    EXPECT_FALSE(withoutDocuments);
    ASSERT_TRUE(withDocuments);
    // Compares the folders themselves and not their spelling, so a temporary path that runs
    // through a link still matches.
    EXPECT_TRUE(fs::equivalent(*withDocuments, prefs.documents));
}

TEST(SelectsHandoffViewModel, NamingPresetsApplyTheSharedTable) {
    PrefsRig prefs;
    auto vm = prefs.model();
    vm->prepare(namedProject(std::string(" Harbour ")));
    const ExportNamingOptions keep = vm->naming();
    // Created after preparing, so the count covers just the preset changes below.
    QSignalSpy preset(vm.get(), &SelectsHandoffViewModel::namingPresetChanged);

    vm->setNamingPreset(NamingPreset::projectNameNumber);
    // The preset takes the project name trimmed: " Harbour " was passed in above.
    EXPECT_EQ(vm->naming().baseName, std::optional<std::string>("Harbour"));
    EXPECT_EQ(vm->naming().numberingMode, ExportNamingOptions::NumberingMode::sequential);
    const ExportNamingOptions numbered = vm->naming();
    vm->setNamingPreset(NamingPreset::custom);
    EXPECT_EQ(vm->naming(), numbered);  // custom keeps what is there
    vm->setNamingPreset(NamingPreset::keepOriginal);
    EXPECT_EQ(vm->naming(), keep);
    vm->setNamingPreset(NamingPreset::keepOriginal);
    // Four calls, three signals: the last one repeats the preset already in force.
    EXPECT_EQ(preset.count(), 3);
}

TEST(SelectsHandoffViewModel, SettersNotifyOnlyOnChange) {
    PrefsRig prefs;
    auto vm = prefs.model();
    QSignalSpy progress(vm.get(), &SelectsHandoffViewModel::progressChanged);
    QSignalSpy result(vm.get(), &SelectsHandoffViewModel::resultChanged);
    QSignalSpy handles(vm.get(), &SelectsHandoffViewModel::subclipHandleSecondsChanged);
    QSignalSpy name(vm.get(), &SelectsHandoffViewModel::projectNameChanged);

    HandoffProgress report;
    report.index = 1;
    report.total = 3;
    report.currentFilename = "A.mov";
    // The first report signals, the identical second one does not, and the third differs in
    // bytesDone: two signals in all.
    vm->receiveProgress(report);
    vm->receiveProgress(report);
    report.bytesDone = 10;
    vm->receiveProgress(report);
    EXPECT_EQ(progress.count(), 2);
    // Setting a result signals on both calls although the two results are alike, so listeners must
    // cope with a repeat.
    vm->setResult(HandoffResult{});
    vm->setResult(HandoffResult{});
    EXPECT_EQ(result.count(), 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vm->setSubclipHandleSeconds(1);
    vm->setSubclipHandleSeconds(1);
    // NaN is unequal to itself, so a plain comparison sees a change each time: one signal for the
    // value 1 and two for NaN make the three expected.
    vm->setSubclipHandleSeconds(nan);
    vm->setSubclipHandleSeconds(nan);
    EXPECT_EQ(handles.count(), 3);
    vm->setProjectName("A");
    vm->setProjectName("A");
    EXPECT_EQ(name.count(), 1);
}

// Starting looks at the name as typed, while the package name is the cleaned form. That is why
// "///" may start although cleaning leaves nothing of it, and why a blank name is refused although
// it would also clean to "Selects".
TEST(SelectsHandoffViewModel, CanStartNeedsAFolderAndANonBlankName) {
    const struct {
        std::optional<fs::path> folder;
        std::string name;
        bool canStart;
        const char* packageName;
    } cases[] = {
        {fs::path("/out"), "Harbour - Selects", true, "Harbour - Selects"},
        {fs::path("/out"), " \t ", false, "Selects"},
        {std::nullopt, "Harbour", false, "Harbour"},
        {fs::path("/out"), "///", true, "Selects"},  // starts, and cleaning leaves the fallback name
    };
    for (const auto& c : cases) {
        PrefsRig prefs;
        auto vm = prefs.model();
        // The model is not prepared here; the folder and the name are enough to decide whether it
        // can start.
        vm->setDestinationFolder(c.folder);
        vm->setProjectName(c.name);
        EXPECT_EQ(vm->canStart(), c.canStart) << c.name;
        EXPECT_EQ(SelectsHandoffViewModel::packageName(c.name), c.packageName);
    }
}

// The three clips cover the ways of being selected: whole, subclips only, and both. Flags on the
// clip and on its subclips are independent, and neither a rejected mark nor an earlier export date
// keeps a flagged clip out. The plan must also carry the project's details and the model's
// settings unchanged.
TEST(SelectsHandoffViewModel, PlanTakesEveryFlaggedClipAndSubclipInProjectOrder) {
    PrefsRig prefs;
    auto vm = prefs.model();
    Project p = namedProject(std::nullopt);
    // The path matters beyond being copied into the plan: the cache folder expected below is the
    // one beside this file.
    p.filePath = "/projects/Harbour/Harbour.qvdorvik";
    p.videos.edit(0, [](VideoItem& c) {
        c.selectedForExport = true;  // whole clip, no subclips
        c.rejected = true;           // no other filter applies
    });
    p.videos.edit(1, [](VideoItem& c) {  // subclips only, in stored order
        c.subclips[0].selectedForExport = true;
        c.subclips[1].selectedForExport = true;
    });
    p.videos.edit(2, [](VideoItem& c) {  // whole clip and one of its subclips
        c.selectedForExport = true;
        c.exportedAt = test::sampleDate();
        c.subclips[1].selectedForExport = true;
    });
    // A reference into the project after the edits, giving the ids and the order the plan has to
    // reproduce.
    const ClipList& clips = p.videos;
    vm->prepare(p);
    vm->setMode(ExportBatch::Mode::accurateTranscode);
    vm->setSubclipHandleSeconds(1);
    vm->setBakeColorIntoOutput(true);

    // Cleared because preparing has already chosen a folder. It separates the two ways of
    // planning: makePlan refuses without a destination, while previewPlan still lists the clips
    // and leaves the folder empty.
    vm->setDestinationFolder(std::nullopt);
    EXPECT_FALSE(vm->makePlan(p)) << "no plan without a destination";
    EXPECT_EQ(vm->previewPlan(p).clips.size(), 3u) << "the flagged clips are listed all the same";
    EXPECT_TRUE(vm->previewPlan(p).destinationFolder.empty());
    vm->setDestinationFolder(fs::path("/out"));
    // The colon is not allowed in the package folder, so the plan is expected to hold "Harbour
    // Days".
    vm->setProjectName("Harbour: Days");
    const std::optional<HandoffPlan> plan = vm->makePlan(p);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->sourceProjectFilePath, p.filePath);
    EXPECT_EQ(fs::path(plan->sourceCacheRoot), fs::path("/projects/Harbour/.qvdorvik-cache"));
    EXPECT_EQ(fs::path(plan->destinationFolder), fs::path("/out"));
    EXPECT_EQ(plan->projectName, "Harbour Days");
    EXPECT_EQ(plan->shootDate, p.shootDate);
    EXPECT_EQ(plan->clientOrSeries, p.clientOrSeries);
    EXPECT_EQ(plan->location, p.location);
    EXPECT_EQ(plan->notes, p.notes);
    EXPECT_EQ(plan->mode, ExportBatch::Mode::accurateTranscode);
    EXPECT_EQ(plan->subclipHandleSeconds, 1);
    EXPECT_TRUE(plan->bakeColorIntoOutput);
    EXPECT_EQ(plan->naming, vm->naming());

    ASSERT_EQ(plan->clips.size(), 3u);
    EXPECT_EQ(plan->clips[0].video.id, clips[0].id);
    EXPECT_TRUE(plan->clips[0].isWholeClipSelected);
    EXPECT_TRUE(plan->clips[0].standaloneSubclips.empty());
    EXPECT_FALSE(plan->clips[1].isWholeClipSelected);
    ASSERT_EQ(plan->clips[1].standaloneSubclips.size(), 2u);
    EXPECT_EQ(plan->clips[1].standaloneSubclips[0].id, clips[1].subclips[0].id);
    EXPECT_EQ(plan->clips[1].standaloneSubclips[1].id, clips[1].subclips[1].id);
    EXPECT_TRUE(plan->clips[2].isWholeClipSelected);
    ASSERT_EQ(plan->clips[2].standaloneSubclips.size(), 1u);
    EXPECT_EQ(plan->clips[2].standaloneSubclips[0].id, clips[2].subclips[1].id);
    // One row per output: 1 for the first clip, 2 for the second, and 1 + 1 for the third.
    EXPECT_EQ(plan->rowCount(), 5);
}

// Being able to start depends on the folder and the name, not on there being clips. The start
// itself then finds nothing flagged and must leave no trace: no change of stage, no engine and no
// remembered folder.
TEST(SelectsHandoffViewModel, StartWithoutSelectsDoesNothing) {
    PrefsRig prefs;
    test::StoreRig rig;
    rig.store.setProject(namedProject(std::nullopt));
    auto vm = prefs.model();
    vm->prepare(*rig.store.project());
    vm->setDestinationFolder(prefs.folder("out"));
    // Asserted first, so that the refusal below can be put down to the lack of selected clips and
    // not to a missing folder or name.
    ASSERT_TRUE(vm->canStart());
    vm->start(*rig.store.project(), rig.store);
    EXPECT_EQ(vm->stage(), SelectsHandoffViewModel::Stage::configure);
    EXPECT_EQ(vm->engine(), nullptr);
    EXPECT_TRUE(prefs.remembered().empty());
}

TEST(SelectsHandoffViewModel, RememberedDestinationsAreMostRecentFirstAndAtMostFive) {
    PrefsRig prefs;
    std::vector<fs::path> folders;
    // Six folders, one more than the list holds, so the first one remembered is pushed out.
    for (int i = 0; i < 6; ++i) folders.push_back(prefs.folder("f" + std::to_string(i)));
    for (const fs::path& f : folders) SelectsHandoffViewModel::rememberDestination(prefs.settings, f);
    EXPECT_EQ(prefs.remembered(), (std::vector<fs::path>{folders[5], folders[4], folders[3], folders[2], folders[1]}));

    // Again: moved to the front, not repeated.
    SelectsHandoffViewModel::rememberDestination(prefs.settings, folders[3]);
    // From 5, 4, 3, 2, 1, folder 3 moves to the front and the others keep their order.
    EXPECT_EQ(prefs.remembered(), (std::vector<fs::path>{folders[3], folders[5], folders[4], folders[2], folders[1]}));

    // Letter case makes a different entry; a folder that went away is dropped on the next read.
    const fs::path upper = prefs.folder("F5");
    SelectsHandoffViewModel::rememberDestination(prefs.settings, upper);
    EXPECT_EQ(prefs.remembered().front(), upper);
    // The list is now F5, f3, f5, f4, f2, with f1 pushed off the end. The lower-case folder sits
    // at index 2, still an entry of its own.
    EXPECT_EQ(prefs.remembered()[2], folders[5]);
    fs::remove(folders[5]);
    // Four remain. The freed place is not filled by f1, because the limit was applied when the
    // list was stored.
    EXPECT_EQ(prefs.remembered(), (std::vector<fs::path>{upper, folders[3], folders[4], folders[2]}));

    // A folder is remembered whether or not it exists, but read back only while it does.
    SelectsHandoffViewModel::rememberDestination(prefs.settings, prefs.dir.path() / "missing");
    // Reads the stored value directly, as the loader would hide a folder that does not exist.
    EXPECT_EQ(prefs.settings.value(SelectsHandoffViewModel::kRecentDestinationsKey).toStringList().front(),
              QString::fromStdString((prefs.dir.path() / "missing").string()));
    EXPECT_EQ(prefs.remembered().front(), upper);
}

// A list is taken as a whole or not at all: a single entry that is not text makes it read as
// empty, even though a good folder stands beside it. The same folder twice counts as 2, since
// repeats are removed when a folder is remembered and not when the list is read.
TEST(SelectsHandoffViewModel, StoredDestinationsOfTheWrongShapeReadAsEmpty) {
    PrefsRig prefs;
    const QString kept = QString::fromStdString(prefs.folder("kept").string());
    const struct {
        const char* what;
        QVariant stored;
        std::size_t count;
    } cases[] = {
        {"one folder", QStringList{kept}, 1},
        {"two folders", QStringList{kept, kept}, 2},
        {"a non-text entry", QVariantList{kept, QVariant(QByteArray("\x01\x02"))}, 0},
        {"a map", QVariantMap{{"a", kept}}, 0},
        {"nothing", QVariant(), 0},
    };
    for (const auto& c : cases) {
        // An invalid value stands for a missing key, so the key is removed rather than written.
        if (c.stored.isValid())
            prefs.settings.setValue(SelectsHandoffViewModel::kRecentDestinationsKey, c.stored);
        else
            prefs.settings.remove(SelectsHandoffViewModel::kRecentDestinationsKey);
        // Written out to the file first, because the second object below is to read what was
        // stored on disk, as the next start of the program would.
        prefs.settings.sync();
        Settings reread(prefs.settings.filePath());
        EXPECT_EQ(SelectsHandoffViewModel::loadRecentDestinations(reread).size(), c.count) << c.what;
    }
}

namespace {

// An id the package's project validator takes.
std::string uuidOf(int n) {
    // The text is 36 characters plus the terminator, so 40 leaves room to spare.
    char text[40];
    // The number is padded with zeros to 12 digits: 1 gives 00000000-0000-4000-8000-000000000001,
    // so small numbers yield distinct ids of the right shape.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// A store with a project of two flagged clips and the sheet prepared for it; the rows are fakes that write
// nothing but their outcome, and `during` runs inside each row while the run is in flight.
struct RunRig {
    // Declared before the model, which is built on these settings; members are destroyed in
    // reverse, so the model goes first.
    PrefsRig prefs;
    test::StoreRig rig;
    std::function<void(const HandoffClip&)> during;
    // Overwritten by each row that runs, so it holds the approved folders seen by the latest one.
    std::vector<std::string> seenRoots;
    std::shared_ptr<SelectsHandoffViewModel> vm;

    RunRig() {
        Project p = test::smallProject(0);
        p.filePath = (prefs.dir.path() / "Shoot" / "Shoot.qvdorvik").string();
        for (int i = 1; i <= 2; ++i) {
            VideoItem clip = test::smallClip(uuidOf(i));
            clip.fileName = "A00" + std::to_string(i) + ".mov";
            clip.selectedForExport = true;
            p.videos.push_back(clip);
        }
        rig.store.setProject(p);
        // Approves a folder for this project's path, so the list passed to the engine has an entry
        // and the check on it means something.
        rig.roots->approveRoot(prefs.dir.path() / "footage", p.filePath);
        SelectsHandoffViewModel::Services services = prefs.services();
        services.engine.resolveLut = [](const std::string&) { return std::nullopt; };
        // The lambda holds a pointer to this rig, so the rig must stay in place and outlive the
        // run. The wait inside hands control back to the event loop, which lets a test act between
        // the start and the first outcome.
        services.engine.copyWholeClipRow = [this](HandoffRunState& state, const HandoffClip& clip) -> QCoro::Task<> {
            seenRoots = state.approvedRoots;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));  // a row takes its time, as media work does
            // Runs before the outcome is recorded, so a test that cancels from here does so with
            // the row still in flight, and that row goes on to succeed.
            if (during) during(clip);
            state.succeeded.push_back({clip.video.id, (state.mediaFolder / clip.video.fileName).string(), std::nullopt});
            co_return;
        };
        vm = std::make_shared<SelectsHandoffViewModel>(prefs.settings, services);
        vm->prepare(open());
        // Set after preparing, which picks a destination of its own and would replace this one.
        vm->setDestinationFolder(prefs.folder("Deliveries"));
    }
    const Project& open() const { return *rig.store.project(); }
};

}  // namespace

TEST(SelectsHandoffViewModel, ARunPublishesItsResultThenDoneAndLeavesTheProjectAlone) {
    RunRig run;
    // A full copy taken up front, to be compared with the open project once the run has ended.
    const Project before = run.open();
    std::vector<std::string> order;
    // Connected before the start, as the first two notifications are sent while start is still
    // running.
    QObject::connect(run.vm.get(), &SelectsHandoffViewModel::resultChanged, [&] { order.push_back("result"); });
    QObject::connect(run.vm.get(), &SelectsHandoffViewModel::stageChanged,
                     [&] { order.push_back(run.vm->stage() == SelectsHandoffViewModel::Stage::done ? "done" : "other"); });
    QSignalSpy progress(run.vm.get(), &SelectsHandoffViewModel::progressChanged);
    run.vm->start(run.open(), run.rig.store);
    ASSERT_EQ(run.vm->stage(), SelectsHandoffViewModel::Stage::running);
    ASSERT_NE(run.vm->engine(), nullptr);
    // The destination is remembered as the run begins and does not wait for it to succeed.
    EXPECT_EQ(run.prefs.remembered(), std::vector<fs::path>{run.prefs.dir.path() / "Deliveries"});
    EXPECT_EQ(run.vm->recentDestinations(), run.prefs.remembered());

    // A second start while running does nothing.
    HandoffRunner* engine = run.vm->engine();
    run.vm->start(run.open(), run.rig.store);
    EXPECT_EQ(run.vm->engine(), engine);

    // Created after the start, so the change to running is already past and the wait below ends
    // with the next change, the one to done. The run cannot finish before the wait, since nothing
    // here turns the event loop.
    QSignalSpy stage(run.vm.get(), &SelectsHandoffViewModel::stageChanged);
    ASSERT_TRUE(stage.wait(20000));
    ASSERT_EQ(run.vm->stage(), SelectsHandoffViewModel::Stage::done);
    // Start clears the result, then running; the end stores the result before the stage moves on.
    EXPECT_EQ(order, (std::vector<std::string>{"result", "other", "result", "done"}));
    EXPECT_GE(progress.count(), 1);
    EXPECT_EQ(run.seenRoots, run.rig.roots->roots(run.open().filePath)) << "the open project's approved folders";
    EXPECT_FALSE(run.seenRoots.empty());
    const HandoffResult& result = *run.vm->result();
    EXPECT_EQ(result.succeeded.size(), 2u);
    ASSERT_TRUE(result.projectFilePath);
    EXPECT_EQ(result.projectFilePath->parent_path(), run.prefs.dir.path() / "Deliveries" / "Shoot - Selects");
    EXPECT_TRUE(fs::exists(*result.projectFilePath));

    // No backup, no batch, no exported marks, no edit at all.
    EXPECT_EQ(run.open(), before);
    EXPECT_FALSE(run.rig.store.isDirty());
    EXPECT_EQ(run.rig.backups->written, 0);
}

// A copy of the project opened elsewhere whose files for a clip are not its own, at its stored path nor in its own
// media folder: the plan marks that clip, whose rows the engine then refuses unread, and no other.
TEST(SelectsHandoffViewModel, AClipWhoseFileIsNotItsOwnIsMarkedInThePlan) {
    RunRig run;
    const fs::path shoot = run.prefs.dir.path() / "Shoot";
    Project stored = run.open();
    stored.videos.editById(uuidOf(1), [&](VideoItem& c) {
        c.sourceImportMode = SourceImportMode::copied;
        // Nothing is written at this path in the test, so the clip's stored location offers no
        // file of its own.
        c.sourcePath = (shoot / "media" / "A001.mov").string();
        c.contentHash = std::string(64, '0');
    });
    const fs::path copy = run.prefs.dir.path() / "Copy" / "Shoot.qvdorvik";
    // The name matches the clip's file but the content is something else, so a lookup by name
    // alone would wrongly accept it.
    test::writeFile(copy.parent_path() / "media" / "A001.mov", "another file");
    // The fake storage serves the edited project under the copy's path, and opening it makes the
    // copy the store's current project.
    run.rig.io->files[copy] = stored;
    test::await(run.rig.store.open(copy));
    std::map<std::string, bool> marked;
    // Reads the mark off the clip as it reaches its row, which shows what the plan held. The
    // second clip was left unedited and serves as the counterexample.
    run.during = [&](const HandoffClip& clip) { marked[clip.video.id] = clip.sourceIsForeign; };
    // The model was prepared with the earlier project; the plan is made from the project passed
    // here.
    run.vm->start(run.open(), run.rig.store);
    QSignalSpy stage(run.vm.get(), &SelectsHandoffViewModel::stageChanged);
    ASSERT_TRUE(stage.wait(20000));
    EXPECT_EQ(marked, (std::map<std::string, bool>{{uuidOf(1), true}, {uuidOf(2), false}}));
}

TEST(SelectsHandoffViewModel, CancelIsGracefulThenHardAndCancelsTheTaskOnce) {
    RunRig run;
    std::vector<CancelStage> stages;
    std::vector<bool> taskCancelled;
    run.during = [&](const HandoffClip&) {
        // Lets the first row alone press cancel, so a second row getting through would not add to
        // the recorded stages.
        if (!stages.empty()) return;
        // Three presses walk through the stages: the first is graceful and leaves the task
        // running, the second is hard and cancels the task, and the third changes nothing more.
        for (int press = 0; press < 3; ++press) {
            run.vm->cancel();
            stages.push_back(run.vm->cancelStage());
            taskCancelled.push_back(run.vm->runTaskCancelled());
        }
    };
    EXPECT_EQ(run.vm->cancelStage(), CancelStage::none);
    run.vm->cancel();  // without an engine: nothing
    run.vm->start(run.open(), run.rig.store);
    QSignalSpy stage(run.vm.get(), &SelectsHandoffViewModel::stageChanged);
    ASSERT_TRUE(stage.wait(20000));
    EXPECT_EQ(stages, (std::vector{CancelStage::graceful, CancelStage::hard, CancelStage::hard}));
    EXPECT_EQ(taskCancelled, (std::vector{false, true, true}));
    ASSERT_EQ(run.vm->stage(), SelectsHandoffViewModel::Stage::done);
    const HandoffResult& result = *run.vm->result();
    EXPECT_TRUE(result.cancelled);
    // One entry per planned row: the row in flight finished, the other was refused.
    EXPECT_EQ(result.succeeded.size() + result.failed.size(), 2u);
    // The row that pressed cancel still completed, so just the second of the two planned rows
    // counts as cancelled.
    EXPECT_EQ(result.cancelledCount, 1);
}

TEST(SelectsHandoffViewModel, ClosingTheSheetLeavesTheRunGoingToItsEnd) {
    RunRig run;
    // A weak pointer watches the model without keeping it alive, so it expires when the last owner
    // lets go.
    std::weak_ptr<SelectsHandoffViewModel> weak = run.vm;
    // Starts as false, so the check below also fails if no row ran at all.
    bool aliveDuringRun = false;
    run.during = [&](const HandoffClip&) { aliveDuringRun = !weak.expired(); };
    fs::path package = run.prefs.dir.path() / "Deliveries" / "Shoot - Selects";
    run.vm->start(run.open(), run.rig.store);
    // Drops the test's ownership while the run is in flight. From here on the test must not use
    // run.vm.
    run.vm.reset();  // the sheet goes away
    EXPECT_FALSE(weak.expired()) << "the run holds the model";
    // Waits up to 200 times 20 ms, about 4 seconds, and stops as soon as the model is gone. qWait
    // keeps the event loop turning, without which the run could not advance.
    for (int i = 0; i < 200 && !weak.expired(); ++i) QTest::qWait(20);
    EXPECT_TRUE(aliveDuringRun);
    EXPECT_TRUE(weak.expired()) << "released once the engine returned";
    // The project file in place shows the run went through to its end and was not cut short when
    // the sheet closed.
    EXPECT_TRUE(fs::exists(package / "Shoot - Selects.qvdorvik"));
}
