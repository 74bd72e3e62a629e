#include "transcript_ui/TranscribeAll.h"

#include "import/TranscriptionQueue.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <set>

namespace dorvik {
namespace {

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

VideoItem clip(const std::string& id, std::optional<bool> speech, bool rejected = false,
               std::optional<std::string> transcriptPath = std::nullopt) {
    VideoItem c = test::makeClip(id);
    c.sourcePath = "/footage/" + id + ".mov";
    c.hasSpeech = speech;
    c.rejected = rejected;
    c.transcriptPath = std::move(transcriptPath);
    return c;
}

std::vector<std::string> ids(const std::vector<VideoItem>& clips) {
    std::vector<std::string> out;
    for (const VideoItem& c : clips) out.push_back(c.id);
    return out;
}

TEST(TranscribeAll, ChoosesSpeechMarkedClipsWithoutATranscriptWhoseMediaIsThere) {
    Project p = test::makeProject({
        clip("speech", true),
        clip("unmarked", std::nullopt),
        clip("markedFalse", false),
        clip("rejected", true, true),
        clip("recorded", true, false, "transcripts/recorded.json"),  // its sidecar need not exist
        clip("moved", true),
        clip("later", true),
    });
    const std::set<std::string> present = {"/footage/speech.mov", "/footage/unmarked.mov", "/footage/markedFalse.mov",
                                           "/footage/rejected.mov", "/footage/recorded.mov", "/footage/later.mov"};
    const auto exists = [&](const std::filesystem::path& path) { return present.contains(path.string()); };
    EXPECT_EQ(ids(transcribe_all::clipsNeedingTranscription(&p, exists)), (std::vector<std::string>{"speech", "later"}));
    EXPECT_TRUE(transcribe_all::clipsNeedingTranscription(nullptr, exists).empty());
}

TEST(TranscribeAll, TheMediaTestLooksAtTheFileItself) {
    test::TempDir dir;
    test::writeFile(dir / "here.mov", "x");
    EXPECT_TRUE(transcribe_all::sourceExists(dir / "here.mov"));
    EXPECT_FALSE(transcribe_all::sourceExists(dir / "gone.mov"));
    EXPECT_FALSE(transcribe_all::sourceExists(""));
}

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
    std::vector<TranscriptionModelTier> tiers{TranscriptionModelTier::accurate, TranscriptionModelTier::balanced};
    std::size_t reads = 0;
    const auto tier = [&] { return tiers.at(reads++); };

    transcribe_all::queue({clip("a", true), clip("b", true)}, queue, rig.store, tier);
    ASSERT_EQ(queue.requests.size(), 2u);
    EXPECT_EQ(queue.requests[0].id, "a");
    EXPECT_EQ(queue.requests[0].tier, TranscriptionModelTier::accurate);
    EXPECT_EQ(queue.requests[1].tier, TranscriptionModelTier::balanced) << "read afresh, legacy tiers unchanged";
    EXPECT_TRUE(queue.requests[0].labelSpeakers && queue.requests[1].labelSpeakers);
    EXPECT_EQ(rig.store.statusMessage(), QString("Queued 2 clips for transcription."));

    rig.store.setStatusMessage(std::nullopt);
    transcribe_all::queue({}, queue, rig.store, tier);
    EXPECT_EQ(queue.requests.size(), 2u);
    EXPECT_FALSE(rig.store.statusMessage()) << "nothing to queue, nothing said";
}

}  // namespace
}  // namespace dorvik
