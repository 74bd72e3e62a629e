/*
 * Drives ProjectImporter against the fakes of StoreRig, so that project files, probes and saves
 * can be steered and counted. A triage import reads a selects file, writes and opens a new
 * project, and leaves a summary on the status line; the metadata refresh then runs on the event
 * loop and edits the open project clip by clip. The tests follow that order, then disturb it by
 * editing or closing the project from inside a probe. Legacy import is covered last, with its
 * migration and its failure.
 */
#include "import/ProjectImporter.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"

#include "support/Await.h"
#include "store/ClipEdits.h"
#include "support/Fixtures.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;

// A StoreRig with real temporary folders for the footage and the project file. It records the
// status line at each change, so tests can check the order of messages and not just the last one.
struct Triage : StoreRig {
    TempDir footage;
    TempDir projects;
    fs::path selects = footage / "triage.qvsello.json";
    fs::path projectFile = projects / "Shoot Day.qvdorvik";
    std::vector<QString> statuses;

    Triage() {
        // A cleared status is recorded as an empty string, so it still takes a place in the list
        // and counts towards its size.
        QObject::connect(&store, &ProjectStore::statusMessageChanged,
                         [this] { statuses.push_back(store.statusMessage().value_or(QString())); });
    }
    // Writes media files for the names and a selects file listing them with their decisions.
    void write(const std::vector<std::pair<std::string, std::string>>& clips, const std::vector<std::string>& absent = {}) {
        // The JSON is pasted together without escaping, so names and decisions must hold no quotes
        // or backslashes. Absent names are listed without a decision and get no file on disk.
        std::string list;
        for (const auto& [name, decision] : clips) {
            writeFile(footage / name, "media");
            list += (list.empty() ? "" : ",") + std::string(R"({"fileName":")") + name + R"(","decision":")" + decision + R"("})";
        }
        for (const auto& name : absent) list += (list.empty() ? "" : ",") + std::string(R"({"fileName":")") + name + R"("})";
        writeFile(selects, R"({"format":"quivane-sello-selects","version":1,"clips":[)" + list + "]}");
    }
    // Imports, noting the status line the moment the import returns, then lets the metadata refresh it
    // started run (it begins on a later turn of the event loop).
    void run() {
        test::await(importNotingTheStatus());
        // Tests check the refresh's results right after run, so the event loop has to turn here; a
        // zero timer is enough for that.
        test::await(QCoro::sleepFor(std::chrono::milliseconds(0)));
    }
    // The status is copied straight after the co_await, before the refresh can replace the summary
    // with its progress. The importer is a local of this coroutine and is gone once it ends, so
    // the later refresh can't rely on it.
    QCoro::Task<> importNotingTheStatus() {
        ProjectImporter importer(store, refresh());
        co_await importer.importSelloSelects(selects, projectFile);
        statusOnReturn = store.statusMessage();
    }
    std::optional<QString> statusOnReturn;
};

TEST(TriageImport, OpensTheNewProjectAndReadsItsMedia) {
    Triage t;
    std::vector<std::pair<std::string, std::string>> clips;
    // Order matters for the indexes used below: five s clips take 0 to 4, three r clips 5 to 7,
    // then slog1.mov is 8, 709a.mov 9, broken.mov 10 and u.mov 11.
    for (int i = 0; i < 5; ++i) clips.emplace_back("s" + std::to_string(i) + ".mov", "select");
    for (int i = 0; i < 3; ++i) clips.emplace_back("r" + std::to_string(i) + ".mov", "reject");
    clips.emplace_back("slog1.mov", "maybe");
    clips.emplace_back("709a.mov", "MAYBE");
    clips.emplace_back("broken.mov", "");
    clips.emplace_back("u.mov", "later");
    t.write(clips, {"gone.mov"});
    t.run();

    // The total of 12 exceeds 5 + 3 + 2 by the two clips whose decision is empty or unknown; they
    // are imported but not named in the summary. gone.mov is counted apart.
    const QString summary = QStringLiteral("Imported 12 clips — 5 select, 3 reject, 2 maybe · 1 not found, skipped");
    ASSERT_FALSE(t.store.lastError()) << t.store.lastError()->what();
    ASSERT_TRUE(t.store.project());
    const Project& p = *t.store.project();
    // Both names come from the project file's name without its extension.
    EXPECT_EQ(p.name, "Shoot Day");
    EXPECT_EQ(p.projectName, "Shoot Day");
    EXPECT_EQ(p.rootFolders, std::vector<std::string>{t.footage.path().string()});
    EXPECT_EQ(p.schemaVersion, 10);
    EXPECT_TRUE(t.io->files.contains(t.projectFile));
    EXPECT_EQ(t.io->saveFlags.front(), false) << "the new file is written with the guard on";
    ASSERT_EQ(t.roots->approved.size(), 1u);
    // The footage folder is approved once and tied to the project file, which is what the second
    // half of the pair holds.
    EXPECT_EQ(t.roots->approved[0].first, t.footage.path());
    EXPECT_EQ(t.roots->approved[0].second, t.projectFile.string());
    EXPECT_EQ(t.store.recentProjects().at(0).filePath, t.projectFile.string());
    EXPECT_EQ(t.store.undoDepth(), 0u);

    // The summary is what the import leaves on the status line; the refresh's progress follows, then ready.
    EXPECT_EQ(t.statusOnReturn, summary);
    // One summary, one progress line for each of the 12 clips and the closing "ready" make 14.
    ASSERT_EQ(t.statuses.size(), 14u);
    EXPECT_EQ(t.statuses[0], summary);
    EXPECT_EQ(t.statuses[1], summary + QStringLiteral("  ·  reading metadata 1/12…"));
    EXPECT_EQ(t.statuses[12], summary + QStringLiteral("  ·  reading metadata 12/12…"));
    EXPECT_EQ(t.statuses[13], summary + QStringLiteral("  ·  ready"));

    const VideoItem& first = clip(p, 0);
    EXPECT_EQ(first.durationSeconds, 4);
    EXPECT_EQ(first.width, 1920);
    EXPECT_EQ(first.thumbnailPath, "thumbnails/" + first.id + ".jpg");
    EXPECT_EQ(first.detectedLogFormat, DetectedLogFormat::unknown);
    EXPECT_EQ(first.detectedLogConfidence, 0);
    // The fake detection answers by file name: slog1.mov counts as S-Log3 and 709a.mov as Rec.
    // 709.
    EXPECT_EQ(clip(p, 8).detectedLogFormat, DetectedLogFormat::sonySLog3);
    EXPECT_EQ(clip(p, 9).detectedLogFormat, DetectedLogFormat::rec709Standard);
    EXPECT_EQ(clip(p, 9).detectedLogConfidence, 0.9);
    // A failed probe leaves the clip in the project with its empty facts, and the refresh goes on
    // to the next one.
    const VideoItem& broken = clip(p, 10);
    EXPECT_EQ(broken.durationSeconds, 0);
    EXPECT_FALSE(broken.width);
    EXPECT_FALSE(broken.thumbnailPath);
    EXPECT_EQ(broken.detectedLogFormat, DetectedLogFormat::unknown);
    EXPECT_TRUE(t.store.isDirty());
    // Twelve saves are scheduled for twelve clips, so broken.mov, which gained no facts, is part
    // of the count.
    EXPECT_EQ(t.saver->schedules, 12);
}

TEST(TriageImport, SummaryTexts) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> clips;
        std::vector<std::string> absent;
        bool escape;
        const char* text;
    };
    // The first case shows that the maybe, missing and blocked parts vanish at zero while select
    // and reject stay. In the second, b.mov has no decision: it adds to the 2 clips but to none of
    // the verdicts.
    const Case cases[] = {
        {{{"a.mov", "select"}}, {}, false, "Imported 1 clip — 1 select, 0 reject"},
        {{{"a.mov", "maybe"}, {"b.mov", ""}}, {"x.mov", "y.mov"}, true,
         "Imported 2 clips — 0 select, 0 reject, 1 maybe · 2 not found, skipped · 1 blocked (outside folder)"},
    };
    for (const Case& c : cases) {
        Triage t;
        t.write(c.clips, c.absent);
        if (c.escape) {
            std::string json = readFile(t.selects);
            // The last two characters of the file are "]}", so this spot is the end of the clips
            // array. The leading comma needs an entry before it, which the case's other clips
            // provide.
            json.insert(json.size() - 2, R"(,{"relativePath":"../evil.mov","fileName":"evil.mov"})");
            writeFile(t.selects, json);
        }
        t.probe->during = [&](const std::string&) {};
        t.run();
        ASSERT_FALSE(t.statuses.empty());
        // The status is compared as UTF-8 because the dash and the middle dot lie outside ASCII.
        EXPECT_EQ(t.statuses[0], QString::fromUtf8(c.text));
    }
}

