/*
 * Checks how a project store opens, migrates, edits, saves, backs up and closes project files, and
 * what it tells the user on the way. A test puts a Project under a path in the rig's fake file
 * service, awaits an open, applies edits, and then reads both the store's state and what the fakes
 * recorded: saves tried, saves scheduled, folders approved, backups written. Faults and approvals
 * are set on the fakes before the call that should meet them, and asynchronous calls are awaited
 * before their outcome is read. The tests about media and cache folders build real files and links
 * in temporary folders, because there the result depends on what lies on disk. Where the written
 * bytes or the autosave timing matter, the real file service, registry or saver takes the place of
 * the fake one.
 */
#include "ManualClock.h"
#include "StoreFakes.h"
#include "TestProjects.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include "model/ContentHasher.h"
#include "model/ProjectFile.h"
#include "store/ClipEdits.h"
#include "store/ClipFileResolver.h"
#include "store/DebounceSaver.h"
#include "store/MediaSourceGuard.h"
#include "store/OwnMediaFolder.h"
#include "store/ProjectFileIO.h"
#include "store/SubclipEdits.h"
#include "platform/base/StandardPath.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;
namespace ce = clip_edits;
namespace se = subclip_edits;

// Writes the notes of the project itself, not of a clip, so a test can number its states and read
// back which one an undo restored. The text is moved into the closure, so the edit stays valid
// after the argument is gone. The default asks for an undo snapshot.
ProjectEdit<> setProjectNotes(std::string text, bool undoable = true) {
    return {undoable, false, [text = std::move(text)](Project& p, ProjectEdit<>::Date) { p.notes = text; }};
}

const fs::path kFile = "/projects/P1.qvdorvik";

// A rig whose store has the project at kFile (or `file`) open. kFile lies in no folder on disk, so its lock is not
// written; `file` in a real folder opens as on any drive that takes saves.
struct Opened : StoreRig {
    // The project has to be in the fake's map before the open, because the open reads it from
    // there under the same path. A failed open is not reported here: it would leave the store
    // without a project, and the accessors below would then have nothing to dereference.
    explicit Opened(Project p = makeProject(3), const fs::path& file = kFile) {
        io->files[file] = std::move(p);
        test::await(store.open(file));
    }
    // Needs an open project. Tests that close the store, or expect an open to fail from the start,
    // ask store.project() itself instead.
    const Project& project() const { return *store.project(); }
    // Reads the notes of the first clip, unlike setProjectNotes, which writes those of the
    // project. A clip without notes and one with empty notes both read as "".
    std::string notes() const { return clip(project(), 0).notes.value_or(""); }
};

// Opens `stored` in the rig's store as the project file `file`: a project file as it was written elsewhere.
void openStored(StoreRig& r, const fs::path& file, const Project& stored) {
    // The stored project's own filePath may differ from `file`. That difference is how a test
    // presents a project that was moved or copied since its last save.
    r.io->files[file] = stored;
    test::await(r.store.open(file));
}

TEST(ProjectStore, OpenPublishesTheProjectCleanAndRecordsIt) {
    const test::TempDir dir;
    const fs::path file = dir / "P1.qvdorvik";
    // A real folder is used here so that the expected silence (no status message, no error) is
    // that of an ordinary writable place.
    Opened r(makeProject(3), file);
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(r.store.filePath(), file);
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_FALSE(r.store.statusMessage());
    EXPECT_FALSE(r.store.lastError());
    EXPECT_EQ(r.saver->made, 1);
    ASSERT_EQ(r.store.recentProjects().size(), 1u);
    EXPECT_EQ(r.store.recentProjects()[0].filePath, file.string());
}

TEST(ProjectStore, OpenMigratesLegacyReviewedFlags) {
    Project p = makeProject(2);
    p.schemaVersion = 9;  // a file from before the reviewed flag
    // The rating is the trace that makes clip 1 count as reviewed. Clip 0 carries none and must
    // stay unreviewed, which shows that the migration looks at each clip and does not mark the
    // whole project.
    p.videos.edit(1, [&](VideoItem& c) { c.rating = 2; });
    const test::TempDir dir;
    Opened r(p, dir / "P1.qvdorvik");
    EXPECT_TRUE(clip(r.project(), 1).reviewed);
    EXPECT_FALSE(clip(r.project(), 0).reviewed);
    EXPECT_EQ(r.project().updatedAt, p.updatedAt) << "the migration does not stamp the project";
    // The migration is a change worth saving but not an edit of the user's: the project turns
    // dirty and one save is scheduled, yet no undo state exists, so an undo cannot bring back the
    // unmigrated flags.
    EXPECT_TRUE(r.store.isDirty());
    EXPECT_EQ(r.saver->schedules, 1);
    EXPECT_EQ(r.store.statusMessage(), QStringLiteral("Migrated reviewed flags on legacy clips."));
    EXPECT_EQ(r.store.undoDepth(), 0u);
}

// A flag the user cleared on a touched clip (rated, rejected, a favourite, a select, with a subclip) stays cleared
// through a save and an open; the same clips in a file of the schema before the flag are still migrated.
TEST(ProjectStore, ReviewedFlagsClearedByTheUserSurviveTheNextOpen) {
    TempDir dir;
    const fs::path file = dir.path() / "Shoot.qvdorvik";
    StoreRig fakes;
    ProjectStoreServices services = fakes.services();
    // The flags have to survive being written to and read from a real file. The fake service keeps
    // Project objects in memory and would not show a flag lost in the written form.
    services.io = std::make_shared<ProjectFileIO>();
    ProjectStore store(services);
    ASSERT_TRUE(test::await(store.createProject(makeProject(5), file)));
    // Each clip is touched in a different way, so each of the five traces named above is tried by
    // itself against the next open.
    store.apply(ce::setRating("c1", 3));
    store.apply(ce::toggleRejected("c2"));
    store.apply(ce::toggleFavorite("c3"));
    store.apply(ce::toggleSelectedForExport("c4"));
    store.apply(se::addSubclip("c5", 1.0, 2.0));
    for (const VideoItem& c : store.project()->videos)
        if (c.reviewed) store.apply(ce::toggleReviewed(c.id));  // R
    for (const VideoItem& c : store.project()->videos) ASSERT_FALSE(c.reviewed) << c.id;
    test::await(store.close());

    // The file now declares the current schema, so the cleared flags are taken as the user's
    // choice. A clean store without a message shows that no migration ran at all.
    test::await(store.open(file));
    ASSERT_TRUE(store.project());
    for (const VideoItem& c : store.project()->videos) {
        EXPECT_FALSE(c.reviewed) << c.id;
        EXPECT_FALSE(c.reviewedAt) << c.id;
    }
    EXPECT_FALSE(store.isDirty());
    EXPECT_FALSE(store.statusMessage());
    test::await(store.close());

    // The same clips as a file of the schema before the flag declares them.
    std::string text = readFile(file);
    const std::size_t version = text.find("\"schemaVersion\"");
    ASSERT_NE(version, std::string::npos);
    // The search starts at the key, not at the top of the file, so that a "10" in an earlier value
    // is not hit. Two characters are replaced by one, turning 10 into 9, and the clips' own data
    // stays as it was: the declared version alone decides whether the open migrates. The store was
    // closed before, so nothing of its own is written over this change.
    const std::size_t ten = text.find("10", version);
    ASSERT_NE(ten, std::string::npos);
    text.replace(ten, 2, "9");
    writeFile(file, text);
    test::await(store.open(file));
    ASSERT_TRUE(store.project());
    for (const VideoItem& c : store.project()->videos) {
        EXPECT_TRUE(c.reviewed) << c.id;
        EXPECT_TRUE(c.reviewedAt) << c.id;
    }
    EXPECT_EQ(store.statusMessage(), QStringLiteral("Migrated reviewed flags on legacy clips."));
    EXPECT_TRUE(store.isDirty());
}

