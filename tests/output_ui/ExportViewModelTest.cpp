#include "output_ui/ExportViewModel.h"

#include "export/CameraSidecarCopy.h"
#include "export/ManifestWriter.h"
#include "model/Project.h"
#include "platform/Background.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Uuid.h"
#include "store/ClipEdits.h"
#include "store/EndedProcess.h"
#include "store/StoreFakes.h"
#include "store/SubclipEdits.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/FuseDrive.h"
#include "support/Samples.h"
#include "support/TempFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// A project of one selected clip (with one selected subclip) on a real, tiny media file, open in a store with
// fake services, and an export sheet prepared for it.
struct SheetRig {
    test::TempDir dir;
    fs::path root = paths::standardized(dir.path());
    fs::path media = root / "media";
    test::StoreRig rig;
    std::shared_ptr<ExportViewModel> vm;
    Date startedAt = test::sampleDate(42);

    SheetRig() {
        fs::create_directories(media);
        test::generateMedia(media / "A001.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=1",
                                                 "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"});
        rig.store.setProject(project("P", root / "Shoot.qvdorvik", "A001.mp4"));
        rig.store.installSaver();
        rig.roots->approveRoot(media, (root / "Shoot.qvdorvik").string());
        vm = std::make_shared<ExportViewModel>(engineServices(), [this] { return startedAt; });
        vm->prepare(open());
    }
    // A folder chosen is opened off the window's thread: its opening ends before the test does.
    ~SheetRig() { background::settle(); }

    Project project(const std::string& id, const fs::path& file, const std::string& clipFile) const {
        VideoItem c;
        c.id = "c1";
        c.fileName = clipFile;
        c.sourcePath = (media / clipFile).string();
        c.durationSeconds = 1;
        c.selectedForExport = true;
        Subclip s;
        s.id = "s1";
        s.inSeconds = 0;
        s.outSeconds = 0.5;
        c.subclips = {s};
        Project p;
        p.id = id;
        p.name = "Shoot";
        p.filePath = file.string();
        p.videos = ClipList({c});
        return p;
    }

    static ExportEngine::Services engineServices() {
        ExportEngine::Services s;
        s.prepareSidecar = [](const std::string&, const std::string& to, const std::string&, const std::string&,
                              const std::optional<std::string>&, const OpenFolder&) {
            return PendingFile(fs::path(to).parent_path(), ".tmp." + fs::path(to).filename().string(), 0644, to);
        };
        s.writeManifest = [](ExportBatchInput input, std::vector<ExportRowOutcome>,
                             std::vector<ExportRowFailure>, OpenFolder) -> QCoro::Task<fs::path> {
            co_return fs::path(input.batch.outputFolder) / "manifest.json";
        };
        return s;
    }

    const Project& open() const { return *rig.store.project(); }

    // Starts an export of the open project; `whileRunning` runs once the run has begun, before it ends.
    void run(const std::function<void()>& whileRunning = {}) {
        QSignalSpy finished(vm.get(), &ExportViewModel::runFinished);
        vm->start(open(), rig.store);
        ASSERT_TRUE(vm->isRunning());
        ASSERT_EQ(vm->stage(), ExportViewModel::Stage::running);
        if (whileRunning) whileRunning();
        ASSERT_TRUE(finished.wait(60000));
    }
};

}  // namespace

