#include "StoreFakes.h"
#include "TestProjects.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;

const fs::path kFile = "/projects/P1.qvdorvik";

// A rig whose store has the project at kFile open.
struct Opened : StoreRig {
    explicit Opened(Project p = makeProject(3)) {
        io->files[kFile] = std::move(p);
        QCoro::waitFor(store.open(kFile));
    }
    const Project& project() const { return *store.project(); }
    std::string notes() const { return clip(project(), 0).notes.value_or(""); }
};

TEST(ProjectStore, OpenPublishesTheProjectCleanAndRecordsIt) {
    Opened r;
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(r.store.fileURL(), kFile);
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_FALSE(r.store.statusMessage());
    EXPECT_FALSE(r.store.lastError());
    EXPECT_EQ(r.saver->made, 1);
    ASSERT_EQ(r.store.recentProjects().size(), 1u);
    EXPECT_EQ(r.store.recentProjects()[0].filePath, kFile.string());
}

TEST(ProjectStore, OpenMigratesLegacyReviewedFlags) {
    Project p = makeProject(2);
    p.videos.edit(1, [&](VideoItem& c) { c.rating = 2; });
    Opened r(p);
    EXPECT_TRUE(clip(r.project(), 1).reviewed);
    EXPECT_FALSE(clip(r.project(), 0).reviewed);
    EXPECT_EQ(r.project().updatedAt, p.updatedAt) << "the migration does not stamp the project";
    EXPECT_TRUE(r.store.isDirty());
    EXPECT_EQ(r.saver->schedules, 1);
    EXPECT_EQ(r.store.statusMessage(), QStringLiteral("Migrated reviewed flags on legacy clips."));
    EXPECT_EQ(r.store.undoDepth(), 0u);
}

TEST(ProjectStore, FailedOpenKeepsTheOpenProject) {
    Opened r;
    r.store.setStatusMessage(QStringLiteral("busy"));
    r.store.setRating("c1", 3);
    QCoro::waitFor(r.store.open("/projects/missing.qvdorvik"));
    EXPECT_EQ(r.store.fileURL(), kFile);
    EXPECT_EQ(clip(r.project(), 0).rating, 3);
    EXPECT_EQ(r.store.undoDepth(), 1u);
    EXPECT_FALSE(r.store.statusMessage());
    ASSERT_TRUE(r.store.lastError());
    EXPECT_EQ(r.store.lastError()->kind(), ProjectStoreError::Kind::openFailed);
    EXPECT_STREQ(r.store.lastError()->what(),
                 "Open failed: Failed to read /projects/missing.qvdorvik: No such file or directory");
}

TEST(ProjectStore, UndoKeepsTheLatestFiftyStates) {
    Opened r;
    for (int i = 1; i <= 60; ++i) r.store.edit(true, [i](Project& p) { p.notes = std::to_string(i); });
    EXPECT_EQ(r.store.undoDepth(), 50u);
    for (int i = 0; i < 50; ++i) r.store.undo();
    EXPECT_EQ(r.project().notes, "10");
    EXPECT_FALSE(r.store.canUndo());
    r.store.undo();  // empty stack: nothing happens
    EXPECT_EQ(r.project().notes, "10");
    EXPECT_EQ(r.store.redoDepth(), 50u);
}

TEST(ProjectStore, UndoRedoRestoreContentWithAFreshStamp) {
    Opened r;
    r.store.setRating("c1", 4);
    const Project afterEdit = r.project();
    r.store.setDirty(false);
    r.store.undo();
    EXPECT_EQ(clip(r.project(), 0).rating, 0);
    EXPECT_TRUE(r.store.isDirty());
    EXPECT_EQ(r.store.redoDepth(), 1u) << "replaying takes no snapshot";
    r.store.redo();
    EXPECT_EQ(clip(r.project(), 0).rating, 4);
    EXPECT_GE(r.project().updatedAt, afterEdit.updatedAt);
    EXPECT_EQ(r.saver->schedules, 3);

    // Any new snapshot empties the redo stack, even for an edit that changes nothing.
    r.store.undo();
    r.store.toggleFavorite("no such clip");
    EXPECT_EQ(r.store.redoDepth(), 0u);
}

TEST(ProjectStore, UndoAllowsTheNextSaveToShrinkTheFile) {
    Opened r(makeProject(2));
    r.store.edit(true, [](Project& p) { p.videos = ClipList{makeClip("c1"), makeClip("c2"), makeClip("c3")}; });
    QCoro::waitFor(r.store.save());
    r.store.undo();
    QCoro::waitFor(r.store.save());
    EXPECT_FALSE(r.store.lastError());
    EXPECT_EQ(r.io->files[kFile].videos.size(), 2u);
}