// A project moved with its media folder: the copies whose files are gone are found in the moved folder at their places
// below it, sub-folders included, with their HD copies and sidecars; nothing else is followed.
TEST(ProjectStore, OpenRepointsMovedCopiesIntoTheProjectsOwnMediaFolder) {
    TempDir dir;
    // The expectations below compare paths as strings, so the whole fixture is built on the
    // standardized form of the temporary folder.
    const fs::path root = paths::standardized(dir.path());
    const fs::path gone = root / "old" / "media";  // where the package was made
    const fs::path file = root / "moved" / "Package.qvdorvik";
    const fs::path media = root / "moved" / "media";
    TempDir elsewhere;
    // KEPT.MP4 and INPLACE.MP4 lie in the moved folder too, although their clips must not be led
    // there. Without these files a rule that went by name alone would still pass.
    for (const char* name : {"A.MP4", "A.XML", "HD/A.mp4", "KEPT.MP4", "INPLACE.MP4", "cam/E.MP4", "cam/E.XML",
                             "HD/E.mp4"})
        writeFile(media / name, "media");
    writeFile(root / "moved" / "x.MP4", "beside the media folder, not in it");
    writeFile(elsewhere / "KEPT.MP4", "the original still in place");
    writeFile(elsewhere / "outside.MP4", "not the project's");
    // The link sits inside the media folder, but its file lies outside the project. A clip must
    // not gain an outside file by way of a name in the media folder.
    fs::create_symlink(elsewhere / "outside.MP4", media / "LINK.MP4");
    const auto copied = [&](const std::string& id, const std::string& fileName, const fs::path& at) {
        VideoItem c = makeClip(id);
        c.sourceImportMode = SourceImportMode::copied;
        c.fileName = fileName;
        c.sourcePath = (at / fileName).string();
        return c;
    };
    VideoItem moved = copied("moved", "A.MP4", gone);
    moved.hdPath = (gone / "HD" / "A.mp4").string();
    moved.sidecarPath = (gone / "A.XML").string();
    // Taken from the file at its new place, since nothing was ever written under `gone`. The
    // matching fingerprint makes this a sure re-point that may be saved; a clip without one is
    // re-pointed for the session alone, as a later test shows.
    moved.contentHash = ContentHasher::quickFingerprint(media / "A.MP4");
    // In a sub-folder of the media folder, its HD copy in the media folder's HD folder.
    VideoItem inCam = copied("inCam", "E.MP4", gone / "cam");
    inCam.hdPath = (gone / "HD" / "E.mp4").string();
    inCam.sidecarPath = (gone / "cam" / "E.XML").string();
    inCam.contentHash = ContentHasher::quickFingerprint(media / "cam" / "E.MP4");
    VideoItem kept = copied("kept", "KEPT.MP4", elsewhere.path());
    // Its old file is gone and a file of its name is in the media folder, just as for "moved". The
    // import mode is what keeps it from being followed: a clip used in place was never part of the
    // project's media.
    VideoItem inPlace = copied("inPlace", "INPLACE.MP4", gone);
    inPlace.sourceImportMode = SourceImportMode::inPlace;
    // Joined to the new media folder, this name would lead to moved/media/../x.MP4, which is
    // moved/x.MP4, a file that does exist. The clip must keep its stored path, so a name that
    // climbs out of the folder is not followed.
    VideoItem unsafe = copied("unsafe", "../x.MP4", gone / "sub");
    VideoItem link = copied("link", "LINK.MP4", gone);
    VideoItem lost = copied("lost", "LOST.MP4", gone);
    Project stored = makeProject({moved, inCam, kept, inPlace, unsafe, link, lost});
    // The old project path shows where the old media folder was, so that a clip's place below it
    // can be carried over: old/media/cam/E.MP4 becomes moved/media/cam/E.MP4, rather than
    // media/E.MP4.
    stored.filePath = (root / "old" / "Package.qvdorvik").string();  // where it was saved

    StoreRig r;
    openStored(r, file, stored);
    ASSERT_TRUE(r.store.project());
    const Project p = *r.store.project();
    EXPECT_EQ(clip(p, 0).sourcePath, (media / "A.MP4").string());
    EXPECT_EQ(clip(p, 0).hdPath, (media / "HD" / "A.mp4").string());
    EXPECT_EQ(clip(p, 0).sidecarPath, (media / "A.XML").string());
    EXPECT_EQ(clip(p, 0).parentFolder, moved.parentFolder);
    EXPECT_EQ(clip(p, 1).sourcePath, (media / "cam" / "E.MP4").string());
    EXPECT_EQ(clip(p, 1).hdPath, (media / "HD" / "E.mp4").string());
    EXPECT_EQ(clip(p, 1).sidecarPath, (media / "cam" / "E.XML").string());
    // From index 2 on come kept, inPlace, unsafe, link and lost. Each has its own reason to stay
    // on its stored path, and the id in the message tells which one failed.
    for (std::size_t i = 2; i < p.videos.size(); ++i)
        EXPECT_EQ(clip(p, i).sourcePath, clip(stored, i).sourcePath) << clip(p, i).id;
    EXPECT_EQ(p.updatedAt, stored.updatedAt);
    EXPECT_EQ(r.store.undoDepth(), 0u);
    EXPECT_TRUE(r.store.isDirty()) << "saved, so that the next open finds the clips at once";
    EXPECT_EQ(r.saver->schedules, 1);
    EXPECT_FALSE(r.store.statusMessage());
    // The approval is recorded under the path the project was opened at, not the one it was saved
    // with, and covers the media folder rather than the project's folder.
    EXPECT_EQ(r.roots->roots(p.filePath), std::vector<std::string>{media.string()});

    // Saved and opened again: nothing left to re-point, the own media folder still approved once.
    test::await(r.store.save());
    // The close lets the next open start from what the save wrote, not from the paths the store
    // held in memory.
    test::await(r.store.close());
    test::await(r.store.open(file));
    EXPECT_EQ(clip(*r.store.project(), 0).sourcePath, (media / "A.MP4").string());
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_EQ(r.roots->roots(p.filePath).size(), 1u);
}