TEST(ExportViewModel, SettersNotifyOnlyOnChange) {
    ExportViewModel vm(SheetRig::engineServices());
    QSignalSpy progress(&vm, &ExportViewModel::progressChanged);
    QSignalSpy result(&vm, &ExportViewModel::resultChanged);
    QSignalSpy handles(&vm, &ExportViewModel::subclipHandleSecondsChanged);
    QSignalSpy folder(&vm, &ExportViewModel::outputFolderChanged);

    const ExportProgress report{1, 2, "A001.mp4", "fast-copy", ExportRowKind::wholeClip,
                                ExportProgress::Phase::inProgress, 10, 0, 0.5};
    vm.receiveProgress(report);
    vm.receiveProgress(report);
    EXPECT_EQ(progress.count(), 1);
    vm.setResult(ExportBatchResult{});
    vm.setResult(ExportBatchResult{});
    EXPECT_EQ(result.count(), 2);  // every assignment publishes
    vm.setSubclipHandleSeconds(1);
    vm.setSubclipHandleSeconds(1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vm.setSubclipHandleSeconds(nan);
    vm.setSubclipHandleSeconds(nan);  // NaN is never equal
    EXPECT_EQ(handles.count(), 3);
    vm.setOutputFolder(std::nullopt);
    vm.setOutputFolder(fs::path("/out"));
    vm.setOutputFolder(fs::path("/out"));
    EXPECT_EQ(folder.count(), 1);
    background::settle();  // the folder chosen is opened off the window's thread
}

TEST(ExportViewModel, AssigningAPresetAgainResetsTheNaming) {
    ExportViewModel vm(SheetRig::engineServices());
    QSignalSpy preset(&vm, &ExportViewModel::namingPresetChanged);
    const ExportNamingOptions keep = vm.naming();
    vm.setNamingPreset(NamingPreset::custom);
    ExportNamingOptions edited = keep;
    edited.includeShootDate = true;
    vm.setNaming(edited);
    vm.setNamingPreset(NamingPreset::custom);
    EXPECT_EQ(vm.naming(), edited);  // custom starts from what is there
    vm.setNamingPreset(NamingPreset::keepOriginal);
    EXPECT_EQ(vm.naming(), keep);
    vm.setNaming(edited);
    vm.setNamingPreset(NamingPreset::keepOriginal);
    EXPECT_EQ(vm.naming(), keep);
    EXPECT_EQ(preset.count(), 2);
}

TEST(ExportViewModel, PrepareResetsTheSheetForTheProject) {
    SheetRig s;
    ExportViewModel& vm = *s.vm;
    vm.setStage(ExportViewModel::Stage::done);
    vm.setMode(ExportBatch::Mode::accurateTranscode);
    vm.setOutputMode(OutputMode::hdOnly);
    vm.setIncludeSubclipSelects(false);
    vm.setSubclipHandleSeconds(2);
    vm.setExportNewOnly(false);
    vm.setBackupError("old");
    vm.setNamingPreset(NamingPreset::projectNameNumber);

    Project p = s.open();
    p.projectName = "";  // set, though empty: the preset falls back to "Project"
    vm.prepare(p);
    EXPECT_EQ(vm.stage(), ExportViewModel::Stage::configure);
    EXPECT_EQ(vm.outputFolder(), s.root / "selects");
    EXPECT_EQ(vm.mode(), ExportBatch::Mode::fastCopy);
    EXPECT_EQ(vm.outputMode(), OutputMode::primaryOnly);
    EXPECT_TRUE(vm.includeSubclipSelects());
    EXPECT_EQ(vm.subclipHandleSeconds(), 0);
    EXPECT_TRUE(vm.exportNewOnly());
    EXPECT_FALSE(vm.backupError());
    EXPECT_EQ(vm.namingPreset(), NamingPreset::keepOriginal);
    EXPECT_EQ(vm.naming(), ExportJobPlanner::presetOptions(NamingPreset::keepOriginal, {}, {}));
    EXPECT_EQ(vm.projectDisplayName(), "");
    vm.setNamingPreset(NamingPreset::projectNameNumber);
    EXPECT_EQ(vm.naming().baseName, "Project");

    p.projectName.reset();
    vm.prepare(p);
    EXPECT_EQ(vm.projectDisplayName(), "Shoot");
}

TEST(ExportViewModel, StartRefusesWithoutFolderRowsOrWhileRunning) {
    SheetRig s;
    ExportViewModel& vm = *s.vm;
    vm.setOutputFolder(std::nullopt);
    vm.start(s.open(), s.rig.store);
    vm.setOutputFolder(s.root / "out");
    vm.setIncludeWholeVideoSelects(false);
    vm.setIncludeSubclipSelects(false);
    vm.start(s.open(), s.rig.store);
    vm.setIncludeWholeVideoSelects(true);
    vm.setStage(ExportViewModel::Stage::running);
    vm.start(s.open(), s.rig.store);
    EXPECT_EQ(vm.engine(), nullptr);
    EXPECT_FALSE(vm.isRunning());
    EXPECT_EQ(vm.cancelStage(), CancelStage::none);
}

TEST(ExportViewModel, RunMarksTheExportedItemsAndRecordsOneBatchAsTwoUndoSteps) {
    SheetRig s;
    const std::size_t undoBefore = s.rig.store.undoDepth();
    const int backupsBefore = s.rig.backups->written;
    s.run();
    ExportViewModel& vm = *s.vm;
    EXPECT_EQ(vm.stage(), ExportViewModel::Stage::done);
    ASSERT_TRUE(vm.result());
    EXPECT_EQ(vm.result()->succeeded.size(), 2u);
    EXPECT_EQ(s.rig.backups->written, backupsBefore + 1);
    EXPECT_TRUE(fs::exists(s.root / "selects" / "A001.mp4"));

    const Project& p = s.open();
    EXPECT_TRUE(p.videos[0].exportedAt);
    EXPECT_TRUE(p.videos[0].subclips[0].exportedAt);
    ASSERT_EQ(p.exportBatches.size(), 1u);
    const ExportBatch& batch = p.exportBatches[0];
    EXPECT_TRUE(isUuidString(batch.id));
    EXPECT_EQ(QString::fromStdString(batch.id).toUpper().toStdString(), batch.id);
    EXPECT_EQ(batch.outputFolder, (s.root / "selects").string());
    EXPECT_EQ(batch.createdAt, s.startedAt);
    EXPECT_TRUE(batch.completedAt);
    EXPECT_EQ(batch.succeededCount, 2);
    EXPECT_EQ(batch.failedCount, 0);
    EXPECT_FALSE(batch.cancelled);
    EXPECT_EQ(batch.outputMode, OutputMode::primaryOnly);
    EXPECT_EQ(s.rig.store.undoDepth(), undoBefore + 2);
    EXPECT_TRUE(s.rig.store.isDirty());

    s.rig.store.undo();
    EXPECT_TRUE(s.open().exportBatches.empty());
    EXPECT_TRUE(s.open().videos[0].exportedAt);
    s.rig.store.undo();
    EXPECT_FALSE(s.open().videos[0].exportedAt);
    EXPECT_FALSE(s.open().videos[0].subclips[0].exportedAt);

    // Exported items drop out of the next plan unless the sheet exports them again.
    s.rig.store.redo();
    EXPECT_TRUE(vm.planJobs(s.open()).empty());
    vm.setExportNewOnly(false);
    EXPECT_EQ(vm.planJobs(s.open()).size(), 2u);
    vm.resetToConfigure();
    EXPECT_EQ(vm.stage(), ExportViewModel::Stage::configure);
    EXPECT_FALSE(vm.result());
}

// An editor exports, is asked for a longer subclip, another grade or a turned picture, changes it and exports again:
// with "Export new only" the next plan offers exactly what now writes differently, and nothing after no such change.
TEST(ExportViewModel, ItemsChangedSinceTheirExportAreOfferedAgain) {
    ColorAdjustment lifted;
    lifted.enabled = true;
    lifted.exposure = 1.5;
    ColorAdjustment switchedOff = lifted;
    switchedOff.enabled = false;
    switchedOff.exposure = 0.5;  // a slider moved on a grade that is off changes no picture
    ColorAdjustment lut = lifted;
    lut.lutId = "LUT-1";
    const std::vector<std::string> none, subclipAlone = {"sub:c1:s1"}, both = {"whole:c1", "sub:c1:s1"};
    struct Case {
        const char* name;
        ProjectEdit<> edit;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        {"no change", {}, none},
        {"a rating", clip_edits::setRating("c1", 4), none},
        {"the subclip's range 0-0.5 s to 0-0.9 s", subclip_edits::setSubclipRange("c1", "s1", 0, 0.9), subclipAlone},
        {"a grade of +1.5", clip_edits::setColorAdjustment("c1", lifted), both},
        {"the same grade again", clip_edits::setColorAdjustment("c1", lifted), none},
        {"a LUT", clip_edits::setColorAdjustment("c1", lut), both},
        {"the grade switched off", clip_edits::setColorAdjustment("c1", switchedOff), both},
        {"the switched-off grade's slider", clip_edits::setColorAdjustment("c1", [&] {
             ColorAdjustment moved = switchedOff;
             moved.contrast = 0.3;
             return moved;
         }()),
         none},
        {"a rotation", clip_edits::setManualRotation("c1", 90), both},
        {"another rotation", clip_edits::setManualRotation("c1", 180), both},
    };
    SheetRig s;
    s.run();
    const auto offered = [&] {
        std::vector<std::string> ids;
        for (const ExportRowJob& row : s.vm->planJobs(s.open())) ids.push_back(row.id);
        return ids;
    };
    for (const Case& c : cases) {
        if (!c.edit.isNoOp()) s.rig.store.apply(c.edit);
        EXPECT_EQ(offered(), c.offered) << c.name;
        if (c.offered.empty()) continue;
        s.vm->resetToConfigure();
        s.run();
        EXPECT_EQ(offered(), none) << c.name << ": exported again as it now is";
    }

    // Undoing a change brings back what was exported: nothing is new.
    s.rig.store.apply(clip_edits::setColorAdjustment("c1", lifted));
    EXPECT_EQ(offered(), both);
    s.rig.store.undo();
    EXPECT_EQ(offered(), none);
}

// What a run records is what its rows were planned from: an item changed while the run goes on is new afterwards.
TEST(ExportViewModel, AnItemChangedDuringTheRunIsNewAfterIt) {
    SheetRig s;
    s.run([&] { s.rig.store.apply(subclip_edits::setSubclipRange("c1", "s1", 0.2, 0.9)); });
    EXPECT_TRUE(s.open().videos[0].subclips[0].exportedAt);
    const std::vector<ExportRowJob> rows = s.vm->planJobs(s.open());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "sub:c1:s1");
}

