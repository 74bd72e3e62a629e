/*
 * Drives the import view model from added sources through scan, preview rows and run, then checks
 * the rows, the project, the copies on disk and the transcription requests. The rig holds the
 * store, a fake project file store, backups, approvals, probe and queue, so a test can see what
 * the run asked of them. Data flows one way: found videos become preview rows when a scan ends,
 * switches and mode change the rows, and the run works from them. Tests that change a file between
 * preview and run depend on that order, because rows keep what the scan saw. Where timing matters,
 * a gate, a hook or a progress signal fixes the moment instead of a sleep.
 */
#include "import_ui/ImportRig.h"

#include "import/MetadataProbeService.h"
#include "import_ui/ImportPreviewTexts.h"
#include "model/ContentHasher.h"
#include "model/UnreadableMedia.h"
#include "store/ClipEdits.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include <sys/resource.h>

namespace dorvik {
namespace {

using namespace test;

// Sources.

TEST(ImportSources, AddsEachOnceApprovingItAndRemovesEveryCopy) {
    // The rig starts with a project open, which is why approvals can be recorded here; the next
    // test closes it first to see the other half.
    ImportRig t;
    QSignalSpy changed(t.vm.get(), &ImportViewModel::sourceURLsChanged);
    t.vm->addSource(t.footage / "A");
    t.vm->addSource(t.footage / "A");
    t.vm->addSource(t.footage / "B");
    EXPECT_EQ(t.vm->sourcePaths(), (std::vector<fs::path>{t.footage / "A", t.footage / "B"}));
    // Three calls gave two approvals, so the repeated folder was not approved again. The assert
    // stops the test before the index below could run past a shorter list.
    ASSERT_EQ(t.roots->approved.size(), 2u);
    EXPECT_EQ(t.roots->approved[0], std::make_pair(t.footage / "A", t.projectFile.string()));
    t.vm->removeSource(t.footage / "A");
    // A path that was not added is ignored, and it must not emit the change signal counted below.
    t.vm->removeSource(t.footage / "gone");
    EXPECT_EQ(t.vm->sourcePaths(), std::vector<fs::path>{t.footage / "B"});
    // Five calls, three signals: adding A, adding B and removing A. The repeated add and the
    // removal of an unknown path leave the list as it was.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(t.roots->approved.size(), 2u) << "removing keeps the approval";
}

TEST(ImportSources, WithoutAnOpenProjectNothingIsApprovedAndNoDestinationIsSet) {
    ImportRig t;
    // Closing is asynchronous; without the wait, the source could be added while the project still
    // counts as open and be approved for it.
    test::await(t.store.close());
    t.vm->addSource(t.footage / "A");
    EXPECT_TRUE(t.roots->approved.empty());
    t.preview({ImportRig::video(t.footage / "CLIP.MOV")});
    EXPECT_FALSE(t.vm->destinationFolder());
    // With no destination there are no existing names to collide with, so a lone row is ok. at()
    // throws if the scan gave no row, where an index would read past the end.
    EXPECT_EQ(t.vm->previewRows().at(0).status, CollisionStatus::ok);
}

// The scan.

// Files are fingerprinted several at once; each video keeps its own fingerprint.
TEST(ImportScan, FingerprintsEachVideoAndPublishesRowsForTheMediaFolder) {
    ImportRig t;
    std::vector<ScannedVideo> found;
    // The contents differ from file to file, so a fingerprint handed to the wrong video shows up
    // as a mismatch instead of passing by chance.
    for (int i = 0; i < 24; ++i) {
        const std::string name = "A" + std::to_string(100 + i) + ".MOV";
        found.push_back(ImportRig::video(t.footage / name, "clip " + std::to_string(i)));
    }
    // The entry is made first and its file deleted afterwards: the scan result still names it, but
    // there is nothing left to read.
    auto gone = ImportRig::video(t.footage / "GONE.MOV");
    fs::remove(gone.path);
    found.push_back(gone);
    // The spy is attached after the setup and before the scan, so its count covers this scan's
    // stage changes and no earlier ones.
    QSignalSpy stages(t.vm.get(), &ImportViewModel::stageChanged);
    t.preview(found);
    EXPECT_EQ(t.vm->destinationFolder(), t.media);
    ASSERT_EQ(t.vm->scannedVideos().size(), found.size());
    // Stops one short of the end to leave out the deleted file: 24 of the 25 entries are compared.
    // Writing i + 1 < size avoids the wrap that size - 1 would give on an empty unsigned count.
    for (std::size_t i = 0; i + 1 < found.size(); ++i)
        EXPECT_EQ(t.vm->scannedVideos()[i].contentHash, ContentHasher::quickFingerprint(found[i].path)) << i;
    // The scanned list keeps the order the files were found in, so the deleted file, added last,
    // is at the back. It is still listed; a failed read does not drop a video.
    EXPECT_FALSE(t.vm->scannedVideos().back().contentHash) << "an unreadable file has no fingerprint";
    ASSERT_EQ(t.vm->previewRows().size(), found.size());
    // A100.MOV is first both in the scan and by name. The row takes over the video's id, which is
    // what the toggles use to find a row.
    EXPECT_EQ(t.vm->previewRows()[0].id, found[0].id);
    EXPECT_EQ(stages.count(), 2) << "scanning, then results";
}

TEST(ImportScan, NothingFoundStillReachesResultsAndOnlyTheLatestScanPublishes) {
    ImportRig t;
    t.preview({});
    EXPECT_TRUE(t.vm->previewRows().empty());

    // Created after the empty scan has finished, so it counts the two overlapping scans alone.
    QSignalSpy ended(t.vm.get(), &ImportViewModel::taskFinished);
    t.willFind({ImportRig::video(t.footage / "OLD.MOV")});
    t.vm->startScan();
    t.willFind({ImportRig::video(t.footage / "NEW.MOV")});
    // Started without waiting for the first, so two scans can be in flight and the later one has
    // to win whichever ends last.
    t.vm->startScan();
    t.waitIdle();
    EXPECT_EQ(t.rowNames(), std::vector<std::string>{"NEW.MOV"});
    // The overtaken scan may still be on the pool: let it end before the rig goes.
    for (int i = 0; i < 600 && ended.count() < 2; ++i) ended.wait(100);
    // The wait above gives up after 600 rounds of 100 ms, about a minute, so a scan that does not
    // end fails here instead of hanging the test.
    EXPECT_EQ(ended.count(), 2);
    // Checked again now that both scans have ended: a late finish of the overtaken one must not
    // replace the rows.
    EXPECT_EQ(t.rowNames(), std::vector<std::string>{"NEW.MOV"});
}

TEST(ImportScan, UsesTheFolderScannerByDefault) {
    ImportRig t;
    writeFile(t.footage / "deep" / "C0001.MP4", "video");
    writeFile(t.footage / "deep" / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    // Services left empty make the view model fall back to its own scanner, in place of the rig's
    // prepared list of videos. The store and queue stay the rig's.
    t.vm = std::make_shared<ImportViewModel>(&t.store, t.queue, ImportViewModel::Services{});
    t.vm->addSource(t.footage.path());
    // The footage folder itself holds nothing but the folder "deep", so a scan that does not
    // descend has to come back empty.
    t.vm->setRecursive(false);
    t.vm->startScan();
    t.waitIdle();
    EXPECT_TRUE(t.vm->previewRows().empty()) << "not recursive";
    t.vm->setRecursive(true);
    t.vm->startScan();
    t.waitIdle();
    ASSERT_EQ(t.vm->previewRows().size(), 1u);
    // The scanner paired the XML with the clip in the same folder. The media folder has no such
    // names yet, so the sidecar keeps its own.
    EXPECT_EQ(t.vm->previewRows()[0].proposedSidecarName, "C0001M01.XML");
    EXPECT_TRUE(t.vm->scannedVideos()[0].contentHash);
}

// Preview rows.

TEST(ImportPreview, NamesAndStatusesOfCollidingRows) {
    // One row of the table: the names already in the media folder, the mode, and the names and
    // statuses expected for two files both called CLIP.MOV, in row order.
    struct Case {
        const char* what;
        std::vector<std::string> inDestination;
        SourceImportMode mode;
        std::vector<std::string> names;
        std::vector<CollisionStatus> statuses;
        // Defaults to true so that just the case without a project has to spell it out.
        bool projectOpen = true;
    };
    using S = CollisionStatus;
    // A proposed name has to be free in the destination and among the rows before it. With
    // CLIP.MOV and CLIP (2).MOV on disk, the first row takes (3), which makes (3) taken for the
    // second, so that gets (4). Letter case is ignored, so clip.mov blocks CLIP.MOV. In place
    // nothing is written, so both rows keep their name and stay ok.
    const std::vector<Case> cases = {
        {"same name twice, empty destination", {}, SourceImportMode::copied, {"CLIP.MOV", "CLIP (2).MOV"}, {S::ok, S::renamed}},
        {"same name twice, no project and so no destination", {}, SourceImportMode::copied,
         {"CLIP.MOV", "CLIP (2).MOV"}, {S::ok, S::renamed}, false},
        {"names taken in the destination", {"CLIP.MOV", "CLIP (2).MOV"}, SourceImportMode::copied,
         {"CLIP (3).MOV", "CLIP (4).MOV"}, {S::renamed, S::renamed}},
        {"a name taken in another letter case", {"clip.mov"}, SourceImportMode::copied,
         {"CLIP (2).MOV", "CLIP (3).MOV"}, {S::renamed, S::renamed}},
        {"in place", {"CLIP.MOV"}, SourceImportMode::inPlace, {"CLIP.MOV", "CLIP.MOV"}, {S::ok, S::ok}},
    };
    for (const Case& c : cases) {
        ImportRig t;
        // Without a destination the rows still have to differ from one another, so the second one
        // is renamed all the same.
        if (!c.projectOpen) test::await(t.store.close());
        for (const auto& name : c.inDestination) writeFile(t.media / name, "there");
        // Set before the scan because the rows are built for the mode in force when it ends.
        t.vm->setMode(c.mode);
        // Folder a sorts before folder b, which decides the row that keeps the plain name.
        t.preview({ImportRig::video(t.footage / "a" / "CLIP.MOV"), ImportRig::video(t.footage / "b" / "CLIP.MOV")});
        EXPECT_EQ(t.rowNames(), c.names) << c.what;
        std::vector<CollisionStatus> statuses;
        for (const auto& r : t.vm->previewRows()) statuses.push_back(r.status);
        EXPECT_EQ(statuses, c.statuses) << c.what;
    }
}

// Rows are listed as a file manager lists names, whatever order the scan found them in; the same name in two
// folders goes by folder, so the name proposed first belongs to the first folder.
TEST(ImportPreview, RowsFollowTheFileNames) {
    ImportRig t;
    t.preview({ImportRig::video(t.footage / "clip10.mov"), ImportRig::video(t.footage / "y" / "C.MOV"),
               ImportRig::video(t.footage / "clip2.mov"), ImportRig::video(t.footage / "B.mov"),
               ImportRig::video(t.footage / "x" / "C.MOV"), ImportRig::video(t.footage / "a.mov")});
    // Letter case is ignored, so a.mov precedes B.mov although 'B' is the smaller byte. Digits
    // compare as numbers, so clip2 precedes clip10. The two C.MOV files tie on name, and folder x
    // goes before y even though the scan found y first.
    EXPECT_EQ(t.rowNames(), (std::vector<std::string>{"a.mov", "B.mov", "C.MOV", "C (2).MOV", "clip2.mov", "clip10.mov"}));
    EXPECT_EQ(t.vm->previewRows()[2].source.path, t.footage / "x" / "C.MOV");
    ASSERT_EQ(t.vm->scannedVideos().size(), 6u);
    // Sorting works on a list of its own: the scanned videos come out in sorted order too, so an
    // index means the same file in both lists here.
    EXPECT_EQ(t.vm->scannedVideos()[0].path, t.footage / "a.mov") << "the rows keep the scan's order";
}

TEST(ImportPreview, RenamedClipsTakeTheirSidecarAlong) {
    ImportRig t;
    writeFile(t.media / "C0001.MP4", "there");
    writeFile(t.media / "D0001M01.XML", "there");  // only the sidecar's name is taken
    writeFile(t.footage / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    writeFile(t.footage / "D0001M01.XML", R"(<Clip name="D0001"/>)");
    writeFile(t.footage / "E0001.xml", R"(<Clip name="E0001"/>)");
    t.preview({ImportRig::video(t.footage / "C0001.MP4", "c", t.footage / "C0001M01.XML"),
               ImportRig::video(t.footage / "D0001.MP4", "d", t.footage / "D0001M01.XML"),
               ImportRig::video(t.footage / "A0001.MP4", "a"),
               ImportRig::video(t.footage / "x" / "A0001.MP4", "a2"),
               ImportRig::video(t.footage / "E0001.MP4", "e", t.footage / "E0001.xml")});
    // Rows by name: A0001 (and the one in x after it), C0001, D0001, E0001.
    const auto& rows = t.vm->previewRows();
    // The rows are read by index below, so a wrong count has to end the test first.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].proposedName, "C0001 (2).MP4");
    // The number goes in after the clip's stem, not at the end of the sidecar's name: C0001M01
    // becomes C0001 (2)M01. The sidecar's name thus still starts with the clip's new stem and
    // keeps its M01 ending.
    EXPECT_EQ(rows[2].proposedSidecarName, "C0001 (2)M01.XML");
    // D0001.MP4 itself is free in the media folder, but a number counts as free when both names
    // are, so the taken sidecar name moves the pair on to (2).
    EXPECT_EQ(rows[3].proposedName, "D0001 (2).MP4");
    EXPECT_EQ(rows[3].proposedSidecarName, "D0001 (2)M01.XML");
    EXPECT_EQ(rows[1].source.path, t.footage / "x" / "A0001.MP4");
    // The clash here is with the row before it, not with a file on disk: the other A0001.MP4 has
    // already reserved the plain name.
    EXPECT_EQ(rows[1].proposedName, "A0001 (2).MP4");
    EXPECT_FALSE(rows[1].proposedSidecarName);
    // Neither name is taken, so both stay as they are, including the lower-case extension of the
    // sidecar.
    EXPECT_EQ(rows[4].proposedName, "E0001.MP4");
    EXPECT_EQ(rows[4].proposedSidecarName, "E0001.xml");
}

TEST(ImportPreview, AlreadyImportedRowsAreLeftOutAndReserveNoName) {
    TempDir elsewhere;
    // Written outside the footage folder: the match below has to come from the bytes, since
    // neither path nor name agrees.
    const auto existing = ImportRig::video(elsewhere / "old.mov", "same bytes");
    VideoItem known = makeClip("k1");
    known.contentHash = ContentHasher::quickFingerprint(existing.path);
    // The rig is built from a project whose one clip carries that fingerprint, so the scan has
    // something to match against.
    ImportRig t(makeProject({known}));
    t.preview({ImportRig::video(t.footage / "CLIP.MOV", "same bytes"), ImportRig::video(t.footage / "b" / "CLIP.MOV", "new")});
    const auto& rows = t.vm->previewRows();
    // The file directly in the footage folder sorts before the one in folder b, so row 0 is the
    // known footage.
    EXPECT_EQ(rows[0].status, CollisionStatus::alreadyImported);
    EXPECT_FALSE(rows[0].included);
    EXPECT_EQ(rows[1].status, CollisionStatus::ok);
    // Had the left-out row reserved its name, this one would be CLIP (2).MOV with status renamed.
    EXPECT_EQ(rows[1].proposedName, "CLIP.MOV");
    EXPECT_EQ(t.vm->includedCount(), 1);
}

TEST(ImportPreview, SwitchesKeepAutoTranscribeUnderSpeechAndModeResetsThem) {
    ImportRig t;
    t.preview({ImportRig::video(t.footage / "A.MOV"), ImportRig::video(t.footage / "B.MOV"),
               ImportRig::video(t.footage / "C.MOV")});
    // Returns a copy and reads the list anew on each call, so a check sees the state after the
    // last toggle and holds no reference into a list that may be replaced.
    auto row = [&](int i) { return t.vm->previewRows().at(std::size_t(i)); };
    const std::string a = row(0).id, b = row(1).id, c = row(2).id;

    t.vm->toggleAutoTranscribe(a);
    EXPECT_FALSE(row(0).autoTranscribeOnImport) << "no auto-transcribe without speech";
    t.vm->toggleHasSpeech(a);
    t.vm->toggleAutoTranscribe(a);
    EXPECT_TRUE(row(0).autoTranscribeOnImport);
    t.vm->toggleHasSpeech(a);
    EXPECT_FALSE(row(0).autoTranscribeOnImport) << "speech off takes auto-transcribe with it";

    t.vm->toggleIncluded(c);
    // An id that matches no row has to be ignored; the count at the end shows that nothing else
    // was toggled.
    t.vm->toggleIncluded("no such row");
    // Speech has to go on first. In the other order the rows would refuse auto-transcribe, as row
    // a did above.
    t.vm->setHasSpeechForIncluded(true);
    t.vm->setAutoTranscribeForIncluded(true);
    EXPECT_TRUE(row(1).hasSpeech && row(1).autoTranscribeOnImport);
    EXPECT_FALSE(row(2).hasSpeech || row(2).autoTranscribeOnImport) << "left-out rows are untouched";
    // The bulk switch follows the same rule as the single one: turning speech off clears
    // auto-transcribe as well.
    t.vm->setHasSpeechForIncluded(false);
    EXPECT_FALSE(row(1).autoTranscribeOnImport);
    // Rows a and b. The speech switches do not affect whether a row is included.
    EXPECT_EQ(t.vm->includedCount(), 2);
    (void)b;

    t.vm->setMode(SourceImportMode::inPlace);
    // Building returns new rows and setting publishes them; the ids are made from the scan again,
    // but the choices are not carried over.
    t.vm->setPreviewRows(t.vm->buildPreviewRows());
    EXPECT_TRUE(row(2).included) << "a rebuild returns every switch to its default";
}

// The run.

TEST(ImportRun, CountsSkippedFailedAndSucceededRows) {
    ImportRig t;
    std::vector<ScannedVideo> videos;
    for (int i = 0; i < 10; ++i) videos.push_back(realVideo(t, "C" + std::to_string(i) + ".MP4"));
    t.preview(videos);
    // Unticks three of the ten rows. The names C0 to C9 sort in the order they were made, so a
    // row's index equals the number in its name.
    for (int i : {1, 4, 7}) t.vm->toggleIncluded(t.vm->previewRows()[std::size_t(i)].id);
    // Deleted after the preview, so the row is still included and the loss comes to light when the
    // run tries to read the file.
    fs::remove(t.footage / "C5.MP4");
    t.runImport();

    // Ten rows, less three unticked and one that cannot be read, leave six. The failure does not
    // stop the rows after it.
    EXPECT_EQ(t.vm->succeededCount(), 6);
    EXPECT_EQ(t.vm->skippedCount(), 3);
    EXPECT_EQ(t.vm->failedCount(), 1);
    ASSERT_EQ(t.vm->failures().size(), 1u);
    EXPECT_EQ(t.vm->failures()[0].filename, "C5.MP4");
    // Just the start is compared, since the rest gives the reason; the full text is printed if the
    // check fails.
    EXPECT_TRUE(t.vm->failures()[0].message.starts_with("Cannot read C5.MP4: ")) << t.vm->failures()[0].message;

    const Project& p = *t.store.project();
    ASSERT_EQ(p.videos.size(), 6u);
    const VideoItem& first = p.videos[0];
    EXPECT_EQ(first.sourceImportMode, SourceImportMode::copied);
    EXPECT_EQ(first.sourcePath, (t.media / "C0.MP4").string());
    EXPECT_EQ(first.originalSourcePath, (t.footage / "C0.MP4").string());
    EXPECT_EQ(first.parentFolder, t.media.string());
    // The fingerprint of the original is also that of the copy, which lets a later import
    // recognise the footage from either file.
    EXPECT_EQ(first.contentHash, ContentHasher::quickFingerprint(t.footage / "C0.MP4"));
    EXPECT_EQ(first.fileSizeBytes, int64_t(fs::file_size(t.footage / "C0.MP4")));
    EXPECT_FALSE(first.hasSpeech) << "speech off is absent, not false";
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_EQ(first.durationSeconds, 4) << "the metadata step filled it in";
    EXPECT_EQ(readFile(t.media / "C0.MP4"), readFile(t.footage / "C0.MP4"));
    // The videos were handed to the scan directly and no source was added, so the single approval
    // comes from the run itself.
    ASSERT_EQ(t.roots->approved.size(), 1u);
    EXPECT_EQ(t.roots->approved[0].first, t.media) << "the media folder is approved before copying";
    EXPECT_EQ(t.backups->written, 1);
}

// Copies wait, open, to be synced and named together: a run of many clips must not run out of descriptors.
TEST(ImportRun, ManyCopiesLandWithinAFewDescriptors) {
    ImportRig t;
    std::vector<ScannedVideo> videos;
    for (int i = 0; i < 120; ++i) videos.push_back(ImportRig::video(t.footage / ("C" + std::to_string(i) + ".MP4")));
    t.preview(videos);
    // Linux lists a process's open descriptors in this folder. Counting after the preview includes
    // what the rig and the scan hold by then.
    const auto open = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // Leaves room for 64 more descriptors, fewer than the 120 clips. With 20 open the limit
    // becomes 84, and a run that held one descriptor per waiting copy would hit it.
    lowered.rlim_cur = rlim_t(open + 64);
    // Only the soft limit goes down. The hard limit stays, so the process can raise it back
    // without special rights, which it does right after the run so that the checks are not limited
    // too.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    t.runImport();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(t.vm->succeededCount(), 120);
    // The streamed message is evaluated only if the check fails, and then the list is not empty,
    // so front() has an element to return.
    EXPECT_TRUE(t.vm->failures().empty()) << t.vm->failures().front().message;
    EXPECT_EQ(t.store.project()->videos.size(), 120u);
    EXPECT_EQ(readFile(t.media / "C119.MP4"), readFile(t.footage / "C119.MP4"));
    // No temporary name is left behind: the copies waiting in the last batch were given their
    // final names too.
    EXPECT_TRUE(namesStartingWith(t.media, ".tmp.").empty());
}

TEST(ImportRun, SidecarsAreCopiedBesideTheirClipUnlessTheRuleRefusesThem) {
    ImportRig t;
    writeFile(t.footage / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    writeFile(t.footage / "E0001M01.XML", R"(<Clip name="C0001"/>)");  // names another clip
    // Takes the plain clip name, so the accepted sidecar is also followed through a rename.
    writeFile(t.media / "C0001.MP4", "already there");
    t.preview({realVideo(t, "C0001.MP4", t.footage / "C0001M01.XML"),
               realVideo(t, "D0001.MP4", t.footage / "D0001M01.XML"),  // its sidecar has vanished
               realVideo(t, "E0001.MP4", t.footage / "E0001M01.XML")});
    EXPECT_EQ(t.vm->previewRows()[0].proposedSidecarName, "C0001 (2)M01.XML");
    EXPECT_FALSE(t.vm->previewRows()[1].proposedSidecarName) << "the preview applies the import's rule";
    EXPECT_FALSE(t.vm->previewRows()[2].proposedSidecarName) << "the preview applies the import's rule";
    t.runImport();

    EXPECT_EQ(t.vm->succeededCount(), 3);
    EXPECT_EQ(t.vm->sidecarsImportedCount(), 1);
    // A refused sidecar costs the clip nothing: all three succeed, and the refusals are reported
    // in their own list instead of among the failures.
    EXPECT_EQ(t.vm->failedCount(), 0);
    EXPECT_TRUE(t.vm->failures().empty());
    EXPECT_EQ(t.vm->refusedSidecars(), (std::vector<std::string>{"D0001M01.XML", "E0001M01.XML"}));
    const Project& p = *t.store.project();
    EXPECT_EQ(p.videos[0].fileName, "C0001 (2).MP4");
    EXPECT_EQ(p.videos[0].sidecarPath, (t.media / "C0001 (2)M01.XML").string());
    EXPECT_EQ(readFile(t.media / "C0001 (2)M01.XML"), R"(<Clip name="C0001"/>)");
    EXPECT_EQ(readFile(t.media / "C0001.MP4"), "already there");
    // The two clips whose sidecars were refused must carry neither a path nor a type, or the
    // project would point at a sidecar that was not imported.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_FALSE(p.videos[i].sidecarPath) << i;
        EXPECT_FALSE(p.videos[i].sidecarType) << i;
    }
    EXPECT_FALSE(fs::exists(t.media / "E0001M01.XML"));
}

TEST(ImportRun, InPlaceReferencesTheFilesWithTheirSidecars) {
    ImportRig t;
    writeFile(t.footage / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    t.vm->setMode(SourceImportMode::inPlace);
    t.preview({realVideo(t, "C0001.MP4", t.footage / "C0001M01.XML")});
    t.runImport();
    const VideoItem& clip = t.store.project()->videos[0];
    EXPECT_EQ(clip.sourceImportMode, SourceImportMode::inPlace);
    EXPECT_EQ(clip.sourcePath, (t.footage / "C0001.MP4").string());
    // The source path already is the original file, so there is no second path to record.
    EXPECT_FALSE(clip.originalSourcePath);
    EXPECT_EQ(clip.sidecarPath, (t.footage / "C0001M01.XML").string());
    EXPECT_EQ(t.vm->sidecarsImportedCount(), 1);
    // The run does not even create the media folder when it has nothing to copy.
    EXPECT_FALSE(fs::exists(t.media));
    EXPECT_TRUE(t.roots->approved.empty());
}

TEST(ImportRun, NeverReplacesAFileThatAppearedAfterThePreview) {
    ImportRig t;
    writeFile(t.footage / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    t.preview({realVideo(t, "C0001.MP4", t.footage / "C0001M01.XML")});
    // Makes sure the preview saw no clash, so that the new name below can come only from a check
    // made during the run.
    ASSERT_EQ(t.vm->previewRows()[0].status, CollisionStatus::ok);
    // Each file blocks one number: c0001.mp4 takes the plain name despite its letter case, and the
    // sidecar below takes (2) although C0001 (2).MP4 is free. The first number free for both is
    // (3).
    writeFile(t.media / "c0001.mp4", "someone else's");
    writeFile(t.media / "C0001 (2)M01.xml", "someone else's sidecar");
    t.runImport();
    const VideoItem& clip = t.store.project()->videos[0];
    EXPECT_EQ(clip.fileName, "C0001 (3).MP4");
    // Clip and sidecar get their number together, so the pair still matches after the run has
    // chosen new names.
    EXPECT_EQ(clip.sidecarPath, (t.media / "C0001 (3)M01.XML").string());
    EXPECT_EQ(readFile(t.media / "c0001.mp4"), "someone else's");
    EXPECT_EQ(readFile(t.media / "C0001 (2)M01.xml"), "someone else's sidecar");
}

// A project may come from someone else: a "media" folder that is a link takes no copy. The results stage names where
// it leads and Begin Import starts nothing, also when the link took the folder's place after the scan; nothing is
// written through it. Using the files in place still imports them.
TEST(ImportRun, ACopyIntoALinkedMediaFolderIsRefusedWithNothingWritten) {
    for (const bool afterTheScan : {false, true}) {
        SCOPED_TRACE(afterTheScan ? "linked after the scan" : "linked before the scan");
        ImportRig t;
        TempDir elsewhere;
        // Creating the link throws if something is already at that path, so the second pass also
        // needs the scan not to have created the media folder.
        const auto link = [&] { fs::create_directory_symlink(elsewhere.path(), t.media); };
        if (!afterTheScan) link();
        t.preview({realVideo(t, "C0001.MP4")});
        if (afterTheScan) {
            // No link exists yet at this point, so there is nothing to refuse; the refusal has to
            // come from a look taken when the import begins.
            EXPECT_FALSE(t.vm->destinationRefusal());
            link();
        }
        // Called directly instead of through the rig's run, since the import is expected to stop
        // before it starts.
        t.vm->beginImport();

        // The value is dereferenced next, so a missing refusal must end the test here.
        ASSERT_TRUE(t.vm->destinationRefusal());
        EXPECT_EQ(*t.vm->destinationRefusal(), "\u201Cmedia\u201D in the project's folder is a link to \u201C" +
                                                   fs::weakly_canonical(elsewhere.path()).string() +
                                                   "\u201D. Nothing is copied there: use the files in place, or make "
                                                   "\u201Cmedia\u201D a folder of the project's own.");
        // The refusal shows in the state the stage reads, and the stage stays at results, so the
        // mode can be changed without scanning again.
        EXPECT_TRUE(t.vm->copyRefused());
        EXPECT_EQ(t.vm->stage(), ImportViewModel::Stage::results);
        EXPECT_FALSE(t.vm->isImporting());
        EXPECT_TRUE(fs::is_empty(elsewhere.path()));
        EXPECT_TRUE(t.store.project()->videos.empty());
        EXPECT_TRUE(t.roots->approved.empty());

        // The refusal concerns copying alone. Choosing the other mode lifts it, and the same scan
        // is then imported with nothing written through the link.
        import_stage::chooseMode(*t.vm, SourceImportMode::inPlace);
        EXPECT_FALSE(t.vm->copyRefused());
        t.runImport();
        ASSERT_EQ(t.store.project()->videos.size(), 1u);
        EXPECT_EQ(t.store.project()->videos[0].sourcePath, (t.footage / "C0001.MP4").string());
        EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    }
}

// A folder added under two spellings reaches each file twice: the preview lists it once, counts it once and
// renames nothing, and the import copies it once.
TEST(ImportRun, AFileListedTwiceIsListedAndImportedOnce) {
    ImportRig t;
    const auto v = realVideo(t, "card/A001.MOV");
    // Goes up and back down into the same folder, so the path differs as text but leads to the
    // same file. Comparing the paths as written would list it twice.
    auto again = ImportRig::video(t.footage / "card" / ".." / "card" / "A001.MOV");
    t.preview({v, again});
    ASSERT_EQ(t.vm->previewRows().size(), 1u);
    EXPECT_EQ(t.vm->previewRows()[0].source.path, v.path) << "the first place it was reached";
    EXPECT_EQ(t.vm->previewRows()[0].status, CollisionStatus::ok);
    EXPECT_EQ(import_stage::summaryLine(import_stage::ResultsCounts::of(t.vm->scannedVideos().size(), t.vm->previewRows())),
              "Found 1 video.");
    t.runImport();
    EXPECT_EQ(t.store.project()->videos.size(), 1u);
    EXPECT_EQ(t.vm->succeededCount(), 1);
    // The second spelling was dropped before the rows were made, so it is not counted as a skipped
    // row either.
    EXPECT_EQ(t.vm->skippedCount(), 0);
    EXPECT_FALSE(fs::exists(t.media / "A001 (2).MOV"));
}

// Begin Import tells a file listed twice by the keys the scan read (a thousand files are not read again on the
// GUI thread): a folder link removed after the scan changes nothing.
TEST(ImportRun, AFileListedTwiceIsJudgedAsTheScanFoundIt) {
    ImportRig t;
    const auto v = realVideo(t, "card/A001.MOV");
    fs::create_directory_symlink(t.footage / "card", t.footage / "link");
    t.preview({v, ImportRig::video(t.footage / "link" / "A001.MOV")});
    // The second path leads nowhere now. A run that looked the paths up again could no longer tell
    // that both were one file, and might report the missing one as failed.
    fs::remove(t.footage / "link");
    ASSERT_EQ(t.vm->previewRows().size(), 1u);
    t.runImport();
    EXPECT_EQ(t.vm->succeededCount(), 1);
    EXPECT_EQ(t.vm->failedCount(), 0);
}

// A card and its backup copy, and a hard link to a clip, added to one import: each footage is imported once, from
// its first row, and the preview says which; the other rows are treated as already imported. Files that share a
// name and a size but not their bytes are two footages.
TEST(ImportRun, OneFootageAddedTwiceInOneImportIsImportedOnce) {
    ImportRig t;
    const auto card = realVideo(t, "card/C0001.MP4");
    // copy_file does not create the folder it copies into, so this has to come first.
    fs::create_directories(t.footage / "copy");
    fs::copy_file(card.path, t.footage / "copy" / "C0001.MP4");
    const auto backup = ImportRig::video(t.footage / "copy" / "C0001.MP4");
    // Same name and size as the card's clip, one byte different.
    fs::create_directories(t.footage / "d");
    fs::copy_file(card.path, t.footage / "d" / "C0001.MP4");
    auto lookalike = ImportRig::video(t.footage / "d" / "C0001.MP4");
    {
        // Opened for reading and writing so that the file is not emptied, and in its own block so
        // that the changed byte is flushed before the scan reads it. The byte lies in the middle,
        // so name, size and both ends stay the same.
        std::fstream bytes(lookalike.path, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(std::streamoff(fs::file_size(lookalike.path) / 2));
        bytes.put('\x5a');
    }
    const auto other = ImportRig::video(t.footage / "card" / "C0002.MP4", "other");
    fs::create_hard_link(other.path, t.footage / "linked.MP4");
    const auto linked = ImportRig::video(t.footage / "linked.MP4");
    // Deliberately out of order. The copy that is kept follows row order, not scan order: card
    // sorts before copy, and C0002.MP4 before linked.MP4, although the scan lists the losers
    // first.
    t.preview({linked, lookalike, other, backup, card});

    // Keyed by path, so the checks do not depend on the position of a row; three of the files
    // share a name.
    std::map<fs::path, ImportPreviewRow> rows;
    for (const ImportPreviewRow& row : t.vm->previewRows()) rows.emplace(row.source.path, row);
    ASSERT_EQ(rows.size(), 5u);
    // Pairs each file with the one its footage is taken from. No value means that the file is
    // imported itself.
    const std::vector<std::pair<fs::path, std::optional<fs::path>>> expected = {
        {card.path, std::nullopt}, {backup.path, card.path}, {lookalike.path, std::nullopt},
        {other.path, std::nullopt}, {linked.path, other.path}};
    for (const auto& [file, keptFrom] : expected) {
        const ImportPreviewRow& row = rows.at(file);
        EXPECT_EQ(row.sameFootageAs, keptFrom) << file;
        EXPECT_EQ(row.status == CollisionStatus::alreadyImported, keptFrom.has_value()) << file;
        EXPECT_EQ(row.included, !keptFrom) << file;
    }
    EXPECT_EQ(import_stage::notImportableReason(rows.at(backup.path)),
              "The same footage is imported from " + card.path.string() + ".");
    EXPECT_FALSE(import_stage::notImportableReason(rows.at(card.path)));
    EXPECT_EQ(import_stage::summaryLine(import_stage::ResultsCounts::of(t.vm->scannedVideos().size(), t.vm->previewRows())),
              "Found 5 videos \u00B7 2 already imported.");
    // A row left out reserves no name: the lookalike is the second "C0001.MP4" copied, not the third.
    EXPECT_EQ(rows.at(lookalike.path).proposedName, "C0001 (2).MP4");

    t.runImport();
    // Five rows less the backup and the hard link leave the card's clip, the lookalike and C0002.
    EXPECT_EQ(t.vm->succeededCount(), 3);
    std::set<std::string> fingerprints;
    // Clips without a fingerprint would fall together into one entry, so the count of three also
    // shows that the fingerprints are there.
    for (const VideoItem& clip : t.store.project()->videos) fingerprints.insert(clip.contentHash.value_or(""));
    EXPECT_EQ(fingerprints.size(), 3u) << "one clip per footage";
    std::set<std::string> copies;
    for (const auto& entry : fs::directory_iterator(t.media))
        if (entry.is_regular_file()) copies.insert(entry.path().filename().string());
    EXPECT_EQ(copies, (std::set<std::string>{"C0001.MP4", "C0001 (2).MP4", "C0002.MP4"}));

    // The next import of the card and its copy calls both already imported, by the project's clip.
    t.vm->reset();
    t.preview({ImportRig::video(card.path), ImportRig::video(backup.path)});
    ASSERT_EQ(t.vm->previewRows().size(), 2u);
    for (const ImportPreviewRow& row : t.vm->previewRows()) {
        EXPECT_EQ(row.status, CollisionStatus::alreadyImported);
        EXPECT_FALSE(row.sameFootageAs) << "the project holds it";
    }
}

// A card with its camera sidecar and a backup of it without, the backup first by folder: the card's copy is imported
// with its sidecar. Unticking it imports the backup instead, and ticking it again takes it back.
TEST(ImportRun, OfOneFootageFoundTwiceTheCopyWithItsSidecarOrTheOneChosenIsImported) {
    struct Case {
        const char* name;
        int toggles;  // of the card's row
        bool fromCard;
    };
    // An odd number of toggles leaves the card unticked and hands the import to the backup; none
    // or two leave it with the card.
    for (const Case& c : {Case{"as found", 0, true}, Case{"card unticked", 1, false}, Case{"ticked again", 2, true}}) {
        SCOPED_TRACE(c.name);
        ImportRig t;
        writeFile(t.footage / "card" / "C0001M01.XML", R"(<Clip name="C0001"/>)");
        const auto card = realVideo(t, "card/C0001.MP4", t.footage / "card" / "C0001M01.XML");
        fs::create_directories(t.footage / "backup");
        fs::copy_file(card.path, t.footage / "backup" / "C0001.MP4");
        const auto backup = ImportRig::video(t.footage / "backup" / "C0001.MP4");
        t.preview({card, backup});
        // Returns a copy found by path, since a toggle can change several rows at once. A missing
        // row throws, which fails the test with a clear reason.
        const auto row = [&t](const fs::path& file) {
            for (const ImportPreviewRow& r : t.vm->previewRows())
                if (r.source.path == file) return r;
            throw std::runtime_error("no row");
        };
        // Guards the point of the test: the first row would win by order, so the card being kept
        // has to be due to its sidecar.
        ASSERT_EQ(t.vm->previewRows()[0].source.path, backup.path) << "the backup comes first by folder";
        // Looks the id up again on every pass, because the toggle before it may have replaced the
        // rows.
        for (int i = 0; i < c.toggles; ++i) t.vm->toggleIncluded(row(card.path).id);

        const ImportPreviewRow kept = row(c.fromCard ? card.path : backup.path);
        const ImportPreviewRow other = row(c.fromCard ? backup.path : card.path);
        EXPECT_TRUE(kept.included);
        EXPECT_NE(kept.status, CollisionStatus::alreadyImported);
        EXPECT_FALSE(other.included);
        // While the card is imported, the backup's switch is locked. With the card unticked and
        // the backup in its place, the card's switch still works, which is how the third case gets
        // back.
        EXPECT_EQ(import_stage::includeEnabled(other), !c.fromCard) << "a copy the user unticked stays free";
        // An unticked card is the user's choice and names no other file; a backup left out as a
        // duplicate names the card.
        EXPECT_EQ(other.sameFootageAs, c.fromCard ? std::optional<fs::path>(card.path) : std::nullopt);
        EXPECT_EQ(t.vm->includedCount(), 1);

        t.runImport();
        ASSERT_EQ(t.store.project()->videos.size(), 1u);
        const VideoItem& clip = t.store.project()->videos[0];
        EXPECT_EQ(clip.originalSourcePath, kept.source.path.string());
        // Only the card came with a sidecar. Taking the backup does not borrow it, so the clip has
        // none.
        EXPECT_EQ(clip.sidecarPath.has_value(), c.fromCard);
        EXPECT_EQ(t.vm->sidecarsImportedCount(), c.fromCard ? 1 : 0);
    }
}

// An offload still writing at the scan and complete at Import is judged again on what the import reads of it: a second
// copy of a clip the project holds, or of footage another row brings, is left out and told of; one that became other
// footage is imported. Copied or used in place.
TEST(ImportRun, AFileChangedBetweenTheScanAndImportIsJudgedAgain) {
    // The two takes have the same length and differ in their bytes, so size alone cannot tell them
    // apart at Import.
    const std::string take(300'000, 't');
    const std::string otherTake(300'000, 'o');
    // One way an unfinished file can turn out. The reason is a piece of the expected message;
    // without one, the file is expected to be imported.
    struct Case {
        const char* name;
        bool imported;      // the card's file is in the project before the scan
        bool cardScanned;   // the scan finds the card's file as well as the offload
        std::string bytes;  // what the offload holds at Import
        std::optional<std::string> reason;
    };
    const auto card = [](const ImportRig& t) { return t.footage / "card" / "C0001.MP4"; };
    const std::vector<Case> cases = {
        {"a second copy of an imported clip", true, false, take, "already in the project"},
        {"a second copy of another row's file", false, true, take, "which this import brings"},
        {"completed into other footage", true, false, otherTake, std::nullopt},
    };
    for (const SourceImportMode mode : {SourceImportMode::copied, SourceImportMode::inPlace})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == SourceImportMode::copied ? ", copied" : ", in place"));
            ImportRig t;
            t.vm->setMode(mode);
            // Written in every case, so the card's file is on disk even where the scan does not
            // list it.
            const ScannedVideo cardVideo = ImportRig::video(card(t), take);
            if (c.imported) {
                t.preview({cardVideo});
                t.runImport();
                ASSERT_EQ(t.store.project()->videos.size(), 1u);
                t.vm->reset();
                t.vm->setMode(mode);
            }
            const fs::path offload = t.footage / "offload" / "C0001.MP4";
            // Holds the first 100,000 of 300,000 bytes, so its fingerprint matches neither the
            // project's clip nor the card's row at the scan.
            std::vector<ScannedVideo> found{ImportRig::video(offload, take.substr(0, 100'000))};
            if (c.cardScanned && !c.imported) found.push_back(ImportRig::video(card(t)));
            t.preview(found);
            // If the scan had already left the row out, the second judgement would not be reached
            // and the checks below would prove nothing.
            ASSERT_EQ(t.vm->includedCount(), int(found.size())) << "different footage at the scan";
            // Rewritten after the preview, so the fingerprint the row carries no longer fits what
            // the run will read.
            writeFile(offload, c.bytes);
            t.runImport();

            const int before = c.imported ? 1 : 0;
            // For an imported clip's copy: one found, none added, one in the project. For another
            // row's copy: two found, one added, one in the project. For other footage: one found,
            // one added, two in the project.
            const int added = int(found.size()) - (c.reason ? 1 : 0);
            EXPECT_EQ(t.vm->succeededCount(), added);
            EXPECT_EQ(t.vm->skippedCount(), c.reason ? 1 : 0);
            EXPECT_EQ(t.vm->failedCount(), 0);
            EXPECT_EQ(int(t.store.project()->videos.size()), before + added);
            std::set<std::string> fingerprints;
            for (const VideoItem& clip : t.store.project()->videos) fingerprints.insert(clip.contentHash.value_or(""));
            EXPECT_EQ(fingerprints.size(), t.store.project()->videos.size()) << "one clip per footage";
            if (c.reason) {
                // A row left out during the run counts as skipped, not failed, yet it gets an
                // entry here so that the user learns why it is missing.
                ASSERT_EQ(t.vm->failures().size(), 1u);
                const auto offloadRow =
                    std::find_if(t.vm->previewRows().begin(), t.vm->previewRows().end(),
                                 [&](const ImportPreviewRow& r) { return r.source.path == offload; });
                ASSERT_NE(offloadRow, t.vm->previewRows().end());
                EXPECT_EQ(t.vm->failures()[0].filename, offloadRow->proposedName);
                EXPECT_NE(t.vm->failures()[0].message.find(*c.reason), std::string::npos)
                    << t.vm->failures()[0].message;
            } else {
                EXPECT_TRUE(t.vm->failures().empty());
            }
            if (mode == SourceImportMode::copied) {
                // In both cases with a reason the plain name belongs to the card's clip, so (2) is
                // where an unwanted copy would land. Without a reason that file is expected, so
                // the check does not apply.
                EXPECT_FALSE(fs::exists(t.media / "C0001 (2).MP4") && c.reason) << "nothing copied for it";
                EXPECT_TRUE(namesStartingWith(t.media, ".tmp").empty());
            }
        }
}

// Files still empty at the scan share the empty file's fingerprint, yet are no footage of one another: each is
// offered and imported, whether written by Import (as different clips) or still empty then.
TEST(ImportRun, FilesEmptyAtTheScanAreEachImported) {
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "written by Import" : "still empty");
        ImportRig t;
        const fs::path a = t.footage / "A" / "C0001.MP4";
        const fs::path b = t.footage / "B" / "C0002.MP4";
        writeFile(a, "");
        writeFile(b, "");
        // The run has to judge both files again, as neither can be told apart by what the scan
        // read.
        t.preview({ImportRig::video(a), ImportRig::video(b)});
        for (const ImportPreviewRow& row : t.vm->previewRows()) {
            EXPECT_EQ(row.status, CollisionStatus::ok) << row.proposedName;
            EXPECT_TRUE(row.included) << row.proposedName;
            EXPECT_FALSE(row.sameFootageAs) << row.proposedName;
            EXPECT_TRUE(import_stage::includeEnabled(row)) << row.proposedName;
        }
        // The contents differ in both byte and length, so the files are two footages when the run
        // reads them.
        if (written) {
            writeFile(a, std::string(50'000, 'a'));
            writeFile(b, std::string(60'000, 'b'));
        }
        t.runImport();
        EXPECT_EQ(t.vm->succeededCount(), 2);
        EXPECT_EQ(t.vm->skippedCount(), 0);
        EXPECT_EQ(t.store.project()->videos.size(), 2u);
    }
}

TEST(ImportRun, BacksUpFirstCommitsOnceAndSavesBeforeAskingForTranscriptions) {
    ImportRig t;
    std::vector<std::string> order;
    // The order is taken from signals: the store's status message marks the backup, and a change
    // of history marks the commit of the clips.
    QObject::connect(&t.store, &ProjectStore::statusMessageChanged, [&] {
        if (t.store.statusMessage() && t.store.statusMessage()->startsWith("Backup written")) order.push_back("backup");
    });
    QObject::connect(&t.store, &ProjectStore::historyChanged, [&] { order.push_back("snapshot"); });
    t.preview({realVideo(t, "A.MP4"), realVideo(t, "B.MP4"), realVideo(t, "C.MP4")});
    // Marks the first and third clip and leaves the second, so the requests below must skip one
    // and keep the order of the project.
    for (int i : {0, 2}) {
        t.vm->toggleHasSpeech(t.vm->previewRows()[std::size_t(i)].id);
        t.vm->toggleAutoTranscribe(t.vm->previewRows()[std::size_t(i)].id);
    }
    t.runImport();

    // Later steps may add entries, so at least two are asked for and just the first two are
    // compared.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "backup");
    EXPECT_EQ(order[1], "snapshot");
    const Project& p = *t.store.project();
    ASSERT_EQ(t.queue->requests.size(), 2u);
    EXPECT_EQ(t.queue->requests[0].clipId, p.videos[0].id);
    EXPECT_EQ(t.queue->requests[1].clipId, p.videos[2].id);
    for (const auto& r : t.queue->requests) {
        EXPECT_EQ(r.tier, TranscriptionModelTier::accurate);
        EXPECT_TRUE(r.labelSpeakers);
        EXPECT_GE(r.savesBefore, 1) << "saved before any request";
    }
    // This is the project as saved, not the one in memory, so the clips are known to have reached
    // the file.
    EXPECT_EQ(t.io->files.at(t.projectFile).videos.size(), 3u);
    EXPECT_EQ(p.videos[0].hasSpeech, true);
    EXPECT_EQ(p.videos[0].autoTranscribeOnImport, true);
}

TEST(ImportRun, AMarkedClipWhoseFileVanishedIsNotQueued) {
    ImportRig t;
    // In place, the clip points at the file that is about to vanish. When copying, the project's
    // own copy would still be there.
    t.vm->setMode(SourceImportMode::inPlace);
    t.preview({realVideo(t, "A.MP4"), realVideo(t, "broken.mov")});
    t.vm->setHasSpeechForIncluded(true);
    t.vm->setAutoTranscribeForIncluded(true);
    // Runs while metadata is being read, when the clips are already in the project. With more than
    // one call, the later removals find nothing and do no harm.
    t.probe->during = [&](const std::string&) { fs::remove(t.footage / "broken.mov"); };
    t.runImport();
    ASSERT_EQ(t.queue->requests.size(), 1u);
    EXPECT_EQ(t.queue->requests[0].clipId, t.store.project()->videos[0].id);
}

TEST(ImportRun, StaysOneUndoStepHoweverManyClipsItBrings) {
    ImportRig t(makeProject(1));
    t.store.apply(clip_edits::setRating("c1", 3));  // an earlier step that must survive
    const std::size_t before = t.store.undoDepth();
    t.vm->setMode(SourceImportMode::inPlace);
    std::vector<ScannedVideo> videos;
    // More clips than the undo list can hold: if each took a step of its own, the rating made
    // before the import would be pushed out.
    for (int i = 0; i < ProjectStore::kUndoLimit + 5; ++i)
        videos.push_back(ImportRig::video(t.footage / ("V" + std::to_string(i) + ".MOV")));
    t.preview(videos);
    t.runImport();
    // The limit plus five new clips, and the one that was there before.
    ASSERT_EQ(t.store.project()->videos.size(), std::size_t(ProjectStore::kUndoLimit + 6));
    EXPECT_EQ(t.store.project()->videos[1].durationSeconds, 4);
    // The metadata filled in after the clips were added joins the import's step instead of adding
    // another.
    EXPECT_EQ(t.store.undoDepth(), before + 1);
    t.store.undo();
    EXPECT_EQ(t.store.project()->videos.size(), 1u) << "one undo takes the whole import back";
    // The first undo stops exactly before the import, with the earlier rating intact; the second
    // then takes that back.
    EXPECT_EQ(t.store.project()->videos[0].rating, 3);
    t.store.undo();
    EXPECT_EQ(t.store.project()->videos[0].rating, 0);
}

TEST(ImportRun, MetadataProgressCountsAmongTheNewClips) {
    ImportRig t;
    std::vector<ImportProgress> seen;
    // The progress is empty when no run is under way, and the signal may also announce that, so it
    // is tested before it is stored.
    QObject::connect(t.vm.get(), &ImportViewModel::progressChanged, [&] {
        if (t.vm->progress()) seen.push_back(*t.vm->progress());
    });
    t.preview({realVideo(t, "A.MP4"), realVideo(t, "B.MP4"), realVideo(t, "C.MP4"), realVideo(t, "D.MP4")});
    // Both are removed after the preview, so the run starts with four rows and has two clips left
    // when it reads metadata.
    fs::remove(t.footage / "A.MP4");
    fs::remove(t.footage / "B.MP4");
    t.runImport();
    std::vector<std::pair<int, int>> reading;
    for (const auto& p : seen) {
        // With an unknown or empty total, the bytes done have to be zero as well.
        EXPECT_LE(p.bytesDone, p.bytesTotal == 0 ? 0 : p.bytesTotal);
        if (p.currentFilename.starts_with("Reading metadata: ")) reading.emplace_back(p.index, p.total);
    }
    // Counted from one among the clips that were added: 1 of 2 and 2 of 2, not 3 of 4 and 4 of 4.
    EXPECT_EQ(reading, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(seen.back().currentFilename, "Reading metadata: D.MP4");
}

// A clip cut short before its header was written, read by the real probe: its clip is added (with no facts,
// so it reads as unreadable), copied where the mode copies, and the done stage lists it by name.
TEST(ImportRun, AFileThatCannotBeReadIsAddedAndListedAsUnreadable) {
    for (const SourceImportMode mode : {SourceImportMode::copied, SourceImportMode::inPlace}) {
        SCOPED_TRACE(mode == SourceImportMode::copied ? "copied" : "in place");
        ImportRig t;
        ImportViewModel::Services services;
        // Runs off the test's thread, hence the lock around the list that the test fills. The
        // sources and the stop flag are ignored.
        services.scan = [&t](const std::vector<fs::path>&, bool, const StopFlag*) {
            std::lock_guard lock(t.scanMutex);
            return t.found;
        };
        // The rig's probe would give facts for the damaged file too, so the real one has to read
        // it.
        services.probe = std::make_shared<MetadataProbeService>();
        t.vm = std::make_shared<ImportViewModel>(&t.store, t.queue, services);
        t.vm->setMode(mode);
        makeTruncatedClip(t.footage, "B002.MP4");
        t.preview({realVideo(t, "A001.MP4"), ImportRig::video(t.footage / "B002.MP4")});
        t.runImport();

        EXPECT_EQ(t.vm->unreadableFiles(), std::vector<std::string>{"B002.MP4"});
        // An unreadable clip counts as succeeded; it is in the project and is reported in a list
        // of its own.
        EXPECT_EQ(t.vm->succeededCount(), 2);
        EXPECT_EQ(t.vm->failedCount(), 0);
        EXPECT_TRUE(t.vm->failures().empty());
        const Project& p = *t.store.project();
        ASSERT_EQ(p.videos.size(), 2u);
        EXPECT_FALSE(unreadable_media::isUnreadable(p.videos[0]));
        EXPECT_GT(p.videos[0].durationSeconds, 0);
        const VideoItem& damaged = p.videos[1];
        EXPECT_TRUE(unreadable_media::isUnreadable(damaged));
        EXPECT_EQ(damaged.durationSeconds, 0);
        EXPECT_FALSE(damaged.thumbnailPath);
        if (mode == SourceImportMode::copied)
            EXPECT_EQ(readFile(damaged.sourcePath), readFile(t.footage / "B002.MP4")) << "copied all the same";
        else
            EXPECT_EQ(damaged.sourcePath, (t.footage / "B002.MP4").string());

        t.vm->reset();
        EXPECT_TRUE(t.vm->unreadableFiles().empty());
    }
}

TEST(ImportRun, CommitsOnlyIntoTheProjectItStartedFor) {
    for (const bool replace : {false, true}) {
        ImportRig t;
        Project other = makeProject(0, "P2");
        const fs::path otherFile = t.projects / "P2.qvdorvik";
        // Put into the fake file store first, so that opening it later finds a project.
        t.io->files[otherFile] = other;
        t.preview({realVideo(t, "A.MP4"), realVideo(t, "B.MP4")});
        t.vm->setHasSpeechForIncluded(true);
        t.vm->setAutoTranscribeForIncluded(true);
        // The run is held before its copies until the project is closed or replaced: the test decides by order.
        t.backups->gate = std::make_shared<ServiceGate>();
        // Names the call to hold. The gate has to be in place before the import begins, or the run
        // could be past its backup by then.
        t.backups->gate->call = "writeBackup";
        t.vm->beginImport();
        ASSERT_TRUE(t.vm->isImporting());
        if (replace)
            test::await(t.store.open(otherFile));
        else
            test::await(t.store.close());
        // The project has been closed or replaced by now, so the run meets the change at its next
        // step.
        t.backups->gate->release();
        t.waitIdle();
        // The run still ends in the done stage, so the user is not left with an import that seems
        // to go on.
        EXPECT_EQ(t.vm->stage(), ImportViewModel::Stage::done);
        // After closing there is no project to look at, so these checks apply to the replaced one
        // alone.
        if (replace) {
            EXPECT_EQ(t.store.project()->id, "P2");
            EXPECT_TRUE(t.store.project()->videos.empty()) << "nothing lands in the project opened meanwhile";
            EXPECT_EQ(t.store.undoDepth(), 0u);
        }
        // Neither file gains a clip, so the run did not save into the old project behind the new
        // one either.
        EXPECT_TRUE(t.io->files.at(t.projectFile).videos.empty());
        EXPECT_TRUE(t.io->files.at(otherFile).videos.empty());
        // With nothing added, there is no clip to read metadata for and none to transcribe.
        EXPECT_TRUE(t.probe->probed.empty());
        EXPECT_TRUE(t.queue->requests.empty());
    }
}

TEST(ImportRun, CancellingDuringTheThirdCopyKeepsTheFirstTwo) {
    ImportRig t;
    std::vector<ScannedVideo> videos;
    for (int i = 0; i < 5; ++i) videos.push_back(realVideo(t, "C" + std::to_string(i) + ".MP4"));
    t.preview(videos);
    t.vm->setHasSpeechForIncluded(true);
    t.vm->setAutoTranscribeForIncluded(true);
    QObject::connect(t.vm.get(), &ImportViewModel::progressChanged, [&] {
        // Progress counts from one, so index 3 is C2.MP4. Cancelling from inside the signal hits
        // the run at that copy and needs no timing.
        if (t.vm->progress() && t.vm->progress()->index == 3) t.vm->cancelImport();
    });
    t.runImport();
    EXPECT_EQ(t.vm->succeededCount(), 2);
    // The interrupted copy and those after it are not failures; the run was stopped, and nothing
    // was wrong with the files.
    EXPECT_EQ(t.vm->failedCount(), 0);
    EXPECT_TRUE(t.vm->failures().empty());
    EXPECT_EQ(t.store.project()->videos.size(), 2u);
    EXPECT_TRUE(t.probe->probed.empty()) << "no metadata is read after a cancellation";
    // A cancelled run still adds, saves and requests transcription for what was copied before the
    // stop.
    EXPECT_EQ(t.io->files.at(t.projectFile).videos.size(), 2u);
    EXPECT_EQ(t.queue->requests.size(), 2u);
    EXPECT_TRUE(namesStartingWith(t.media, ".tmp.").empty());
    EXPECT_FALSE(fs::exists(t.media / "C2.MP4"));
}

TEST(ImportRun, NoIncludedRowStartsNothingAndResetKeepsTheChoices) {
    ImportRig t;
    t.preview({ImportRig::video(t.footage / "A.MOV")});
    t.vm->toggleIncluded(t.vm->previewRows()[0].id);
    // The one row is unticked, so the stage has to stay at results and no run may begin.
    t.vm->beginImport();
    EXPECT_EQ(t.vm->stage(), ImportViewModel::Stage::results);
    EXPECT_FALSE(t.vm->isImporting());

    t.vm->toggleIncluded(t.vm->previewRows()[0].id);
    t.vm->setMode(SourceImportMode::inPlace);
    t.vm->setRecursive(false);
    t.vm->addSource(t.footage.path());
    // Rows are rebuilt for the new mode, which also sets their switches back to included, so the
    // run that follows has a row to import.
    t.vm->setPreviewRows(t.vm->buildPreviewRows());
    t.runImport();
    t.vm->reset();
    EXPECT_EQ(t.vm->stage(), ImportViewModel::Stage::sources);
    // What belongs to one import is cleared: sources, scan, rows, progress and counts. The mode,
    // the recursive choice and the destination stay for the next one.
    EXPECT_TRUE(t.vm->sourcePaths().empty() && t.vm->scannedVideos().empty() && t.vm->previewRows().empty());
    EXPECT_FALSE(t.vm->progress());
    EXPECT_EQ(t.vm->succeededCount(), 0);
    EXPECT_EQ(t.vm->mode(), SourceImportMode::inPlace);
    EXPECT_FALSE(t.vm->recursive());
    EXPECT_EQ(t.vm->destinationFolder(), t.media);
}

}  // namespace
}  // namespace dorvik