// A package copied beside its original (or a project folder duplicated): the copy's clips play, export and hand on
// its own media, HD copies and sidecars, though the original's files are still there; the original keeps its own.
// An HD copy or sidecar the copy lacks is not taken from the original. A file of the same name that is another file
// (another card's C0001.MP4) is not taken for the clip's; where neither file is the clip's, none of its files is
// handed out.
TEST(ProjectStore, ACopiedProjectOpensOnItsOwnMediaWhileTheOriginalStillExists) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    const fs::path original = root / "Package";
    const fs::path copy = root / "Package copy";
    for (const fs::path& package : {original, copy}) {
        writeFile(package / "media" / "A.MP4", "the clip's bytes");
        writeFile(package / "media" / "HD" / "A.mp4", "its HD copy");
        writeFile(package / "media" / "A.XML", "its sidecar");
        // The two files differ in bytes and in length, while the clip's fingerprint is taken from
        // the original's. The copy's B.MP4 has the right name and place and must still be turned
        // down.
        writeFile(package / "media" / "B.MP4", package == original ? "one card's B" : "another card's B, longer");
        writeFile(package / "media" / "D.MP4", "a clip whose companions stayed behind");
        // E.MP4 exists in both packages, but its clip records a fingerprint taken from neither.
        // This is the case where no candidate is the clip's own and the clip has to be refused.
        writeFile(package / "media" / "E.MP4", package == original ? "rewritten since" : "another card's E");
    }
    writeFile(original / "media" / "HD" / "D.mp4", "the original's HD copy");
    writeFile(original / "media" / "D.XML", "the original's sidecar");
    writeFile(root / "elsewhere" / "C.MP4", "referenced in place");
    // The same bytes as the file referenced in place, so neither name nor content speaks against
    // taking it. The clip's import mode alone has to keep it on its own path.
    writeFile(copy / "media" / "C.MP4", "referenced in place");
    const auto clipAt = [](const std::string& id, const fs::path& file, SourceImportMode mode) {
        VideoItem c = makeClip(id);
        c.sourceImportMode = mode;
        c.fileName = file.filename().string();
        c.sourcePath = file.string();
        c.parentFolder = file.parent_path().string();
        return c;
    };
    VideoItem a = clipAt("a", original / "media" / "A.MP4", SourceImportMode::copied);
    a.hdPath = (original / "media" / "HD" / "A.mp4").string();
    a.sidecarPath = (original / "media" / "A.XML").string();
    // A.MP4 has the same bytes in both packages, so the fingerprint of the original also fits the
    // copy's file. That is what allows the clip to move over although its stored file still
    // exists.
    a.contentHash = ContentHasher::quickFingerprint(original / "media" / "A.MP4");
    VideoItem b = clipAt("b", original / "media" / "B.MP4", SourceImportMode::copied);
    b.contentHash = ContentHasher::quickFingerprint(original / "media" / "B.MP4");
    b.sidecarPath = (original / "media" / "B.XML").string();
    const VideoItem c = clipAt("c", root / "elsewhere" / "C.MP4", SourceImportMode::inPlace);
    VideoItem d = clipAt("d", original / "media" / "D.MP4", SourceImportMode::copied);
    // The recorded companions exist in the original package only. Once the clip plays from the
    // copy, keeping these paths would mix the files of two projects, so the open is expected to
    // clear both.
    d.hdPath = (original / "media" / "HD" / "D.mp4").string();
    d.sidecarPath = (original / "media" / "D.XML").string();
    d.contentHash = ContentHasher::quickFingerprint(original / "media" / "D.MP4");
    VideoItem e = clipAt("e", original / "media" / "E.MP4", SourceImportMode::copied);
    e.contentHash = std::string(64, '0');
    e.sidecarPath = (root / "elsewhere" / "E.XML").string();
    Project stored = makeProject({a, b, c, d, e});
    stored.filePath = (original / "Package.qvdorvik").string();

    StoreRig r;
    r.io->files[original / "Package.qvdorvik"] = stored;
    // The same project lies under both paths and names the original as its place. The path given
    // to open is thus the one thing that tells the copy from the original.
    r.io->files[copy / "Package.qvdorvik"] = stored;
    test::await(r.store.open(copy / "Package.qvdorvik"));
    ASSERT_TRUE(r.store.project());
    const Project opened = *r.store.project();
    EXPECT_EQ(clip(opened, 0).sourcePath, (copy / "media" / "A.MP4").string());
    EXPECT_EQ(clip(opened, 0).hdPath, (copy / "media" / "HD" / "A.mp4").string());
    EXPECT_EQ(clip(opened, 0).sidecarPath, (copy / "media" / "A.XML").string());
    EXPECT_EQ(clip(opened, 1).sourcePath, b.sourcePath) << "another file of the same name";
    EXPECT_EQ(clip(opened, 2).sourcePath, c.sourcePath) << "used in place, not copied into the project";
    EXPECT_EQ(clip(opened, 3).sourcePath, (copy / "media" / "D.MP4").string());
    EXPECT_FALSE(clip(opened, 3).hdPath) << "the original's HD copy is not this clip's";
    EXPECT_FALSE(clip(opened, 3).sidecarPath) << "nor its sidecar";
    // The checks above read the paths stored on the clips; from here on the resolver is asked
    // which files it would really hand out. It works from the state the open left in the store, so
    // it has to be asked before the close.
    const ClipFileResolver files(r.store);
    const ClipFiles own = files.resolve(clip(opened, 0));
    EXPECT_TRUE(own.usable());
    EXPECT_EQ(own.media, copy / "media" / "A.MP4");
    EXPECT_EQ(own.hd, copy / "media" / "HD" / "A.mp4");
    EXPECT_EQ(own.sidecar, copy / "media" / "A.XML");
    const ClipFiles kept = files.resolve(clip(opened, 1));
    EXPECT_TRUE(kept.usable()) << "the original's file is still the clip's own";
    EXPECT_EQ(kept.media, b.sourcePath);
    const ClipFiles foreign = files.resolve(clip(opened, 4));
    // An assertion, because the next line dereferences the refusal, which is there for an unusable
    // clip.
    ASSERT_FALSE(foreign.usable());
    EXPECT_EQ(foreign.refusal->kind(), MediaSourceGuard::RejectionKind::notItsOwnFile);
    EXPECT_TRUE(foreign.media.empty());
    EXPECT_FALSE(foreign.sidecar) << "a refused clip hands out none of its files";
    const ClipFiles companionless = files.resolve(clip(opened, 3));
    EXPECT_TRUE(companionless.usable());
    EXPECT_FALSE(companionless.hd);
    EXPECT_FALSE(companionless.sidecar);
    EXPECT_TRUE(r.store.isDirty()) << "saved, so that the next open finds the clips at once";
    EXPECT_EQ(r.roots->roots(opened.filePath), std::vector<std::string>{(copy / "media").string()});
    // The close writes the pending re-point under the copy's path. The entry for the original
    // stays untouched, which the comparison after the next open relies on.
    test::await(r.store.close());

    test::await(r.store.open(original / "Package.qvdorvik"));
    ASSERT_TRUE(r.store.project());
    // The whole project is compared instead of single paths, so a change to any field of any clip
    // would show. Opening the original must leave it as stored, clip e included, whose file is not
    // the one it recorded.
    EXPECT_EQ(*r.store.project(), [&] {
        Project same = stored;
        same.filePath = (original / "Package.qvdorvik").string();
        return same;
    }());
    EXPECT_FALSE(r.store.isDirty());
}

// A clip without a fingerprint is re-pointed into a moved project's media folder only while its stored file is gone,
// and only for the session: no save writes it, not the open's and not one after an edit, so that the stored place
// counts again once it is back (a card or drive mounted again).
TEST(ProjectStore, ARepointWithoutAFingerprintIsUsedButNeverSaved) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    const fs::path file = root / "moved" / "Shoot.qvdorvik";
    const fs::path media = root / "moved" / "media";
    writeFile(media / "A.MP4", "the clip's bytes");
    writeFile(media / "A.XML", "its sidecar");
    VideoItem a = makeClip("a");
    a.sourceImportMode = SourceImportMode::copied;
    a.fileName = "A.MP4";
    a.sourcePath = (root / "card" / "media" / "A.MP4").string();
    a.sidecarPath = (root / "card" / "media" / "A.XML").string();
    // The recorded size matches the file in the media folder, and the clip has no contentHash.
    // Size and name are enough to play the file for now, but not sure enough to replace the stored
    // path in the project file.
    a.fileSizeBytes = int64_t(fs::file_size(media / "A.MP4"));
    Project stored = makeProject({a});
    stored.filePath = (root / "card" / "Shoot.qvdorvik").string();

    StoreRig r;
    openStored(r, file, stored);
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(clip(*r.store.project(), 0).sourcePath, (media / "A.MP4").string());
    EXPECT_EQ(clip(*r.store.project(), 0).sidecarPath, (media / "A.XML").string());
    // Compare the moved clips with fingerprints, whose re-point makes the store dirty. Here a
    // scheduled save would have nothing it may write, so the open has to stay clean.
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_EQ(r.saver->schedules, 0);
    EXPECT_EQ(r.roots->roots(file.string()), std::vector<std::string>{media.string()});

    // An edit forces a real save, which is where a session-only path could slip into the file.
    r.store.apply(ce::setRating("a", 4));
    test::await(r.store.save());
    // Read from what the fake service was given to write: the rating went in, while both paths are
    // back to the stored ones. The store's own project keeps the media folder's path, so the
    // written project and the one in memory differ on purpose.
    const VideoItem saved = clip(r.io->files.at(file), 0);
    EXPECT_EQ(saved.rating, 4);
    EXPECT_EQ(saved.sourcePath, a.sourcePath);
    EXPECT_EQ(saved.sidecarPath, a.sidecarPath);
    EXPECT_EQ(clip(*r.store.project(), 0).sourcePath, (media / "A.MP4").string()) << "still played from there";
    // backupNow gives back an error or nothing, so false means success. A backup is a project file
    // too and must carry the stored path, not the session's.
    EXPECT_FALSE(test::await(r.store.backupNow()));
    ASSERT_TRUE(r.backups->last);
    EXPECT_EQ(clip(*r.backups->last, 0).sourcePath, a.sourcePath);
}