TEST(ExportViewModel, ARunWithoutSuccessStillRecordsItsBatch) {
    SheetRig s;
    fs::remove(s.media / "A001.mp4");
    const std::size_t undoBefore = s.rig.store.undoDepth();
    s.run();
    ASSERT_TRUE(s.vm->result());
    EXPECT_TRUE(s.vm->result()->succeeded.empty());
    const Project& p = s.open();
    EXPECT_FALSE(p.videos[0].exportedAt);
    ASSERT_EQ(p.exportBatches.size(), 1u);
    EXPECT_EQ(p.exportBatches[0].succeededCount, 0);
    EXPECT_EQ(p.exportBatches[0].failedCount, 2);
    EXPECT_EQ(s.rig.store.undoDepth(), undoBefore + 2);
}

// A copy of the project opened elsewhere, whose own media folder holds another file at the clip's place while the
// stored file is not what the project recorded either: every row of the clip is refused without a byte read, though
// the stored file's folder is approved for the copy.
TEST(ExportViewModel, TheRowsOfAClipWhoseFileIsNotItsOwnAreRefusedUnread) {
    // Also when another project is opened as the run starts: the answer is the started project's, not the next one's.
    for (const bool switched : {false, true}) {
        SheetRig s;
        const fs::path copy = s.root / "Copy" / "Shoot.qvdorvik";
        test::writeFile(s.root / "Copy" / "media" / "A001.mp4", "another file");
        Project stored = s.open();
        stored.videos.editById("c1", [](VideoItem& c) {
            c.sourceImportMode = SourceImportMode::copied;
            c.contentHash = std::string(64, '0');
        });
        s.rig.io->files[copy] = stored;
        test::await(s.rig.store.open(copy));
        ASSERT_TRUE(s.rig.store.pointsAtForeignFile("c1", (s.media / "A001.mp4").string()));
        s.rig.roots->approveRoot(s.media, copy.string());
        const Project other = s.project("Q", s.root / "Other.qvdorvik", "A001.mp4");
        s.run([&] {
            if (switched) s.rig.store.setProject(other);
        });
        ASSERT_TRUE(s.vm->result());
        EXPECT_TRUE(s.vm->result()->succeeded.empty()) << switched;
        ASSERT_EQ(s.vm->result()->failed.size(), 2u);
        for (const ExportRowFailure& failure : s.vm->result()->failed)
            EXPECT_NE(failure.error.find(": neither the file at its stored path nor the one in the project's media "
                                         "folder is the clip's own"),
                      std::string::npos)
                << switched << failure.error;
        EXPECT_FALSE(fs::exists(s.root / "selects" / "A001.mp4"));
    }
}