TEST(ProjectStore, BatchesTakeOneSnapshot) {
    Opened r(makeProject(20));
    r.store.batch([&] {
        for (int i = 1; i <= 20; ++i) r.store.setRating("c" + std::to_string(i), 5);
        r.store.batch([&] { r.store.toggleFavorite("c1"); });
    });
    EXPECT_EQ(r.store.undoDepth(), 1u);
    r.store.undo();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(clip(r.project(), i).rating, 0);
    EXPECT_FALSE(clip(r.project(), 0).favorite);

    ColorAdjustment grade;
    grade.contrast = 20;
    r.store.applyColorAdjustmentToVideos({"c1", "c2", "c3"}, grade);
    EXPECT_EQ(r.store.undoDepth(), 1u);
    EXPECT_EQ(clip(r.project(), 2).colorAdjustment, grade);
    r.store.setRating("c4", 1);
    EXPECT_EQ(r.store.undoDepth(), 2u) << "the batch flag is restored afterwards";
}

TEST(ProjectStore, WhichEditsTakeASnapshot) {
    struct Case {
        const char* name;
        std::function<void(ProjectStore&)> edit;
        bool snapshot;
    };
    const Case cases[] = {
        {"setRating", [](ProjectStore& s) { s.setRating("c1", 2); }, true},
        {"toggleFavorite", [](ProjectStore& s) { s.toggleFavorite("c1"); }, true},
        {"toggleSelectedForExport", [](ProjectStore& s) { s.toggleSelectedForExport("c1"); }, true},
        {"toggleReviewed", [](ProjectStore& s) { s.toggleReviewed("c1"); }, true},
        {"toggleRejected", [](ProjectStore& s) { s.toggleRejected("c1"); }, true},
        {"toggleSpeechMark", [](ProjectStore& s) { s.toggleSpeechMark("c1"); }, true},
        {"setColorAdjustment", [](ProjectStore& s) { s.setColorAdjustment("c1", ColorAdjustment{}); }, true},
        {"dismissLogSuggestion", [](ProjectStore& s) { s.dismissLogSuggestion("c1"); }, true},
        {"setSubclipRating", [](ProjectStore& s) { s.setSubclipRating("c1", "s1", 3); }, true},
        {"toggleSubclipFavorite", [](ProjectStore& s) { s.toggleSubclipFavorite("c1", "s1"); }, true},
        {"toggleSubclipSelected", [](ProjectStore& s) { s.toggleSubclipSelected("c1", "s1"); }, true},
        {"deleteSubclip", [](ProjectStore& s) { s.deleteSubclip("c1", "s1"); }, true},
        {"deleteSubclips", [](ProjectStore& s) { s.deleteSubclips({{"c1", "s1"}}); }, true},
        {"setNotes", [](ProjectStore& s) { s.setNotes("c1", "n"); }, false},
        {"addTag", [](ProjectStore& s) { s.addTag("c1", "t"); }, false},
        {"removeTag", [](ProjectStore& s) { s.removeTag("c1", "t"); }, false},
        {"setManualRotation", [](ProjectStore& s) { s.setManualRotation("c1", 90); }, false},
        {"applyDetectedLogFormat", [](ProjectStore& s) { s.applyDetectedLogFormat("c1", DetectedLogFormat::unknown, 0); }, false},
        {"markLogFormatBackfillCompleted", [](ProjectStore& s) { s.markLogFormatBackfillCompleted(); }, false},
        {"markVideosSelected", [](ProjectStore& s) { s.markVideosSelected({"c1"}); }, false},
        {"clearVideoSelects", [](ProjectStore& s) { s.clearVideoSelects({"c1"}); }, false},
        {"addSubclip", [](ProjectStore& s) { s.addSubclip("c1", 0, 1); }, false},
        {"setSubclipRange", [](ProjectStore& s) { s.setSubclipRange("c1", "s1", 0, 1); }, false},
        {"renameSubclip", [](ProjectStore& s) { s.renameSubclip("c1", "s1", "x"); }, false},
        {"markSubclipsSelected", [](ProjectStore& s) { s.markSubclipsSelected({{"c1", "s1"}}); }, false},
        {"clearSubclipSelects", [](ProjectStore& s) { s.clearSubclipSelects({{"c1", "s1"}}); }, false},
    };
    VideoItem c1 = makeClip("c1");
    c1.subclips.push_back(makeSubclip("c1", "s1", 1));
    c1.reviewed = true;  // so that opening migrates nothing
    for (const Case& c : cases) {
        Opened r(makeProject({c1, makeClip("c2")}));
        const auto before = r.project().updatedAt;
        c.edit(r.store);
        EXPECT_EQ(r.store.undoDepth(), c.snapshot ? 1u : 0u) << c.name;
        EXPECT_TRUE(r.store.isDirty()) << c.name;
        EXPECT_EQ(r.saver->schedules, 1) << c.name;
        EXPECT_GT(r.project().updatedAt, before) << c.name;
    }
}