// A re-point never leaves two clips on one file: a file at a clip's place that is, through a link or a hard link,
// the file another clip already has is not taken, and the clip is told of. A companion stored outside the media
// folder the project was saved with is not looked for by its name.
TEST(ProjectStore, TwoClipsNeverEndOnOneFileByARepoint) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    const fs::path file = root / "moved" / "Shoot.qvdorvik";
    const fs::path media = root / "moved" / "media";
    const fs::path old = root / "old" / "media";
    writeFile(media / "A.MP4", "one take");
    // The relative target is looked up from the link's own folder, so B.MP4 leads to the A.MP4
    // beside it.
    fs::create_symlink("A.MP4", media / "B.MP4");
    writeFile(media / "C.MP4", "another take");
    // A hard link is an ordinary directory entry: D.MP4 is the same file as C.MP4, but neither
    // path shows it. Comparing path names or resolving links would not find this pair; the
    // identity of the file has to be compared.
    fs::create_hard_link(media / "C.MP4", media / "D.MP4");
    writeFile(media / "A.XML", "a sidecar of the same name");
    // `like` is the file the fingerprint is taken from, because `at` may name a place where
    // nothing exists. For b and d it is the file their partner has, so their content matches and
    // nothing but the shared file stands against the re-point.
    const auto copied = [](const std::string& id, const fs::path& at, const fs::path& like) {
        VideoItem c = makeClip(id);
        c.sourceImportMode = SourceImportMode::copied;
        c.fileName = at.filename().string();
        c.sourcePath = at.string();
        c.contentHash = ContentHasher::quickFingerprint(like);
        return c;
    };
    VideoItem a = copied("a", old / "A.MP4", media / "A.MP4");
    // This lies outside old/media, while a file of the same name waits in the new media folder.
    // The clip itself moves, but its sidecar path has to stay.
    a.sidecarPath = (root / "card" / "A.XML").string();
    const VideoItem b = copied("b", old / "B.MP4", media / "A.MP4");
    const VideoItem c = copied("c", media / "C.MP4", media / "C.MP4");
    const VideoItem d = copied("d", old / "D.MP4", media / "C.MP4");
    Project stored = makeProject({a, b, c, d});
    stored.filePath = (root / "old" / "Shoot.qvdorvik").string();

    StoreRig r;
    openStored(r, file, stored);
    ASSERT_TRUE(r.store.project());
    const Project p = *r.store.project();
    EXPECT_EQ(clip(p, 0).sourcePath, (media / "A.MP4").string());
    EXPECT_EQ(clip(p, 0).sidecarPath, a.sidecarPath) << "stored outside the media folder";
    EXPECT_EQ(clip(p, 1).sourcePath, b.sourcePath);
    EXPECT_EQ(clip(p, 2).sourcePath, c.sourcePath);
    EXPECT_EQ(clip(p, 3).sourcePath, d.sourcePath);
    // The answer depends on the clip and on the path asked about. For d the stored path is
    // foreign, but the same clip asked with another path is not, so a clip led to a new file is no
    // longer held back by the old finding.
    EXPECT_FALSE(r.store.pointsAtForeignFile("a", clip(p, 0).sourcePath));
    EXPECT_TRUE(r.store.pointsAtForeignFile("b", b.sourcePath));
    EXPECT_TRUE(r.store.pointsAtForeignFile("d", d.sourcePath));
    EXPECT_FALSE(r.store.pointsAtForeignFile("d", (media / "D.MP4").string())) << "once it points elsewhere";
    // b and d are the two clips without a file of their own: the first is named and the rest are
    // counted, which gives "B.MP4" and 1 more. Clip a moved and clip c kept its file, so neither
    // is part of the count.
    EXPECT_EQ(r.store.statusMessage(),
              QStringLiteral("No file found for \u201CB.MP4\u201D and 1 more clip, at their stored paths or in the "
                             "project's media folder, is the one the project recorded for them: these clips are not "
                             "played, exported or handed off."));
    EXPECT_TRUE(r.store.isDirty()) << "the sure re-point of a is saved";

    test::await(r.store.close());
    EXPECT_FALSE(r.store.pointsAtForeignFile("b", b.sourcePath)) << "nothing carries over to the next project";
}