TEST(ExportViewModel, TheOutcomeGoesOnlyIntoTheProjectTheRunStartedFor) {
    SheetRig s;
    const Project other = s.project("Q", s.root / "Other.qvdorvik", "A001.mp4");
    std::size_t undoAfterSwitch = 0;
    s.run([&] {
        s.rig.store.setProject(other);
        undoAfterSwitch = s.rig.store.undoDepth();
    });
    EXPECT_EQ(s.vm->stage(), ExportViewModel::Stage::done);
    ASSERT_TRUE(s.vm->result());
    EXPECT_EQ(s.open().id, "Q");
    EXPECT_TRUE(s.open().exportBatches.empty());
    EXPECT_FALSE(s.open().videos[0].exportedAt);
    EXPECT_EQ(s.rig.store.undoDepth(), undoAfterSwitch);
}

TEST(ExportViewModel, TheBackupsOwnOutcomeDecidesTheBackupWarning) {
    {
        SCOPED_TRACE("a stale error stays where it is");
        SheetRig s;
        s.rig.store.setLastError(ProjectStoreError(ProjectStoreErrorKind::backupFailed, "Earlier failure"));
        s.run();
        EXPECT_FALSE(s.vm->backupError());
        ASSERT_TRUE(s.rig.store.lastError());
        EXPECT_EQ(s.rig.store.lastError()->underlyingDescription(), "Earlier failure");
    }
    {
        SCOPED_TRACE("a failed backup warns and the export runs");
        SheetRig s;
        s.rig.backups->fail = "No space left on device";
        s.run();
        EXPECT_EQ(s.vm->backupError(), "No space left on device");
        EXPECT_FALSE(s.rig.store.lastError());
        ASSERT_TRUE(s.vm->result());
        EXPECT_EQ(s.vm->result()->succeeded.size(), 2u);
    }
}