TEST(TriageImport, FailuresOpenNothing) {
    Triage t;
    // The one listed clip has no file, so there is nothing to build a project from and nothing may
    // be saved.
    t.write({}, {"x.mov"});
    t.run();
    ASSERT_TRUE(t.store.lastError());
    EXPECT_EQ(t.store.lastError()->kind(), ProjectStoreError::Kind::importFailed);
    EXPECT_STREQ(t.store.lastError()->what(),
                 "Import failed: None of the clips in the selects file could be imported (1 listed, none present). "
                 "Make sure the file sits in the same folder as the footage.");
    EXPECT_FALSE(t.store.project());
    EXPECT_TRUE(t.io->files.empty());

    // A fuller project already at the chosen place is left as it was.
    t.io->files[t.projectFile] = makeProject(5);
    // This selects file is fine by itself, so the failure can come only from the five-clip project
    // already stored under the chosen name.
    t.write({{"a.mov", "select"}});
    t.run();
    EXPECT_EQ(t.store.lastError()->kind(), ProjectStoreError::Kind::importFailed);
    EXPECT_FALSE(t.store.project());
    EXPECT_EQ(t.io->files[t.projectFile].videos.size(), 5u);
}

TEST(TriageImport, NotesTheProjectReaderWouldRefuseAreRefused) {
    Triage t;
    writeFile(t.footage / "a.mov", "media");
    // The notes are one byte over the limit of 200000. The import has to refuse them before
    // saving, or it would write a project that can't be opened again.
    writeFile(t.selects, R"({"format":"quivane-sello-selects","version":1,"clips":[{"fileName":"a.mov","notes":")" +
                             std::string(200'001, 'n') + R"("}]})");
    t.run();
    ASSERT_TRUE(t.store.lastError());
    EXPECT_EQ(t.store.lastError()->kind(), ProjectStoreError::Kind::importFailed);
    EXPECT_NE(std::string(t.store.lastError()->what()).find("clip notes string over 200000 bytes"), std::string::npos)
        << t.store.lastError()->what();
    EXPECT_TRUE(t.io->files.empty());
}

TEST(TriageImport, EditsDuringTheRefreshSurvive) {
    Triage t;
    t.write({{"a.mov", ""}, {"b.mov", ""}, {"c.mov", ""}});
    // The hook runs while a clip is being probed, before its outcome is applied. During the first
    // clip's probe it rates that clip and removes the middle one, so the refresh has to work on
    // the project as it is now, not on a copy taken earlier.
    t.probe->during = [&](const std::string& id) {
        if (t.store.project() && id == clip(*t.store.project(), 0).id) {
            t.store.apply(clip_edits::setRating(id, 4));
            t.store.apply(ProjectEdit<>{false, false, [](Project& p, auto) {
                p.videos = ClipList(std::vector<VideoItem>{clip(p, 0), clip(p, 2)});
            }});
        }
    };
    t.run();
    const Project& p = *t.store.project();
    ASSERT_EQ(p.videos.size(), 2u);
    EXPECT_EQ(clip(p, 0).rating, 4);
    // The rating set during the probe and the duration the probe found are both there, so the
    // outcome was merged into the edited clip.
    EXPECT_EQ(clip(p, 0).durationSeconds, 4);
    // c.mov moved from index 2 to 1 when b.mov was removed. It still gets its own facts, so
    // outcomes must find their clip by id and not by position.
    EXPECT_EQ(clip(p, 1).durationSeconds, 4);
    EXPECT_EQ(t.probe->probed.size(), 3u) << "the removed clip's outcome changes nothing";
}

TEST(TriageImport, TheRefreshStopsWhenItsProjectCloses) {
    Triage t;
    t.write({{"a.mov", ""}, {"b.mov", ""}, {"c.mov", ""}});
    const fs::path other = t.projects / "Other.qvdorvik";
    VideoItem pending = makeClip("other");
    // A duration of zero makes the clip look unread, so a refresh that strayed into this project
    // would leave a visible trace.
    pending.durationSeconds = 0;
    t.io->files[other] = makeProject({pending}, "OTHER");
    t.probe->during = [&](const std::string&) {
        // The swap of projects happens during the first probe only; a second probe would otherwise
        // close and reopen the project again.
        if (t.probe->probed.size() != 1) return;
        test::await(t.store.close());
        test::await(t.store.open(other));
    };
    t.run();
    // The refresh has to notice the change before it starts the next clip, so b.mov and c.mov are
    // never probed.
    EXPECT_EQ(t.probe->probed.size(), 1u);
    ASSERT_TRUE(t.store.project());
    EXPECT_EQ(t.store.project()->id, "OTHER");
    EXPECT_EQ(clip(*t.store.project(), 0).durationSeconds, 0) << "the other project is never edited";
    EXPECT_FALSE(t.store.isDirty());
    EXPECT_FALSE(t.store.statusMessage());
}

// The converted file declares the current schema; its clips still get the reviewed-flag migration of a legacy file.
TEST(LegacyImport, ConvertsAndOpensOrReportsTheFailure) {
    StoreRig r;
    Project legacy = makeProject(2);
    // A rating without the reviewed flag is the legacy state; the migration is expected to set the
    // flag on this clip.
    legacy.videos.edit(1, [](VideoItem& c) { c.rating = 3; });
    r.io->files["/old/P.quivane"] = legacy;
    // In a real folder, where the project's lock is written.
    const TempDir projects;
    const fs::path converted = projects / "P.qvdorvik";
    // The temporary importer lives until the end of the full expression, so it outlasts the
    // awaited import.
    test::await(ProjectImporter(r.store, r.refresh()).importLegacyProject("/old/P.quivane", converted));
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(r.store.filePath(), converted);
    EXPECT_TRUE(r.store.project()->videos[1].reviewed);
    EXPECT_EQ(r.store.statusMessage(), QStringLiteral("Migrated reviewed flags on legacy clips."));

    StoreRig failing;
    failing.io->failLegacy = "Could not find source file /old/none.quivane.";
    // A status set beforehand shows that a failed conversion reports through lastError and leaves
    // the status line alone.
    failing.store.setStatusMessage(QStringLiteral("kept"));
    test::await(ProjectImporter(failing.store, failing.refresh()).importLegacyProject("/old/none.quivane", "/projects/N.qvdorvik"));
    EXPECT_STREQ(failing.store.lastError()->what(), "Open failed: Could not find source file /old/none.quivane.");
    EXPECT_EQ(failing.store.statusMessage(), QStringLiteral("kept"));
}

}  // namespace
}  // namespace dorvik