// A package from someone else whose "media" is a link: to a folder beside it (relative), or to a folder above it
// that holds the user's other files (absolute). The files the link reaches are never re-pointed to or approved;
// the open says where the link leads, until the user has approved that folder on purpose.
TEST(ProjectStore, AMediaFolderThatIsALinkIsNeitherRepointedIntoNorApproved) {
    struct Case {
        const char* what;
        bool relative;
    };
    for (const Case& c : {Case{"relative link beside the package", true}, Case{"absolute link to a parent", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path root = paths::standardized(dir.path());
        const fs::path package = root / "Downloads" / "Package";
        const fs::path file = package / "Package.qvdorvik";
        // In the relative case the link leads to a folder beside the package. In the absolute case
        // it leads to `root`, which contains the package itself, so approving the target would
        // open up everything around the project as well.
        const fs::path target = c.relative ? root / "Downloads" / "elsewhere" : root;
        writeFile(target / "A.MP4", "the user's own video");
        fs::create_directories(package);
        // "../elsewhere" is read from the folder that holds the link, Downloads/Package, and so
        // arrives at Downloads/elsewhere, the same folder as `target`.
        fs::create_directory_symlink(c.relative ? fs::path("../elsewhere") : target, package / "media");
        VideoItem copied = makeClip("copied");
        copied.sourceImportMode = SourceImportMode::copied;
        copied.fileName = "A.MP4";
        // A path from the sender's machine. The clip's file is gone from there, so the project's
        // media folder is the next place to look, and a file of that name does lie behind the
        // link.
        copied.sourcePath = "/Volumes/Sender/Package/media/A.MP4";

        StoreRig r;
        r.io->files[file] = makeProject({copied});
        test::await(r.store.open(file));
        ASSERT_TRUE(r.store.project());
        EXPECT_EQ(clip(*r.store.project(), 0).sourcePath, copied.sourcePath);
        EXPECT_TRUE(r.roots->approved.empty());
        EXPECT_FALSE(r.store.isDirty());
        EXPECT_EQ(r.store.statusMessage(),
                  QStringLiteral("The project's media folder is a link to \u201C%1\u201D, so \u201CA.MP4\u201D, "
                                 "reached through it, is not authorized. Import that folder via File > Import to use "
                                 "it.")
                      .arg(QString::fromStdString(target.string())));
        // The player says why the clip does not play: its file is behind that link, not missing.
        EXPECT_EQ(own_media_folder::refusalBehindLink(file, copied.sourcePath, r.roots->roots(file.string())),
                  "Refused A.MP4: it is reached through \u201C" + (package / "media").string() + "\u201D, a link to "
                  "\u201C" + target.string() + "\u201D, which hasn't been authorized in this project. Import it (or "
                  "the folder it's in) via File > Import, then try again.");

        // Approved on purpose (as an import from it does), it is no longer told of; still nothing is re-pointed.
        test::await(r.store.close());
        // Approvals are kept under the project's path and outlast the close. The status line is
        // built while opening, so the project is opened again to see the effect of this one.
        r.roots->approveRoot(target, file.string());
        test::await(r.store.open(file));
        EXPECT_FALSE(r.store.statusMessage());
        EXPECT_FALSE(own_media_folder::refusalBehindLink(file, copied.sourcePath, r.roots->roots(file.string())));
        EXPECT_EQ(clip(*r.store.project(), 0).sourcePath, copied.sourcePath);
        // The single entry is the approval given by hand above; the second open must not add one
        // for the link or its target.
        EXPECT_EQ(r.roots->approved.size(), 1u);
    }
}

// A project whose "media" folder is a link and whose clips are used in place, as the copy's refusal suggests: the open
// tells of the link only when some clip is reached through it, and names those clips. A clip of the same name as a
// file behind the link that is still at its own place is not reached through it.
TEST(ProjectStore, TheLinkedMediaFolderIsToldOfOnlyForTheClipsReachedThroughIt) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    const fs::path package = root / "Project";
    const fs::path file = package / "Project.qvdorvik";
    const fs::path target = root / "Videos";
    const fs::path footage = root / "Card";
    for (const char* name : {"A.MP4", "B.MP4"}) writeFile(footage / name, "a clip used in place");
    // Shares its name with clip a's footage, which still exists. A message based on names found
    // behind the link would wrongly count that clip.
    writeFile(target / "A.MP4", "another file of the same name");
    writeFile(target / "C.MP4", "a clip behind the link");
    writeFile(target / "D.MP4", "another clip behind the link");
    fs::create_directories(package);
    fs::create_directory_symlink(target, package / "media");
    const auto clipAt = [](const std::string& id, const fs::path& path, SourceImportMode mode) {
        VideoItem c = makeClip(id);
        c.sourceImportMode = mode;
        c.fileName = path.filename().string();
        c.sourcePath = path.string();
        return c;
    };
    const VideoItem a = clipAt("a", footage / "A.MP4", SourceImportMode::inPlace);
    const VideoItem b = clipAt("b", footage / "B.MP4", SourceImportMode::inPlace);
    const VideoItem through = clipAt("c", package / "media" / "C.MP4", SourceImportMode::copied);
    const VideoItem alsoThrough = clipAt("d", package / "media" / "D.MP4", SourceImportMode::copied);
    // A copied clip whose own file is gone: Gone/media/D.MP4 is looked for as media/D.MP4 in this
    // project, which leads through the link. It counts as reached through it although its stored
    // path does not mention the link.
    const VideoItem moved = clipAt("moved", root / "Gone" / "media" / "D.MP4", SourceImportMode::copied);
    // Its drive is gone and a C.MP4 lies behind the link, but a clip used in place is not looked
    // for in the media folder. It differs from "moved" in its import mode, and that decides
    // whether it is told of.
    const VideoItem unplugged = clipAt("unplugged", root / "Unplugged" / "C.MP4", SourceImportMode::inPlace);
    // The package's folder reached by another name: a link to it beside it.
    fs::create_directory_symlink(package, root / "Alias");
    // Alias/media/C.MP4 and Project/media/C.MP4 are one place under two spellings. Matching the
    // clip's path against the package's path as text would overlook this clip.
    const VideoItem otherSpelling = clipAt("e", root / "Alias" / "media" / "C.MP4", SourceImportMode::copied);
    // The file is the same one that media/D.MP4 leads to, but this path goes to the target folder
    // directly. What counts is the way the path takes, not the file it ends on.
    const VideoItem byItsOwnPath = clipAt("f", target / "D.MP4", SourceImportMode::inPlace);
    const QString link = QString::fromStdString(target.string());
    // `told` is the whole status line, or nothing where the open should be silent. One clip behind
    // the link is named, two are counted.
    const struct {
        const char* what;
        std::vector<VideoItem> clips;
        std::optional<QString> told;
    } cases[] = {
        {"every clip in place elsewhere", {a, b}, std::nullopt},
        {"a clip in place whose drive is gone, its name behind the link", {a, unplugged}, std::nullopt},
        {"one through the link", {a, through},
         QStringLiteral("The project's media folder is a link to \u201C%1\u201D, so \u201CC.MP4\u201D, reached through "
                        "it, is not authorized. Import that folder via File > Import to use it.").arg(link)},
        {"two through the link, one of them a moved copy looked for there", {moved, a, through},
         QStringLiteral("The project's media folder is a link to \u201C%1\u201D, so the 2 clips reached through it "
                        "are not authorized. Import that folder via File > Import to use them.").arg(link)},
        {"one through the link, its path spelt through another link to the package", {a, otherSpelling},
         QStringLiteral("The project's media folder is a link to \u201C%1\u201D, so \u201CC.MP4\u201D, reached through "
                        "it, is not authorized. Import that folder via File > Import to use it.").arg(link)},
        {"a clip in place in the folder the link leads to, by its own path", {a, byItsOwnPath}, std::nullopt},
        {"two named through it", {alsoThrough, through},
         QStringLiteral("The project's media folder is a link to \u201C%1\u201D, so the 2 clips reached through it "
                        "are not authorized. Import that folder via File > Import to use them.").arg(link)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreRig r;
        // The folder of the clips used in place is approved beforehand, as after an import from
        // it, so the link is the one matter the cases differ in.
        r.roots->approveRoot(footage, file.string());
        r.io->files[file] = makeProject(c.clips);
        test::await(r.store.open(file));
        ASSERT_TRUE(r.store.project());
        // A store without a message and a case without one both become empty text, so the silent
        // cases and the told ones share one comparison.
        EXPECT_EQ(r.store.statusMessage().value_or(QString()).toStdString(), c.told.value_or(QString()).toStdString());
        test::await(r.store.close());
    }
}

// A link one folder deeper, below a real media folder ("media/cam" leading to a folder of the user's): the open
// names it once, approves nothing through it, and the player and the long runs refuse its clips naming it. The
// clips in the real folder are the project's own.
TEST(ProjectStore, ALinkBelowTheMediaFolderIsNamedAtOpenAndItsClipsAreRefused) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    const fs::path package = root / "Downloads" / "Package";
    const fs::path file = package / "Package.qvdorvik";
    const fs::path user = root / "Videos" / "Holiday";
    writeFile(user / "C0001.MP4", "the user's own video");
    writeFile(root / "Videos" / "Other" / "C0002.MP4", "another of the user's videos");
    writeFile(package / "media" / "A.MP4", "the package's own clip");
    fs::create_directory_symlink(user, package / "media" / "cam");
    // A second link of the same kind. No clip of the first project uses it, and the first message
    // accordingly speaks of "cam" alone.
    fs::create_directory_symlink(root / "Videos" / "Other", package / "media" / "more");
    const auto clipAt = [](const std::string& id, const fs::path& path) {
        VideoItem c = makeClip(id);
        c.sourceImportMode = SourceImportMode::copied;
        c.fileName = path.filename().string();
        c.sourcePath = path.string();
        return c;
    };
    const VideoItem own = clipAt("own", package / "media" / "A.MP4");
    const VideoItem behind = clipAt("behind", package / "media" / "cam" / "C0001.MP4");
    // The media file of this clip lies in the real folder; its sidecar path alone runs through
    // "more". No such sidecar file is written, so the path by itself is enough for the link to be
    // counted.
    VideoItem sidecar = clipAt("sidecar", package / "media" / "A.MP4");
    sidecar.sidecarPath = (package / "media" / "more" / "C0002.XML").string();
    const QString named = QStringLiteral(
        "\u201Ccam\u201D in the project's media folder is a link to \u201C%1\u201D, so its clips are not authorized. "
        "Import that folder via File > Import to use them.").arg(QString::fromStdString(user.string()));

    StoreRig r;
    r.io->files[file] = makeProject({own, behind});
    test::await(r.store.open(file));
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(r.store.statusMessage(), named);
    const std::vector<std::string> roots = r.roots->roots(file.string());
    // The media folder is a real one here and is approved as usual. Its approval must not extend
    // through the link inside it.
    EXPECT_EQ(roots, std::vector<std::string>{(package / "media").string()});
    // As text, behind.sourcePath begins with the approved folder. It must still count as outside,
    // so the check has to go by where the path really leads.
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(behind.sourcePath, roots));
    EXPECT_FALSE(own_media_folder::refusalBehindLink(file, own.sourcePath, roots));
    const std::string refused = "Refused C0001.MP4: it is reached through \u201C" + (package / "media" / "cam").string() +
                                "\u201D, a link to \u201C" + user.string() +
                                "\u201D, which hasn't been authorized in this project. Import it (or the folder it's "
                                "in) via File > Import, then try again.";
    EXPECT_EQ(own_media_folder::refusalBehindLink(file, behind.sourcePath, roots), refused);
    // This refusal is made from the path and the file name alone, without the project file or its
    // approved folders, and must read the same as the one above. A change to the wording has to
    // reach both.
    EXPECT_EQ(MediaSourceGuard::refusalOfUnapproved(behind.sourcePath, "C0001.MP4").what(), refused);
    test::await(r.store.close());

    // Two links: the first named, the other counted.
    r.io->files[file] = makeProject({own, behind, sidecar});
    test::await(r.store.open(file));
    EXPECT_EQ(r.store.statusMessage().value_or(QString()).toStdString(),
              QStringLiteral("\u201Ccam\u201D in the project's media folder is a link to \u201C%1\u201D (and 1 more "
                             "link), so their clips are not authorized. Import those folders via File > Import to use "
                             "them.").arg(QString::fromStdString(user.string())).toStdString());
    test::await(r.store.close());

    // Approved on purpose, it is no longer told of, and its clips are admitted.
    r.roots->approveRoot(user, file.string());
    // The project now runs through both links, so both targets are approved before the open is
    // expected to say nothing.
    r.roots->approveRoot(root / "Videos" / "Other", file.string());
    test::await(r.store.open(file));
    EXPECT_FALSE(r.store.statusMessage());
    EXPECT_FALSE(own_media_folder::refusalBehindLink(file, behind.sourcePath, r.roots->roots(file.string())));
}

// What a project file from someone else holds that the open does not use is said once, in the status line: the
// cache paths dropped as unsafe and the LUT ids that cannot name a file, then the links in its cache folder.
TEST(ProjectStore, OpenSaysWhatItDroppedAndWhichCacheFoldersAreLinks) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    const fs::path file = root / "Package" / "Package.qvdorvik";
    fs::create_directories(file.parent_path());
    Project stored = makeProject(3);
    // Clip 0 brings two cache paths, one climbing out with ".." and one absolute. Clip 1 brings a
    // LUT id with path separators in it. That gives the 2 cache paths and 1 LUT id of the message,
    // 3 in total.
    stored.videos.edit(0, [](VideoItem& c) {
        c.thumbnailPath = "../../Pictures/holiday.jpg";
        c.transcriptPath = "/home/someone/notes.json";
    });
    stored.videos.edit(1, [](VideoItem& c) {
        c.colorAdjustment = ColorAdjustment();
        c.colorAdjustment->lutId = "../luts/look";
    });
    stored.videos.edit(2, [](VideoItem& c) { c.transcriptPath = "transcripts/c3.json"; });  // safe: kept
    // Written directly, not through a store, so that the references reach the disk as they are and
    // the open is the step that has to drop them.
    ProjectFile::save(stored, file, true);

    StoreRig fakes;
    ProjectStoreServices services = fakes.services();
    services.io = std::make_shared<ProjectFileIO>();
    ProjectStore store(services);
    const QString dropped = QStringLiteral(
        "Ignored 3 unsafe references in the project file: 2 cache paths leading outside its cache folder and 1 LUT id "
        "that cannot name a file.");
    test::await(store.open(file));
    ASSERT_TRUE(store.project());
    EXPECT_EQ(store.statusMessage(), dropped);
    EXPECT_EQ(clip(*store.project(), 2).transcriptPath, "transcripts/c3.json");
    test::await(store.close());

    struct Case {
        // The sentence expected for this link starts with a space, because the open appends it to
        // the message about the dropped references.
        fs::path linked;  // in the project's folder
        QString said;
    };
    const fs::path user = root / "user files";
    fs::create_directories(user);
    const QString target = QString::fromStdString(user.string());
    const Case cases[] = {
        {".qvdorvik-cache",
         QStringLiteral(" The project's cache folder is a link to \u201C%1\u201D: nothing is cached there.")
             .arg(target)},
        {".qvdorvik-cache/thumbnails",
         QStringLiteral(" \u201Cthumbnails\u201D in the project's cache folder is a link to \u201C%1\u201D: nothing is "
                        "cached through it.")
             .arg(target)},
    };
    // The same file is opened again for each case, and `dropped` is expected each time. The file
    // therefore still holds the ignored references after the earlier open and close: dropping them
    // does not rewrite it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linked.string());
        // Clears what the previous round left. Where an entry is itself a link, remove_all takes
        // away the link and leaves its target, so the `user` folder is still there for the next
        // case.
        fs::remove_all(file.parent_path() / ".qvdorvik-cache");
        // In the first case this is the project's folder, and the cache folder becomes the link.
        // In the second it is the cache folder, made as a real one so that just "thumbnails"
        // inside it is a link.
        fs::create_directories((file.parent_path() / c.linked).parent_path());
        fs::create_directory_symlink(user, file.parent_path() / c.linked);
        test::await(store.open(file));
        EXPECT_EQ(store.statusMessage(), dropped + c.said);
        test::await(store.close());
    }
}