TEST(ExportViewModel, ProgressReachesTheSheetAndCancelGoesThroughTheEngine) {
    SheetRig s;
    QSignalSpy progress(s.vm.get(), &ExportViewModel::progressChanged);
    s.run([&] {
        ASSERT_NE(s.vm->engine(), nullptr);
        // The output folder is made off the GUI thread first: cancel once the first row has begun.
        ASSERT_TRUE(progress.count() > 0 || progress.wait(10000));
        s.vm->engine()->cancel();
        EXPECT_EQ(s.vm->cancelStage(), CancelStage::graceful);
    });
    EXPECT_GT(progress.count(), 0);
    ASSERT_TRUE(s.vm->result());
    // The whole clip was in flight when the cancel came; the subclip row never started.
    EXPECT_EQ(s.vm->result()->succeeded.size(), 1u);
    const ExportBatch& batch = s.open().exportBatches.at(0);
    EXPECT_TRUE(batch.cancelled);
    EXPECT_EQ(batch.cancelledCount, 1);
    EXPECT_EQ(batch.failedCount, 0);
    EXPECT_EQ(batch.cancelled, s.vm->result()->cancelled);
    EXPECT_EQ(batch.cancelledCount, s.vm->result()->cancelledCount);
    EXPECT_EQ(batch.failedCount, int64_t(s.vm->result()->failed.size()) - s.vm->result()->cancelledCount);
}

namespace {

ExportEngine::Services realServices() {
    ExportEngine::Services s;
    s.prepareSidecar = &CameraSidecarCopy::prepareSidecar;
    s.writeManifest = &ManifestWriter::write;
    return s;
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = test::readFile(entry.path());
    return files;
}

// The open project's clip with the camera sidecar `name` (holding `content`) beside its media file.
void giveSidecar(SheetRig& s, const std::string& name, const std::string& content) {
    test::writeFile(s.media / name, content);
    Project p = s.open();
    VideoItem clip = p.videos[0];
    clip.sidecarPath = (s.media / name).string();
    clip.sidecarType = SidecarType::xml;
    p.videos.set(0, clip);
    s.rig.store.setProject(p);
    s.vm = std::make_shared<ExportViewModel>(realServices(), [&s] { return s.startedAt; });
    s.vm->prepare(s.open());
}

}  // namespace

// Exporting into folders that hold files named like the export's own: each of them stays as it was, byte for byte,
// the export's files take the next names free of all of them, and the manifest names the files written.
TEST(ExportViewModel, NeverReplacesFilesAlreadyInTheOutputFolders) {
    SheetRig s;
    giveSidecar(s, "A001M01.XML", R"(<Clip name="A001"/>)");
    s.vm->setOutputMode(OutputMode::primaryAndHd);
    const fs::path out = s.root / "selects";
    test::writeFile(out / "A001.mp4", "the user's own A001");
    test::writeFile(out / "a001 (2).xml", "the user's own sidecar");  // a sidecar of that stem would take it
    test::writeFile(out / "HD" / "A001 (3).mp4", "the user's own HD file");
    const auto before = filesIn(out);
    const std::vector<ExportRowJob> planned = s.vm->planJobs(s.open());
    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[0].destinationPath, (out / "A001 (4).mp4").string()) << "the preview names what the run writes";

    s.run();
    const auto after = filesIn(out);
    for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name;
    ASSERT_TRUE(s.vm->result());
    const ExportBatchResult& result = *s.vm->result();
    ASSERT_EQ(result.succeeded.size(), 2u) << (result.failed.empty() ? "" : result.failed[0].error);
    EXPECT_EQ(result.succeeded[0].destinationPath, (out / "A001 (4).mp4").string());
    EXPECT_EQ(result.succeeded[0].hdOutputPath, (out / "HD" / "A001 (4).mp4").string());
    EXPECT_EQ(after.at("A001 (4).mp4"), test::readFile(s.media / "A001.mp4"));
    EXPECT_EQ(after.at("A001 (4).XML"), R"(<Clip name="A001"/>)");

    ASSERT_TRUE(result.manifestSidecarPath);
    const QJsonObject manifest =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::readFile(*result.manifestSidecarPath))).object();
    std::map<std::string, std::string> written;
    for (const auto& row : manifest["rows"].toArray())
        written[row.toObject()["rowId"].toString().toStdString()] =
            row.toObject()["destinationPath"].toString().toStdString();
    EXPECT_EQ(written.at("whole:c1"), (out / "A001 (4).mp4").string());
    EXPECT_EQ(written.at("sub:c1:s1"), result.succeeded[1].destinationPath);
    EXPECT_TRUE(fs::exists(result.succeeded[1].destinationPath));
}

