/*
 * Checks how the batch transcription action picks clips, counts them, words its texts and queues
 * the work. Selection takes a project and three callables: one gives a clip's file, one says
 * whether that file exists, one says whether a transcript loads. The first test replaces all three
 * with fakes, later ones use real files in a temporary folder, a memo of load answers, or the
 * resolver of an opened store. The last test passes chosen clips to a recording queue and reads
 * the status message from the store.
 */
#include "transcript_ui/TranscribeAll.h"

#include "import/TranscriptionQueue.h"
#include "model/TranscriptSidecar.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/ClipFileResolver.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"
#include "support/Await.h"
#include "support/TempFiles.h"
#include "transcript_ui/TranscriptLoadMemo.h"

#include <gtest/gtest.h>

#include <set>

namespace dorvik {
namespace {

// Keeps the requests instead of running them, in the order they arrive, so a test can compare
// clip, tier and the speaker flag for each one. The store argument is ignored.
struct RecordingQueue : TranscriptionQueue {
    struct Request {
        std::string id;
        TranscriptionModelTier tier;
        bool labelSpeakers;
    };
    std::vector<Request> requests;
    void enqueue(const VideoItem& clip, TranscriptionModelTier tier, ProjectStore&, bool labelSpeakers) override {
        requests.push_back({clip.id, tier, labelSpeakers});
    }
};

// The path under /footage is only a name. Tests that look at the disk must give the clip another
// sourcePath and write a file there first.
VideoItem clip(const std::string& id, std::optional<bool> speech, bool rejected = false,
               std::optional<std::string> transcriptPath = std::nullopt) {
    VideoItem c = test::makeClip(id);
    c.sourcePath = "/footage/" + id + ".mov";
    c.hasSpeech = speech;
    c.rejected = rejected;
    c.transcriptPath = std::move(transcriptPath);
    return c;
}

// Each clip's stored path, as the resolver gives it for a project whose files are all its own.
const transcribe_all::ClipFile stored = [](const VideoItem& c) {
    // Gives a path whether or not a file is there, so a missing file is left for the existence
    // test to notice.
    return std::optional<std::filesystem::path>(c.sourcePath);
};

// Keeps the order of the clips, so a comparison with an expected list also checks that the
// selection follows project order.
std::vector<std::string> ids(const std::vector<VideoItem>& clips) {
    std::vector<std::string> out;
    for (const VideoItem& c : clips) out.push_back(c.id);
    return out;
}

TEST(TranscribeAll, ChoosesSpeechMarkedClipsWithoutATranscriptThatLoadsWhoseMediaIsThere) {
    Project p = test::makeProject({
        clip("speech", true),
        clip("unmarked", std::nullopt),
        clip("markedFalse", false),
        clip("rejected", true, true),
        clip("recorded", true, false, "transcripts/recorded.json"),
        clip("recordedGone", true, false, "transcripts/recordedGone.json"),
        clip("moved", true),
        clip("undone", true),  // its transcription's record undone, its transcript still there
        clip("later", true),
    });
    // Holds the path of each clip but "moved", so that clip, marked as speech and without a
    // transcript, can drop out only because its media is missing.
    const std::set<std::string> present = {"/footage/speech.mov",   "/footage/unmarked.mov",     "/footage/markedFalse.mov",
                                           "/footage/rejected.mov", "/footage/recorded.mov",     "/footage/later.mov",
                                           "/footage/recordedGone.mov", "/footage/undone.mov"};
    const auto exists = [&](const std::filesystem::path& path) { return present.contains(path.string()); };
    std::vector<std::string> asked;
    // Writes down each clip it is asked about, which lets the test see which clips reach the
    // transcript lookup and not just which are chosen.
    const auto loads = [&](const Project&, const VideoItem& c) {
        asked.push_back(c.id);
        return c.id == "recorded" || c.id == "undone";
    };
    const std::vector<std::string> chosen = {"speech", "recordedGone", "later"};
    EXPECT_EQ(ids(transcribe_all::clipsNeedingTranscription(&p, stored, exists, loads)), chosen);
    // The unmarked, the marked false, the rejected and the moved clip are absent: they are ruled
    // out before a transcript is looked for, which spares a sidecar read for each. This has to be
    // compared before the count below, which gets the same callable and may add to the list.
    EXPECT_EQ(asked, (std::vector<std::string>{"speech", "recorded", "recordedGone", "undone", "later"}))
        << "the transcript of every clip that may need one is looked for, recorded or not";
    EXPECT_EQ(transcribe_all::countNeedingTranscription(&p, stored, exists, loads), chosen.size());
    // With no project there is nothing to choose, and the answer is an empty list.
    EXPECT_TRUE(transcribe_all::clipsNeedingTranscription(nullptr, stored, exists, loads).empty());
}

// A transcript counts while its sidecar loads, recorded on the clip or not (its record undone): one deleted with the
// cache folder, refused as invalid or unreadable leaves the clip needing a transcript, and the memo of answers sees
// a sidecar written since.
TEST(TranscribeAll, ARecordedTranscriptWhoseSidecarIsGoneOrRefusedIsNeededAgain) {
    test::TempDir dir;
    // Gives the clip a real media file, because the first selection below passes no existence test
    // or loader of its own. Without the file every clip would be left out for missing media and
    // the sidecars would not matter.
    const auto inDir = [&](VideoItem c) {
        c.sourcePath = (dir / (c.id + ".mov")).string();
        test::writeFile(c.sourcePath, "x");
        return c;
    };
    Project p = test::makeProject({inDir(clip("kept", true, false, "transcripts/kept.json")),
                                   inDir(clip("gone", true, false, "transcripts/gone.json")),
                                   inDir(clip("broken", true, false, "transcripts/broken.json")),
                                   inDir(clip("undone", true)),
                                   inDir(clip("unreadable", true, false, "transcripts/unreadable.json"))});
    // Must be set before the sidecars are saved or located, since the cache folder is worked out
    // from the project's path. The lambda below reads it at each call.
    p.filePath = (dir / "P.qvdorvik").string();
    const auto sidecar = [&](const std::string& id) {
        return transcript_sidecar::cacheFolder(p.filePath) / transcript_sidecar::relativePath(id);
    };
    // "gone" is saved too and removed afterwards, while "undone" keeps its sidecar though its clip
    // records no transcript path.
    for (const std::string id : {"kept", "gone", "undone"}) {
        Transcript t;
        t.videoId = id;
        TranscriptSidecarStore::save(t, p);
    }
    test::writeFile(sidecar("broken"), "{ not json");
    std::filesystem::remove(sidecar("gone"));
    std::filesystem::create_directories(sidecar("unreadable"));  // a read of it fails

    // "kept" and "undone" have sidecars that load, so they are left out. The other three fail in
    // different ways, missing, malformed and unreadable, and the outcome is the same for each.
    EXPECT_EQ(ids(transcribe_all::clipsNeedingTranscription(&p, stored)),
              (std::vector<std::string>{"gone", "broken", "unreadable"}));

    // One memo serves both selections below, so an answer remembered from the first would show up
    // as a wrong list in the second.
    TranscriptLoadMemo memo;
    const transcribe_all::TranscriptLoads remembered = [&](const Project& project, const VideoItem& c) {
        return memo.loads(project, c);
    };
    // Agrees with the list above and also fills the memo with an answer for each clip before the
    // files change.
    EXPECT_EQ(transcribe_all::countNeedingTranscription(&p, stored, transcribe_all::sourceExists, remembered), 3u);
    // The broken sidecar is replaced by a good one, the kept one removed: the answers follow the files.
    Transcript mended;
    mended.videoId = "broken";
    TranscriptSidecarStore::save(mended, p);
    std::filesystem::remove(sidecar("kept"));
    // The ids are compared because a count would prove nothing: "broken" leaves the list and
    // "kept" joins it, so there are three clips before and after.
    EXPECT_EQ(ids(transcribe_all::clipsNeedingTranscription(&p, stored, transcribe_all::sourceExists, remembered)),
              (std::vector<std::string>{"kept", "gone", "unreadable"}));
}

// A copy of a project opened elsewhere: a clip whose file at its stored path is not the one recorded (nor is the one in
// the copy's media folder) is refused by the resolver, and its job would fail at once; the count leaves it out, as
// it does a clip whose file is gone. A clip whose file is its own is counted.
TEST(TranscribeAll, AClipWhoseFileTheResolverRefusesIsNotCounted) {
    test::TempDir dir;
    test::StoreRig rig;
    const std::filesystem::path shoot = dir / "Shoot";
    const std::filesystem::path copy = dir / "Copy" / "Shoot.qvdorvik";
    VideoItem refused = clip("refused", true);
    refused.sourceImportMode = SourceImportMode::copied;
    refused.sourcePath = (shoot / "media" / "A001.mov").string();
    refused.contentHash = std::string(64, '0');
    test::writeFile(refused.sourcePath, "rewritten since");
    // Both places where the clip's media might be found now hold a file. A plain existence test
    // would therefore count the clip, and only the resolver's refusal can leave it out.
    test::writeFile(copy.parent_path() / "media" / "A001.mov", "another file");
    VideoItem own = clip("own", true);
    own.sourcePath = (dir / "footage" / "B001.mov").string();
    test::writeFile(own.sourcePath, "footage");
    Project p = test::makeProject({refused, own});
    // The project records its place in the Shoot folder but is served to the store under the
    // copy's path, which is what makes it a copy opened elsewhere.
    p.filePath = (shoot / "Shoot.qvdorvik").string();
    rig.io->files[copy] = p;
    test::await(rig.store.open(copy));
    ASSERT_TRUE(rig.store.project());
    // Makes sure the store has already noticed the foreign file, so that the refusal checked below
    // has its cause in place.
    ASSERT_TRUE(rig.store.pointsAtForeignFile("refused", refused.sourcePath));

    const Project& opened = *rig.store.project();
    const transcribe_all::ClipFile files = transcribe_all::resolvedFiles(opened, ClipFileResolver(rig.store));
    // No transcript loads for either clip, so the file alone decides which of them is counted.
    const auto none = [](const Project&, const VideoItem&) { return false; };
    EXPECT_EQ(files(opened.videos[0]), std::nullopt);
    EXPECT_EQ(files(opened.videos[1]), std::filesystem::path(own.sourcePath));
    EXPECT_EQ(transcribe_all::countNeedingTranscription(&opened, files, transcribe_all::sourceExists, none), 1u);
    EXPECT_EQ(ids(transcribe_all::clipsNeedingTranscription(&opened, files, transcribe_all::sourceExists, none)),
              std::vector<std::string>{"own"});
}

TEST(TranscribeAll, TheMediaTestLooksAtTheFileItself) {
    test::TempDir dir;
    test::writeFile(dir / "here.mov", "x");
    EXPECT_TRUE(transcribe_all::sourceExists(dir / "here.mov"));
    EXPECT_FALSE(transcribe_all::sourceExists(dir / "gone.mov"));
    // An empty path counts as missing media.
    EXPECT_FALSE(transcribe_all::sourceExists(""));
}

// At a count of 1 the help and the queued message say "clip", at 3 they say "clips". The button
// label has no noun and changes only its number.
TEST(TranscribeAll, TextsCountTheClips) {
    EXPECT_EQ(transcribe_all::buttonLabel(1), "Transcribe 1");
    EXPECT_EQ(transcribe_all::helpText(1), "Transcribe all 1 speech-marked clip that don't have a transcript yet. "
                                           "Transcribe a single clip from the panel on the right.");
    EXPECT_EQ(transcribe_all::queuedMessage(1), "Queued 1 clip for transcription.");
    EXPECT_EQ(transcribe_all::buttonLabel(3), "Transcribe 3");
    EXPECT_EQ(transcribe_all::helpText(3), "Transcribe all 3 speech-marked clips that don't have a transcript yet. "
                                           "Transcribe a single clip from the panel on the right.");
    EXPECT_EQ(transcribe_all::queuedMessage(3), "Queued 3 clips for transcription.");
}

TEST(TranscribeAll, QueuesEachClipAtTheTierReadForItAndReportsTheWholeCount) {
    test::StoreRig rig;
    rig.store.setProject(test::makeProject({clip("a", true), clip("b", true)}));
    RecordingQueue queue;
    // Two different tiers for two clips show that the tier is read once per clip and in order. A
    // third read would make at() throw, which also covers the empty call at the end of the test.
    std::vector<TranscriptionModelTier> tiers{TranscriptionModelTier::accurate, TranscriptionModelTier::balanced};
    std::size_t reads = 0;
    const auto tier = [&] { return tiers.at(reads++); };

    transcribe_all::queue({clip("a", true), clip("b", true)}, queue, rig.store, tier);
    ASSERT_EQ(queue.requests.size(), 2u);
    EXPECT_EQ(queue.requests[0].id, "a");
    EXPECT_EQ(queue.requests[0].tier, TranscriptionModelTier::accurate);
    EXPECT_EQ(queue.requests[1].tier, TranscriptionModelTier::balanced) << "read afresh, legacy tiers unchanged";
    // Speaker labels are requested for both clips, with no argument from the caller asking for
    // them.
    EXPECT_TRUE(queue.requests[0].labelSpeakers && queue.requests[1].labelSpeakers);
    EXPECT_EQ(rig.store.statusMessage(), QString("Queued 2 clips for transcription."));

    // Clears the message left by the first call, so whatever stands there afterwards can only come
    // from the empty one.
    rig.store.setStatusMessage(std::nullopt);
    transcribe_all::queue({}, queue, rig.store, tier);
    EXPECT_EQ(queue.requests.size(), 2u);
    EXPECT_FALSE(rig.store.statusMessage()) << "nothing to queue, nothing said";
}

}  // namespace
}  // namespace dorvik