TEST(ProjectStore, UnknownIdsStillCountAsEditsButEmptyInputsDoNothing) {
    Opened r;
    const Project before = r.project();
    r.store.setRating("nope", 3);
    EXPECT_EQ(r.project().videos, before.videos);
    EXPECT_TRUE(r.store.isDirty());
    EXPECT_EQ(r.store.undoDepth(), 1u);
    EXPECT_FALSE(r.store.addSubclip("nope", 0, 1));
    EXPECT_EQ(r.store.markVideosSelected({}), 0);
    EXPECT_EQ(r.saver->schedules, 3);

    r.store.addTag("c1", " \n ");
    r.store.deleteSubclips({});
    r.store.applyColorAdjustmentToVideos({}, std::nullopt);
    EXPECT_EQ(r.saver->schedules, 3);
    EXPECT_EQ(r.store.undoDepth(), 1u);

    r.store.addTag("c1", "  dawn \n");
    EXPECT_EQ(clip(r.project(), 0).tags, std::vector<std::string>{"dawn"});
}

TEST(ProjectStore, NotesAreUndoneWithTheEditBeforeThem) {
    Opened r;
    r.store.setRating("c1", 2);
    r.store.setNotes("c1", "later");
    r.store.undo();
    EXPECT_EQ(r.notes(), "");
    EXPECT_EQ(clip(r.project(), 0).rating, 0);
    r.store.redo();
    EXPECT_EQ(r.notes(), "later");
}

TEST(ProjectStore, WithoutAProjectNothingHappens) {
    StoreRig r;
    QSignalSpy saving(&r.store, &ProjectStore::isSavingChanged);
    r.store.setRating("c1", 3);
    EXPECT_EQ(r.store.markSubclipsSelected({{"c1", "s1"}}), 0);
    EXPECT_FALSE(r.store.addSubclip("c1", 0, 1));
    QCoro::waitFor(r.store.save());
    QCoro::waitFor(r.store.backupNow());
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_EQ(saving.count(), 0);
    EXPECT_EQ(r.store.undoDepth(), 0u);
    EXPECT_TRUE(r.io->saveFlags.empty());
}

TEST(ProjectStore, SaveSuccessAndFailure) {
    Opened r;
    r.store.setRating("c1", 5);
    QSignalSpy saving(&r.store, &ProjectStore::isSavingChanged);
    QCoro::waitFor(r.store.save());
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_TRUE(r.store.lastSavedAt());
    EXPECT_EQ(saving.count(), 2);
    EXPECT_EQ(clip(r.io->files[kFile], 0).rating, 5);

    r.store.setRating("c1", 1);
    r.io->failSaves = "Failed to write /projects/P1.qvdorvik: No space left on device";
    QCoro::waitFor(r.store.save());
    EXPECT_TRUE(r.store.isDirty());
    EXPECT_FALSE(r.store.isSaving());
    ASSERT_TRUE(r.store.lastError());
    EXPECT_STREQ(r.store.lastError()->what(),
                 "Save failed: Failed to write /projects/P1.qvdorvik: No space left on device");
}

TEST(ProjectStore, AFailedSaveAfterADeletionKeepsThePermission) {
    VideoItem c1 = makeClip("c1");
    c1.subclips = {makeSubclip("c1", "s1", 1), makeSubclip("c1", "s2", 2)};
    Opened r(makeProject({c1}));
    r.store.deleteSubclip("c1", "s1");
    r.io->failSaves = "Failed to write: disk full";
    QCoro::waitFor(r.store.save());
    EXPECT_TRUE(r.store.lastError());
    r.io->failSaves.reset();
    QCoro::waitFor(r.store.save());
    EXPECT_FALSE(r.store.lastError());
    EXPECT_EQ(subclipCount(r.io->files[kFile]), 1u);
    EXPECT_EQ(r.io->saveFlags, (std::vector<bool>{true, true}));

    // The permission is used up by a successful save: the next one is guarded again.
    r.store.setRating("c1", 1);
    QCoro::waitFor(r.store.save());
    EXPECT_FALSE(r.io->saveFlags.back());
}