// A received project whose "selects" (or the "HD" in it) is a link to a folder of the user's: the default export
// has no folder and says where the link leads, so nothing is written there; a folder the user chooses is used as
// chosen, even that same link. A default folder that turns into a link after the sheet was prepared is dropped at
// the start, and nothing runs.
TEST(ExportViewModel, ADefaultFolderThatIsALinkIsNotExportedInto) {
    for (const fs::path& linked : {fs::path("selects"), fs::path("selects") / "HD"}) {
        SCOPED_TRACE(linked.string());
        SheetRig s;
        const fs::path user = s.root / "user files";
        test::writeFile(user / "A001.mp4", "the user's own");
        fs::create_directories((s.root / linked).parent_path());
        fs::create_directory_symlink(user, s.root / linked);
        const auto before = test::listing(user);
        s.vm->prepare(s.open());
        EXPECT_EQ(s.vm->outputFolder(), std::nullopt);
        EXPECT_EQ(s.vm->outputFolderNotice(),
                  QStringLiteral("\u201C%1\u201D in the project's folder is a link to \u201C%2\u201D. Choose a folder "
                                 "for the export.")
                      .arg(QString::fromStdString(linked.generic_string()), QString::fromStdString(user.string())));
        s.vm->start(s.open(), s.rig.store);
        EXPECT_FALSE(s.vm->isRunning());
        EXPECT_EQ(test::listing(user), before);

        s.vm->setOutputFolder(s.root / "selects");
        EXPECT_EQ(s.vm->outputFolder(), s.root / "selects");
        EXPECT_EQ(s.vm->outputFolderNotice(), std::nullopt);
    }

    // Looked at once more by the run, off the window's thread: nothing runs and the sheet is back at its settings.
    SheetRig s;
    EXPECT_EQ(s.vm->outputFolder(), s.root / "selects");
    const fs::path user = s.root / "user files";
    fs::create_directories(user);
    fs::create_directory_symlink(user, s.root / "selects");
    QSignalSpy finished(s.vm.get(), &ExportViewModel::runFinished);
    s.vm->start(s.open(), s.rig.store);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(60000));
    EXPECT_FALSE(s.vm->isRunning());
    EXPECT_EQ(s.vm->stage(), ExportViewModel::Stage::configure);
    EXPECT_FALSE(s.vm->result());
    EXPECT_EQ(s.vm->outputFolder(), std::nullopt);
    EXPECT_TRUE(s.vm->outputFolderNotice());
    EXPECT_TRUE(s.open().exportBatches.empty());
    EXPECT_TRUE(fs::is_empty(user));
}