// A package on a read-only place (a locked card, a read-only share): the re-pointing, redone at every open, is no
// reason to save, the user is told the place takes no saves, and the project closes in one go.
TEST(ProjectStore, AReadOnlyPackageWhoseOnlyChangeIsTheRepointingClosesInOneGo) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    const fs::path file = root / "card" / "Package.qvdorvik";
    writeFile(root / "card" / "media" / "A.MP4", "media");
    VideoItem moved = makeClip("moved");
    moved.sourceImportMode = SourceImportMode::copied;
    moved.fileName = "A.MP4";
    moved.sourcePath = (root / "made-here" / "media" / "A.MP4").string();
    // With this fingerprint the re-point is a sure one, which on a writable place would make the
    // project dirty. That it stays clean below comes from the place, not from a doubtful match.
    moved.contentHash = ContentHasher::quickFingerprint(root / "card" / "media" / "A.MP4");
    StoreRig r;
    *r.readOnlyPlaces = true;
    // Any save that was tried would fail, and a close whose save fails keeps the project open. The
    // close below can therefore succeed only if no save is attempted.
    r.io->failSaves = "Failed to write " + file.string() + ": Read-only file system";
    r.io->files[file] = makeProject({moved});
    r.io->files[file].filePath = (root / "made-here" / "Package.qvdorvik").string();

    test::await(r.store.open(file));
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(clip(*r.store.project(), 0).sourcePath, (root / "card" / "media" / "A.MP4").string());
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_TRUE(r.store.placeIsReadOnly());
    EXPECT_EQ(r.store.statusMessage(),
              QStringLiteral("“Package.qvdorvik” is on a read-only place: edits cannot be saved there."));

    test::await(r.store.close());
    EXPECT_FALSE(r.store.project());
    EXPECT_FALSE(r.store.lastError());
    // The fake notes a save when it is called, failed ones included, as the test with two tries
    // after a deletion shows. An empty list thus means no attempt, not merely no success.
    EXPECT_TRUE(r.io->saveFlags.empty()) << "nothing was tried";
}

TEST(ProjectStore, AProjectWithoutClipsInItsOwnMediaFolderApprovesNothing) {
    // The clips of the default project have no files in a media folder beside kFile, so there is
    // nothing to approve and nothing to save on open.
    Opened r;
    EXPECT_TRUE(r.roots->approved.empty());
    EXPECT_FALSE(r.store.isDirty());
}

TEST(ProjectStore, FailedOpenKeepsTheOpenProject) {
    Opened r;
    // Put there so that its absence at the end can be seen: the old status must not stand beside
    // the new error.
    r.store.setStatusMessage(QStringLiteral("busy"));
    r.store.apply(ce::setRating("c1", 3));
    test::await(r.store.open("/projects/missing.qvdorvik"));
    // The path, the rating and the undo depth together show that the failed open left the first
    // project and its history alone, the unsaved edit included.
    EXPECT_EQ(r.store.filePath(), kFile);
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
    // Each snapshot holds the state before its edit, so sixty edits offer "no notes", "1" and so
    // on up to "59". Keeping the latest fifty leaves "10" to "59", and fifty undos from "60"
    // therefore end at "10", not at the empty start.
    for (int i = 1; i <= 60; ++i) r.store.apply(setProjectNotes(std::to_string(i)));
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
    r.store.apply(ce::setRating("c1", 4));
    const Project afterEdit = r.project();
    // Clears the flag left by the edit, so that the dirty state seen after the undo must come from
    // the undo itself.
    r.store.setDirty(false);
    r.store.undo();
    EXPECT_EQ(clip(r.project(), 0).rating, 0);
    EXPECT_TRUE(r.store.isDirty());
    EXPECT_EQ(r.store.redoDepth(), 1u) << "replaying takes no snapshot";
    r.store.redo();
    EXPECT_EQ(clip(r.project(), 0).rating, 4);
    // The stamp is not restored with the content. Equality is allowed because two stamps may fall
    // on the same clock tick.
    EXPECT_GE(r.project().updatedAt, afterEdit.updatedAt);
    // One for the edit, one for the undo and one for the redo: replaying a state changes the
    // file's content and has to be saved like an edit.
    EXPECT_EQ(r.saver->schedules, 3);

    // Any new snapshot empties the redo stack, even for an edit that changes nothing.
    r.store.undo();
    // The undo before it left one state to redo. The edit matches no clip but still takes its
    // snapshot, and keeping the redo state after that would let a redo jump over it.
    r.store.apply(ce::toggleFavorite("no such clip"));
    EXPECT_EQ(r.store.redoDepth(), 0u);
}

TEST(ProjectStore, UndoAllowsTheNextSaveToShrinkTheFile) {
    Opened r(makeProject(2));
    // The edit takes the project from two clips to three and is saved. The undo then leaves two,
    // so the second save writes fewer clips than the file holds, and the undo has to carry the
    // permission for that.
    r.store.apply(ProjectEdit<>{true, false, [](Project& p, auto) {
                                    p.videos = ClipList{makeClip("c1"), makeClip("c2"), makeClip("c3")};
                                }});
    test::await(r.store.save());
    r.store.undo();
    test::await(r.store.save());
    EXPECT_FALSE(r.store.lastError());
    EXPECT_EQ(r.io->files[kFile].videos.size(), 2u);
}

TEST(ProjectStore, BatchesTakeOneSnapshot) {
    Opened r(makeProject(20));
    ProjectEditBatch batch;
    // Twenty ratings and two more edits go through a single apply, so one undo has to take back
    // all 22.
    for (int i = 1; i <= 20; ++i) batch.add(ce::setRating("c" + std::to_string(i), 5));
    // Marking selects takes no snapshot by itself, as the table in the next test shows. Inside a
    // batch it is covered by the batch's snapshot and is undone with the rest.
    batch.add(ce::toggleFavorite("c1")).add(ce::markVideosSelected({"c2"}));
    r.store.apply(batch);
    EXPECT_EQ(r.store.undoDepth(), 1u);
    r.store.undo();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(clip(r.project(), i).rating, 0);
    EXPECT_FALSE(clip(r.project(), 0).favorite);
    EXPECT_FALSE(clip(r.project(), 1).selectedForExport);

    ColorAdjustment grade;
    grade.contrast = 20;
    // An edit of several clips that is a single edit by itself. The undo above brought the depth
    // back to 0, so 1 means one state for the three clips.
    r.store.apply(ce::applyColorAdjustmentToVideos({"c1", "c2", "c3"}, grade));
    EXPECT_EQ(r.store.undoDepth(), 1u);
    EXPECT_EQ(clip(r.project(), 2).colorAdjustment, grade);
    r.store.apply(ce::setRating("c4", 1));
    EXPECT_EQ(r.store.undoDepth(), 2u) << "the batch flag is restored afterwards";
}