TEST(ProjectStore, FlushAndCloseWriteThePendingSave) {
    Opened r;
    r.store.setRating("c1", 3);
    r.store.setPendingImportOnLoad(true);
    const auto recent = r.store.recentProjects();
    QCoro::waitFor(r.store.close());
    EXPECT_EQ(clip(r.io->files[kFile], 0).rating, 3);
    EXPECT_FALSE(r.store.project());
    EXPECT_FALSE(r.store.fileURL());
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_TRUE(r.store.lastSavedAt());
    EXPECT_EQ(r.store.recentProjects(), recent);
    EXPECT_EQ(r.store.undoDepth(), 0u);
    EXPECT_FALSE(r.store.pendingImportOnLoad());
}

TEST(ProjectStore, CloseWhoseSaveFailsKeepsTheProjectOpen) {
    Opened r;
    r.store.setRating("c1", 3);
    r.io->failSaves = "Failed to write /projects/P1.qvdorvik: Read-only file system";
    QCoro::waitFor(r.store.close());
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(clip(r.project(), 0).rating, 3);
    EXPECT_TRUE(r.store.isDirty());
    ASSERT_TRUE(r.store.lastError());
    EXPECT_EQ(r.store.lastError()->kind(), ProjectStoreError::Kind::saveFailed);

    r.io->failSaves.reset();
    QCoro::waitFor(r.store.close());
    EXPECT_FALSE(r.store.project());
    EXPECT_EQ(clip(r.io->files[kFile], 0).rating, 3);
}

TEST(ProjectStore, HistoryNeverCrossesToAnotherProject) {
    Opened r;
    r.store.setRating("c1", 3);
    r.store.deleteSubclips({{"c1", "x"}});
    r.io->files["/projects/P2.qvdorvik"] = makeProject(1, "P2");
    QCoro::waitFor(r.store.close());
    QCoro::waitFor(r.store.open("/projects/P2.qvdorvik"));
    EXPECT_FALSE(r.store.canUndo());
    r.store.undo();
    EXPECT_EQ(r.project().id, "P2");
    r.store.setRating("c1", 1);
    QCoro::waitFor(r.store.save());
    EXPECT_FALSE(r.io->saveFlags.back()) << "the decrease permission stayed with the first project";
}

TEST(ProjectStore, BackupNow) {
    Opened r;
    QCoro::waitFor(r.store.backupNow());
    EXPECT_EQ(r.store.statusMessage(), QStringLiteral("Backup written: P.2026-01-01T00-00-00.000Z.qvdorvik.bak"));
    r.backups->fail = "Failed to write the backup.";
    QCoro::waitFor(r.store.backupNow());
    EXPECT_STREQ(r.store.lastError()->what(), "Backup failed: Failed to write the backup.");
    EXPECT_EQ(r.store.statusMessage(), QStringLiteral("Backup written: P.2026-01-01T00-00-00.000Z.qvdorvik.bak"));
}

TEST(ProjectStore, CreateProjectWritesAndOpens) {
    StoreRig r;
    r.io->files["/projects/Full.qvdorvik"] = makeProject(4, "Full");
    EXPECT_FALSE(QCoro::waitFor(r.store.createProject(makeProject(0, "New"), "/projects/Full.qvdorvik")));
    EXPECT_EQ(r.store.lastError()->kind(), ProjectStoreError::Kind::createFailed);
    EXPECT_FALSE(r.store.project());

    EXPECT_TRUE(QCoro::waitFor(r.store.createProject(makeProject(0, "New"), "/projects/New.qvdorvik", true)));
    EXPECT_EQ(r.store.project()->filePath, "/projects/New.qvdorvik");
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_TRUE(r.store.pendingImportOnLoad());
    EXPECT_EQ(r.store.recentProjects().at(0).filePath, "/projects/New.qvdorvik");
}

TEST(ProjectStore, RecentProjects) {
    StoreRig r;
    QSignalSpy changed(&r.store, &ProjectStore::recentProjectsChanged);
    Project p = makeProject(1);
    QCoro::waitFor(r.registry->record(p, "/a.qvdorvik"));
    QCoro::waitFor(r.store.refreshRecentProjects());
    QCoro::waitFor(r.store.refreshRecentProjects());
    EXPECT_EQ(changed.count(), 1);
    QCoro::waitFor(r.store.forgetRecentProject("/elsewhere.qvdorvik"));
    EXPECT_EQ(r.store.recentProjects().size(), 1u);
    QCoro::waitFor(r.store.forgetRecentProject("/a.qvdorvik"));
    EXPECT_TRUE(r.store.recentProjects().empty());
}

}  // namespace
}  // namespace dorvik