// The project's own "selects" turned into something else after Start has judged it and before the run opens it: a
// link to a folder of the user's (yet to be made, or a real folder moved aside), a file, a link leading nowhere. The run
// opens it below the project's folder without following a link, so nothing lands in the link's target, the file is
// kept, nothing is made where the dangling link points, and no row succeeds.
TEST(ExportViewModel, ADefaultFolderThatBecomesALinkJustAfterStartReceivesNothing) {
    struct Case {
        const char* name;
        bool existed;
        std::function<void(const fs::path& selects, const fs::path& user)> plant;
    };
    const auto link = [](const fs::path& selects, const fs::path& user) { fs::create_directory_symlink(user, selects); };
    const std::vector<Case> cases = {
        {"yet to be made, a link", false, link},
        {"a real folder swapped for a link", true, link},
        {"a file", false, [](const fs::path& selects, const fs::path&) { test::writeFile(selects, "a file"); }},
        {"a link leading nowhere", false,
         [](const fs::path& selects, const fs::path& user) { fs::create_directory_symlink(user / "new", selects); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetRig s;
        const fs::path selects = s.root / "selects";
        if (c.existed) fs::create_directories(selects);
        const fs::path user = s.root / "user files";
        test::writeFile(user / "A001.mp4", "the user's own");
        const auto before = test::listing(user);
        ASSERT_EQ(s.vm->outputFolder(), selects);
        s.vm->setFolderOpeningHook([&](const fs::path& folder) {
            if (fs::exists(folder)) fs::rename(folder, s.root / "selects, moved aside");
            c.plant(folder, user);
        });

        s.run();
        EXPECT_EQ(test::listing(user), before);
        EXPECT_FALSE(fs::exists(user / "new"));
        ASSERT_TRUE(s.vm->result());
        EXPECT_TRUE(s.vm->result()->succeeded.empty());
        EXPECT_FALSE(s.vm->result()->failed.empty());
        EXPECT_FALSE(s.vm->result()->manifestSidecarPath);
        if (fs::is_regular_file(fs::symlink_status(selects))) {
            EXPECT_EQ(test::readFile(selects), "a file");
        }
        if (c.existed) {
            EXPECT_TRUE(fs::is_empty(s.root / "selects, moved aside"));
        }
    }
}

// A sidecar the export refuses (one the import used to attach by its name alone) leaves the row failed, but its
// sentence says the clip's file was written, and the clip counts as exported: "Export new only" does not offer
// it again.
TEST(ExportViewModel, ARefusedSidecarSaysTheFileWasWrittenAndTheClipCountsAsExported) {
    SheetRig s;
    giveSidecar(s, "A001M01.XML", R"(<NonRealTimeMeta><Duration value="25"/></NonRealTimeMeta>)");
    s.run();
    ASSERT_TRUE(s.vm->result());
    const ExportBatchResult& result = *s.vm->result();
    ASSERT_EQ(result.failed.size(), 1u);
    const fs::path written = s.root / "selects" / "A001.mp4";
    EXPECT_EQ(result.failed[0].error,
              "A001.mp4 was written; sidecar copy: sidecar content does not look like camera metadata for A001, "
              "refusing to copy: " + (s.media / "A001M01.XML").string());
    EXPECT_EQ(result.failed[0].destinationPath, written.string());
    EXPECT_EQ(test::readFile(written), test::readFile(s.media / "A001.mp4"));
    EXPECT_EQ(result.failedRowsWithFile, std::vector<std::string>{"whole:c1"});
    EXPECT_TRUE(s.open().videos[0].exportedAt);
    EXPECT_TRUE(s.vm->planJobs(s.open()).empty());
    EXPECT_EQ(s.open().exportBatches.at(0).failedCount, 1);
}

// The folder the user chose, swapped for a link to a folder of someone else's right after Start (someone who can
// write beside it, on a shared or removable drive): the run has opened the chosen folder by then and writes through
// that alone. Nothing lands in the link's target and its sweep removes nothing there, not even a leftover of the
// application's own shape; the rows say the destination is no longer reachable, and no manifest is written.
TEST(ExportViewModel, AFolderSwappedForALinkRightAfterStartReceivesNothing) {
    SheetRig s;
    giveSidecar(s, "A001M01.XML", R"(<Clip name="A001"/>)");
    s.vm->setOutputMode(OutputMode::primaryAndHd);
    const fs::path chosen = s.root / "chosen";
    const fs::path theirs = s.root / "theirs";
    fs::create_directories(chosen);
    test::writeFile(theirs / "A001.mp4", "their own A001");
    const fs::path leftover =
        theirs / (".tmp." + std::to_string(test::endedProcess()) + "." + newUuidString() + ".mp4");
    test::writeFile(leftover, "an ended export's bytes, as far as its shape tells");
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(2));
    const auto before = test::listing(theirs);
    s.vm->setOutputFolder(chosen);
    s.vm->setFolderOpenedHook([&](const fs::path& folder) {
        fs::rename(folder, s.root / "chosen, moved aside");
        fs::create_directory_symlink(theirs, folder);
    });

    s.run();
    EXPECT_EQ(test::listing(theirs), before);
    ASSERT_TRUE(s.vm->result());
    const ExportBatchResult& result = *s.vm->result();
    EXPECT_TRUE(result.succeeded.empty());
    ASSERT_EQ(result.failed.size(), 2u);
    for (const ExportRowFailure& failure : result.failed)
        EXPECT_EQ(failure.error, "The destination folder \u201C" + chosen.string() + "\u201D is no longer reachable.");
    EXPECT_FALSE(result.manifestSidecarPath);
    EXPECT_TRUE(fs::is_empty(s.root / "chosen, moved aside")) << "not even its HD folder is made";
}

// No row succeeded, each says `folder` is no longer reachable, and the done screen offers no Reveal.
void expectEveryRowSaysGone(const SheetRig& s, const fs::path& folder) {
    ASSERT_TRUE(s.vm->result());
    const ExportBatchResult& result = *s.vm->result();
    EXPECT_TRUE(result.succeeded.empty());
    ASSERT_FALSE(result.failed.empty());
    for (const ExportRowFailure& failure : result.failed)
        EXPECT_EQ(failure.error, "The destination folder \u201C" + folder.string() + "\u201D is no longer reachable.");
    EXPECT_TRUE(result.outputFolderUnreachable);
    EXPECT_NE(result.manifestError.value_or("").find("no longer reachable"), std::string::npos)
        << result.manifestError.value_or("(none)");
}

// A folder the user chose, then, before Start, swapped for a link to someone else's folder, or gone with its drive
// (unmounted lazily: its mount point is an empty folder of the disk below again): in either mode every row says the
// folder is no longer reachable, nothing is written there or through the folder still open, nothing counts as
// exported and the done screen offers no Reveal.
TEST(ExportViewModel, AChosenFolderSwappedOrGoneBeforeStartReceivesNothingAndNothingCountsAsExported) {
    struct Case {
        const char* name;
        ExportBatch::Mode mode;
        bool unmount;
    };
    for (const Case& c : {Case{"swapped, fast copy", ExportBatch::Mode::fastCopy, false},
                          Case{"swapped, re-encoded", ExportBatch::Mode::accurateTranscode, false},
                          Case{"drive gone, fast copy", ExportBatch::Mode::fastCopy, true},
                          Case{"drive gone, re-encoded", ExportBatch::Mode::accurateTranscode, true}}) {
        SCOPED_TRACE(c.name);
        SheetRig s;
        s.vm->setMode(c.mode);
        const fs::path real = s.root / "drive";
        fs::create_directories(real / "out");
        std::unique_ptr<test::FuseDrive> view;
        fs::path chosen = real / "out";
        if (c.unmount) {
            std::string whyNot;
            view = test::FuseDrive::viewOf(real, whyNot);
            if (!view) GTEST_SKIP() << "needs a FUSE view: " << whyNot;
            chosen = *view / "out";
        }
        const fs::path theirs = s.root / "theirs";
        test::writeFile(theirs / "A001.mp4", "their own A001");
        const auto before = test::listing(theirs);
        s.vm->setOutputFolder(chosen);
        background::settle();  // chosen and held
        if (c.unmount) {
            ASSERT_TRUE(view->unmountLazily());
            fs::create_directories(chosen.parent_path());  // a fixed mount point stays as a folder
        } else {
            fs::rename(chosen, s.root / "out, moved aside");
            fs::create_directory_symlink(theirs, chosen);
        }

        s.run();
        expectEveryRowSaysGone(s, chosen);
        EXPECT_EQ(test::listing(theirs), before);
        EXPECT_TRUE(fs::is_empty(c.unmount ? real / "out" : s.root / "out, moved aside"))
            << "nothing through the folder still open either";
        if (c.unmount) {
            EXPECT_FALSE(fs::exists(chosen)) << "nothing made in the bare mount point";
        }
        EXPECT_FALSE(s.open().videos[0].exportedAt);
        EXPECT_FALSE(s.vm->planJobs(s.open()).empty()) << "offered again";
    }
}

// A chosen folder yet to be made when it was chosen, exported into twice: the second run writes beside what the first
// wrote there, under names of its own; nothing of the first is replaced.
TEST(ExportViewModel, ASecondRunIntoAChosenFolderMadeByTheFirstNamesAroundItsFiles) {
    SheetRig s;
    const fs::path chosen = s.root / "new" / "out";
    s.vm->setOutputFolder(chosen);
    s.vm->setExportNewOnly(false);
    s.run();
    ASSERT_TRUE(s.vm->result());
    ASSERT_FALSE(s.vm->result()->succeeded.empty());
    const auto first = test::listing(chosen);
    s.run();
    ASSERT_TRUE(s.vm->result());
    ASSERT_FALSE(s.vm->result()->succeeded.empty());
    const auto second = test::listing(chosen);
    for (const auto& [name, bytes] : first) EXPECT_EQ(second.at(name), bytes) << name;
    EXPECT_EQ(second.size(), first.size() + s.vm->result()->succeeded.size()) << "every file of the second run is new";
}

// The project's own "selects" is made only inside the project's folder as it was opened: with the project's drive
// gone before Start, nothing is made in the bare mount point (neither "selects" nor a project file), the rows say the
// folder is no longer reachable and nothing counts as exported.
TEST(ExportViewModel, TheDefaultFolderOfAProjectWhoseDriveIsGoneReceivesNothing) {
    SheetRig s;
    const fs::path real = s.root / "drive";
    fs::create_directories(real);
    std::string whyNot;
    const auto view = test::FuseDrive::viewOf(real, whyNot);
    if (!view) GTEST_SKIP() << "needs a FUSE view: " << whyNot;
    const fs::path file = *view / "Shoot.qvdorvik";
    s.rig.io->files[file] = s.project("P", file, "A001.mp4");
    s.rig.roots->approveRoot(s.media, file.string());
    test::await(s.rig.store.open(file));
    ASSERT_TRUE(s.rig.store.projectFolder());
    s.vm->prepare(s.open());
    ASSERT_EQ(s.vm->outputFolder(), *view / "selects");
    ASSERT_TRUE(view->unmountLazily());

    s.run();
    expectEveryRowSaysGone(s, *view / "selects");
    EXPECT_TRUE(fs::is_empty(view->path())) << "nothing made in the bare mount point";
    EXPECT_FALSE(fs::exists(real / "selects")) << "nor through the folder still open";
    EXPECT_FALSE(s.open().videos[0].exportedAt);
}