TEST(ProjectStore, WhichEditsTakeASnapshot) {
    struct Case {
        const char* name;
        ProjectEdit<> edit;
        bool snapshot;
    };
    const Case cases[] = {
        {"setRating", withoutResult(ce::setRating("c1", 2)), true},
        {"toggleFavorite", withoutResult(ce::toggleFavorite("c1")), true},
        {"toggleSelectedForExport", withoutResult(ce::toggleSelectedForExport("c1")), true},
        {"toggleReviewed", withoutResult(ce::toggleReviewed("c1")), true},
        {"toggleRejected", withoutResult(ce::toggleRejected("c1")), true},
        {"toggleSpeechMark", withoutResult(ce::toggleSpeechMark("c1")), true},
        {"setColorAdjustment", withoutResult(ce::setColorAdjustment("c1", ColorAdjustment{})), true},
        {"dismissLogSuggestion", withoutResult(ce::dismissLogSuggestion("c1")), true},
        {"setSubclipRating", withoutResult(se::setSubclipRating("c1", "s1", 3)), true},
        {"toggleSubclipFavorite", withoutResult(se::toggleSubclipFavorite("c1", "s1")), true},
        {"toggleSubclipSelected", withoutResult(se::toggleSubclipSelected("c1", "s1")), true},
        {"deleteSubclip", withoutResult(se::deleteSubclip("c1", "s1")), true},
        {"deleteSubclips", withoutResult(se::deleteSubclips({{"c1", "s1"}})), true},
        {"setNotes", withoutResult(ce::setNotes("c1", "n")), false},
        {"addTag", withoutResult(ce::addTag("c1", "t")), false},
        {"removeTag", withoutResult(ce::removeTag("c1", "t")), false},
        {"setManualRotation", withoutResult(ce::setManualRotation("c1", 90)), false},
        {"applyDetectedLogFormat", withoutResult(ce::applyDetectedLogFormat("c1", DetectedLogFormat::unknown, 0)),
         false},
        {"markLogFormatBackfillCompleted", withoutResult(ce::markLogFormatBackfillCompleted()), false},
        {"markVideosSelected", withoutResult(ce::markVideosSelected({"c1"})), false},
        {"clearVideoSelects", withoutResult(ce::clearVideoSelects({"c1"})), false},
        {"addSubclip", withoutResult(se::addSubclip("c1", 0, 1)), false},
        {"setSubclipRange", withoutResult(se::setSubclipRange("c1", "s1", 0, 1)), false},
        {"renameSubclip", withoutResult(se::renameSubclip("c1", "s1", "x")), false},
        {"markSubclipsSelected", withoutResult(se::markSubclipsSelected({{"c1", "s1"}})), false},
        {"clearSubclipSelects", withoutResult(se::clearSubclipSelects({{"c1", "s1"}})), false},
    };
    VideoItem c1 = makeClip("c1");
    // The subclip gives the subclip edits a real target. It also counts as a touch, and an
    // unreviewed clip with it could be migrated on open, which would add a scheduled save to the
    // one counted below.
    c1.subclips.push_back(makeSubclip("c1", "s1", 1));
    c1.reviewed = true;  // so that opening migrates nothing
    for (const Case& c : cases) {
        // A new rig for each row, because depth, dirty flag and scheduled saves are compared as
        // totals from the open on.
        Opened r(makeProject({c1, makeClip("c2")}));
        const auto before = r.project().updatedAt;
        r.store.apply(c.edit);
        EXPECT_EQ(r.store.undoDepth(), c.snapshot ? 1u : 0u) << c.name;
        // The snapshot is the one difference between the rows. Edits without undo make the project
        // dirty, schedule a save and stamp it just as the others do.
        EXPECT_TRUE(r.store.isDirty()) << c.name;
        EXPECT_EQ(r.saver->schedules, 1) << c.name;
        EXPECT_GT(r.project().updatedAt, before) << c.name;
    }
}

TEST(ProjectStore, UnknownIdsStillCountAsEditsButEmptyInputsDoNothing) {
    Opened r;
    const Project before = r.project();
    r.store.apply(ce::setRating("nope", 3));
    EXPECT_EQ(r.project().videos, before.videos);
    EXPECT_TRUE(r.store.isDirty());
    EXPECT_EQ(r.store.undoDepth(), 1u);
    EXPECT_FALSE(r.store.apply(se::addSubclip("nope", 0, 1)));
    EXPECT_EQ(r.store.apply(ce::markVideosSelected({})), 0);
    // The three are the rating for "nope", the subclip for "nope" and the empty selection, which
    // changes 0 clips but still counts as an edit. Of these the rating alone took a snapshot, so
    // the undo depth stays 1.
    EXPECT_EQ(r.saver->schedules, 3);

    // These three, a blank tag, no subclips and no clips to grade, are dropped before they become
    // edits. Neither the scheduled saves nor the undo depth may move.
    r.store.apply(ce::addTag("c1", " \n "));
    r.store.apply(se::deleteSubclips({}));
    r.store.apply(ce::applyColorAdjustmentToVideos({}, std::nullopt));
    EXPECT_EQ(r.saver->schedules, 3);
    EXPECT_EQ(r.store.undoDepth(), 1u);

    // The blanks and the line break around the word are cut off. The tag above was blank
    // throughout, so nothing was left to add.
    r.store.apply(ce::addTag("c1", "  dawn \n"));
    EXPECT_EQ(clip(r.project(), 0).tags, std::vector<std::string>{"dawn"});
}

TEST(ProjectStore, NotesAreUndoneWithTheEditBeforeThem) {
    Opened r;
    r.store.apply(ce::setRating("c1", 2));
    // Notes take no snapshot, so the newest undo state is the one before the rating. The undo
    // takes back both edits, and the state it puts aside for redo already contains the notes,
    // which is why redo returns them.
    r.store.apply(ce::setNotes("c1", "later"));
    r.store.undo();
    EXPECT_EQ(r.notes(), "");
    EXPECT_EQ(clip(r.project(), 0).rating, 0);
    r.store.redo();
    EXPECT_EQ(r.notes(), "later");
}

TEST(ProjectStore, WithoutAProjectNothingHappens) {
    StoreRig r;
    // The spy has to be connected before the calls, since signals sent earlier are not counted.
    QSignalSpy saving(&r.store, &ProjectStore::isSavingChanged);
    r.store.apply(ce::setRating("c1", 3));
    // Without a project an edit that returns a result still returns one: a count of 0 here, an
    // empty value for the subclip below. Callers need no check of their own beforehand.
    EXPECT_EQ(r.store.apply(se::markSubclipsSelected({{"c1", "s1"}})), 0);
    EXPECT_FALSE(r.store.apply(se::addSubclip("c1", 0, 1)));
    test::await(r.store.save());
    test::await(r.store.backupNow());
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_EQ(saving.count(), 0);
    EXPECT_EQ(r.store.undoDepth(), 0u);
    EXPECT_TRUE(r.io->saveFlags.empty());
}

TEST(ProjectStore, SaveSuccessAndFailure) {
    Opened r;
    r.store.apply(ce::setRating("c1", 5));
    QSignalSpy saving(&r.store, &ProjectStore::isSavingChanged);
    test::await(r.store.save());
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_TRUE(r.store.lastSavedAt());
    // Two changes, one when saving starts and one when it ends, so the indicator does not stay on.
    EXPECT_EQ(saving.count(), 2);
    EXPECT_EQ(clip(r.io->files[kFile], 0).rating, 5);

    r.store.apply(ce::setRating("c1", 1));
    r.io->failSaves = "Failed to write /projects/P1.qvdorvik: No space left on device";
    test::await(r.store.save());
    // A failed save must leave the edit marked as unsaved and end the saving state, otherwise the
    // change could be lost unnoticed or the store would look busy for good.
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
    // The deletion makes the next file smaller than the stored one, which a save needs permission
    // for. The fake records that permission in saveFlags, one entry for each try.
    r.store.apply(se::deleteSubclip("c1", "s1"));
    r.io->failSaves = "Failed to write: disk full";
    test::await(r.store.save());
    EXPECT_TRUE(r.store.lastError());
    r.io->failSaves.reset();
    test::await(r.store.save());
    EXPECT_FALSE(r.store.lastError());
    EXPECT_EQ(subclipCount(r.io->files[kFile]), 1u);
    // Both tries carried the permission. Had the failed one used it up, the second would have been
    // refused and the deletion could no longer be saved.
    EXPECT_EQ(r.io->saveFlags, (std::vector<bool>{true, true}));

    // The permission is used up by a successful save: the next one is guarded again.
    r.store.apply(ce::setRating("c1", 1));
    test::await(r.store.save());
    EXPECT_FALSE(r.io->saveFlags.back());
}

TEST(ProjectStore, FlushAndCloseWriteThePendingSave) {
    Opened r;
    r.store.apply(ce::setRating("c1", 3));
    r.store.setPendingImportOnLoad(true);
    // Taken before the close to show that its save leaves the recent list as it was, since no name
    // or clip count changed.
    const auto recent = r.store.recentProjects();
    test::await(r.store.close());
    EXPECT_EQ(clip(r.io->files[kFile], 0).rating, 3);
    EXPECT_FALSE(r.store.project());
    EXPECT_FALSE(r.store.filePath());
    EXPECT_FALSE(r.store.isDirty());
    // The time of the last save outlives the project, while the path, the history, the dirty flag
    // and the pending import are cleared.
    EXPECT_TRUE(r.store.lastSavedAt());
    EXPECT_EQ(r.store.recentProjects(), recent);
    EXPECT_EQ(r.store.undoDepth(), 0u);
    EXPECT_FALSE(r.store.pendingImportOnLoad());
}

TEST(ProjectStore, CloseWhoseSaveFailsKeepsTheProjectOpen) {
    Opened r;
    r.store.apply(ce::setRating("c1", 3));
    r.io->failSaves = "Failed to write /projects/P1.qvdorvik: Read-only file system";
    // Closing saves first and lets go of the project only if that works. The project in memory is
    // then the one place that holds the edit.
    test::await(r.store.close());
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(clip(r.project(), 0).rating, 3);
    EXPECT_TRUE(r.store.isDirty());
    ASSERT_TRUE(r.store.lastError());
    EXPECT_EQ(r.store.lastError()->kind(), ProjectStoreError::Kind::saveFailed);

    r.io->failSaves.reset();
    // The same close works once the disk takes saves again, and the edit made before the failure
    // is in the file.
    test::await(r.store.close());
    EXPECT_FALSE(r.store.project());
    EXPECT_EQ(clip(r.io->files[kFile], 0).rating, 3);
}

TEST(ProjectStore, HistoryNeverCrossesToAnotherProject) {
    Opened r;
    r.store.apply(ce::setRating("c1", 3));
    r.store.apply(se::deleteSubclips({{"c1", "x"}}));
    r.io->files["/projects/P2.qvdorvik"] = makeProject(1, "P2");
    test::await(r.store.close());
    test::await(r.store.open("/projects/P2.qvdorvik"));
    EXPECT_FALSE(r.store.canUndo());
    // An undo state carried over would put the first project in place of the second, which the id
    // on the next line would reveal.
    r.store.undo();
    EXPECT_EQ(r.project().id, "P2");
    r.store.apply(ce::setRating("c1", 1));
    test::await(r.store.save());
    EXPECT_FALSE(r.io->saveFlags.back()) << "the decrease permission stayed with the first project";
}

TEST(ProjectStore, BackupNow) {
    Opened r;
    // The result is empty on success and holds the error otherwise. It belongs to this call, while
    // lastError() may still show an earlier failure.
    EXPECT_FALSE(test::await(r.store.backupNow()));
    EXPECT_EQ(r.store.statusMessage(), QStringLiteral("Backup written: P.2026-01-01T00-00-00.000Z.qvdorvik.bak"));
    r.backups->fail = "Failed to write the backup.";
    const auto failure = test::await(r.store.backupNow());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->underlyingDescription(), "Failed to write the backup.");
    EXPECT_STREQ(r.store.lastError()->what(), "Backup failed: Failed to write the backup.");
    // The outcome is this backup's own: a success after a failure reports none, the older error stays.
    r.backups->fail.reset();
    EXPECT_FALSE(test::await(r.store.backupNow()));
    EXPECT_TRUE(r.store.lastError());
    EXPECT_EQ(r.store.statusMessage(), QStringLiteral("Backup written: P.2026-01-01T00-00-00.000Z.qvdorvik.bak"));
}

TEST(ProjectStore, CreateProjectWritesAndOpens) {
    StoreRig r;
    // An existing project with four clips stands at the chosen path. Creating an empty one there
    // has to fail rather than replace it, and must leave the store without a project.
    r.io->files["/projects/Full.qvdorvik"] = makeProject(4, "Full");
    EXPECT_FALSE(test::await(r.store.createProject(makeProject(0, "New"), "/projects/Full.qvdorvik")));
    EXPECT_EQ(r.store.lastError()->kind(), ProjectStoreError::Kind::createFailed);
    EXPECT_FALSE(r.store.project());

    // The third argument asks for an import once the project is open, which pendingImportOnLoad()
    // reports afterwards.
    EXPECT_TRUE(test::await(r.store.createProject(makeProject(0, "New"), "/projects/New.qvdorvik", true)));
    // The new project takes the path it was created at as its own, so the later save and the
    // recent list agree on where it is.
    EXPECT_EQ(r.store.project()->filePath, "/projects/New.qvdorvik");
    EXPECT_FALSE(r.store.isDirty());
    EXPECT_TRUE(r.store.pendingImportOnLoad());
    EXPECT_EQ(r.store.recentProjects().at(0).filePath, "/projects/New.qvdorvik");
}

TEST(ProjectStore, RecentProjects) {
    StoreRig r;
    QSignalSpy changed(&r.store, &ProjectStore::recentProjectsChanged);
    Project p = makeProject(1);
    test::await(r.registry->record(p, "/a.qvdorvik"));
    test::await(r.store.refreshRecentProjects());
    test::await(r.store.refreshRecentProjects());
    // The first refresh brings the new row and the second finds the same list, so one signal is
    // sent for two refreshes.
    EXPECT_EQ(changed.count(), 1);
    test::await(r.store.forgetRecentProject("/elsewhere.qvdorvik"));
    EXPECT_EQ(r.store.recentProjects().size(), 1u);
    test::await(r.store.forgetRecentProject("/a.qvdorvik"));
    EXPECT_TRUE(r.store.recentProjects().empty());
}

// Adds clips as a footage import's commit does.
ProjectEdit<> appendClips(int count) {
    return {true, false, [count](Project& p, ProjectEdit<>::Date) {
                // Read before the loop, because the list grows while clips are added. Numbering
                // goes on from the present size, so two imports in one project do not share ids:
                // nine clips on an empty project are n0 to n8, two more are n9 and n10.
                const std::size_t first = p.videos.size();
                for (int i = 0; i < count; ++i) p.videos.push_back(makeClip("n" + std::to_string(first + i)));
            }};
}

TEST(ProjectStore, EverySaveBringsTheRecentRowUpToDateInPlace) {
    // The real file service, registry and autosave; time moves only when the test says so.
    TempDir dir;
    auto clock = std::make_shared<ManualClock>();
    StoreRig fakes;
    ProjectStoreServices services = fakes.services();
    services.io = std::make_shared<ProjectFileIO>();
    auto registry = std::make_shared<ProjectRegistry>(dir.path() / "registry.json");
    services.registry = registry;
    // The saver counts its delay on the manual clock, so no autosave starts until the test moves
    // the time on.
    services.makeSaver = DebounceSaver::storeFactory(clock);
    ProjectStore store(services);
    const fs::path file = dir.path() / "Shoot.qvdorvik";
    const fs::path other = dir.path() / "Other.qvdorvik";
    ASSERT_TRUE(test::await(store.createProject(makeProject(0, "Shoot"), file)));
    // Recorded straight in the registry, behind the store's back, which is why the store has to
    // refresh before its list shows both rows. With this row on top, a save that moved its project
    // to the front would be noticed.
    test::await(registry->record(makeProject(1, "Other"), other));  // recorded later: the newest row
    test::await(store.refreshRecentProjects());
    const std::vector<ProjectSummary> before = store.recentProjects();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[1].filePath, file.string());
    EXPECT_EQ(before[1].videoCount, 0);

    // The autosave after an import: the list follows without the project being opened again.
    store.apply(appendClips(9));
    // Moving the clock sets off the waiting autosave, but its file work still finishes in its own
    // time. The event loop is therefore run for up to five real seconds until the row shows the
    // new count.
    clock->advanceBy(std::chrono::milliseconds(250));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.recentProjects().at(1).videoCount == 9; }, 5000));
    EXPECT_FALSE(store.isDirty());

    // A save on close, after a rename: name and count follow, place and date stay.
    const ProjectEdit<> rename{true, false, [](Project& p, ProjectEdit<>::Date) { p.name = "Shoot, day 2"; }};
    store.apply(appendClips(2));
    store.apply(rename);
    test::await(store.close());
    // The expectation is the old list with two fields changed. Any other change, to the order, the
    // place or the date, makes the comparison fail. The count is 0 + 9 + 2 = 11.
    std::vector<ProjectSummary> expected = before;
    expected[1].videoCount = 11;
    expected[1].name = "Shoot, day 2";
    EXPECT_EQ(store.recentProjects(), expected);
    // A second registry on the same file knows nothing of the first one's memory, so it shows that
    // the row was also written to disk.
    ProjectRegistry reread(dir.path() / "registry.json");
    const std::vector<ProjectSummary> stored = test::await(reread.recentSummaries());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].filePath, file.string());
    EXPECT_EQ(stored[1].name, "Shoot, day 2");
    EXPECT_EQ(stored[1].videoCount, 11);
}

}  // namespace
}  // namespace dorvik
