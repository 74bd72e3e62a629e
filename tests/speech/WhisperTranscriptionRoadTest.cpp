// Real speech through the whole job road: the service checks and backs up, extracts the clip's audio,
// the verified store fetches the random-weight model and its tokenizer from a loopback hub, whisper.cpp
// transcribes, the sidecar is written and recorded, and the job ends done.
#include "WhisperEngineRig.h"

#include "platform/media/AudioExtractionService.h"
#include "speech/SpeakerDiarizationService.h"
#include "speech/TranscriptSidecarStore.h"
#include "speech/TranscriptionService.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"

#include <QTest>
#include <gtest/gtest.h>

namespace dorvik::test {
namespace {

namespace fs = std::filesystem;
using Phase = TranscriptionJobStatus::Phase;

// An open project whose one clip is the speech sample, a transcription service over the real extraction
// and the whisper.cpp engine. `diarization` is the speaker-labelling engine the service is given (none:
// the road ends after the sidecar is recorded).
struct WhisperRoad : StoreRig {
    WhisperEngineRig engines;
    fs::path projectFile = engines.dir / "P1.qvdorvik";
    fs::path footage = engines.dir / "footage";
    std::unique_ptr<TranscriptionService> service;
    std::vector<Phase> phases;

    explicit WhisperRoad(std::shared_ptr<DiarizationEngine> diarization = nullptr) {
        fs::create_directories(footage);
        fs::copy_file(speechSample(), footage / "A.wav");
        VideoItem clip = makeClip("A");
        clip.sourcePath = (footage / "A.wav").string();
        clip.parentFolder = footage.string();
        Project p = makeProject({clip});
        p.filePath = projectFile.string();
        io->files[projectFile] = p;
        await(store.open(projectFile));
        roots->approveRoot(fs::weakly_canonical(footage), projectFile.string());

        TranscriptionService::Services s;
        s.engine = engines.engine();
        s.diarization = std::move(diarization);
        s.extraction.extractAudio = [](const fs::path& source, const std::string& jobId, const CancelToken& token) {
            return audio_extraction::extractAudio(source, jobId, token);
        };
        s.extraction.removeTemporaryAudio = &audio_extraction::removeTemporaryAudio;
        service = std::make_unique<TranscriptionService>(std::move(s));
        QObject::connect(service.get(), &TranscriptionService::activeJobsChanged, [this] {
            if (const auto status = service->status("A"); status && (phases.empty() || phases.back() != status->phase))
                phases.push_back(status->phase);
        });
    }

    // Runs one job for the clip to its end; false when it did not end in time.
    bool transcribe(bool labelSpeakers) {
        service->enqueue(*store.project()->videos.find("A"), WhisperEngineRig::kTier, store, labelSpeakers);
        return QTest::qWaitFor([this] { return !service->hasJob("A"); }, 120000);
    }
};

TEST(WhisperTranscriptionRoad, SpeechSampleEndsDoneWithCuesAndWordsInItsSidecar) {
    WhisperRoad road;
    ASSERT_TRUE(road.transcribe(true));

    const TranscriptionJobStatus status = road.service->status("A").value();
    EXPECT_EQ(status.phase, Phase::done) << status.error.value_or("");
    EXPECT_FALSE(status.error);
    EXPECT_EQ(road.phases, (std::vector<Phase>{Phase::extractingAudio, Phase::transcribing, Phase::writingSidecar, Phase::done}));
    EXPECT_EQ(road.store.project()->videos.find("A")->transcriptPath, "transcripts/A.json");
    EXPECT_TRUE(fs::is_directory(road.engines.dir / "data" / "verified-models")) << "fetched through the store";

    const std::optional<Transcript> saved = TranscriptSidecarStore::load("A", *road.store.project());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->videoId, "A");
    EXPECT_EQ(saved->engine, "local-whisper");
    EXPECT_EQ(saved->modelVersion, "openai_whisper-tiny.en");
    ASSERT_FALSE(saved->cues.empty());
    std::size_t words = 0;
    double cueStart = 0;
    for (const TranscriptCue& cue : saved->cues) {
        EXPECT_LE(cueStart, cue.startSeconds);
        EXPECT_LE(cue.startSeconds, cue.endSeconds);
        EXPECT_LE(cue.endSeconds, 11.0);
        cueStart = cue.startSeconds;
        double wordStart = cue.startSeconds;
        for (const WordTiming& word : cue.wordTimings) {
            ++words;
            EXPECT_FALSE(word.word.empty());
            EXPECT_LE(wordStart, word.startSeconds);
            EXPECT_LE(word.startSeconds, word.endSeconds);
            EXPECT_LE(word.endSeconds, cue.endSeconds);
            wordStart = word.startSeconds;
        }
    }
    EXPECT_GT(words, 0u);
}

// With speaker labelling asked for, the stand-in speaker nets label the sample's speech after the sidecar is
// written, and the sidecar is written again with the speaker on its cues.
TEST(WhisperTranscriptionRoad, WithSpeakerLabellingTheSidecarIsRewrittenWithItsSpeaker) {
    SpeakerDiarizationService::Dependencies d;
    d.verifiedModelFolder = [] { return fs::path(DORVIK_SPEAKER_TEST_MODELS) / "standard"; };
    d.intraOpThreads = 2;
    WhisperRoad road(std::make_shared<SpeakerDiarizationService>(std::move(d)));
    ASSERT_TRUE(road.transcribe(true));

    const TranscriptionJobStatus status = road.service->status("A").value();
    EXPECT_EQ(status.phase, Phase::done) << status.error.value_or("");
    EXPECT_EQ(road.phases, (std::vector<Phase>{Phase::extractingAudio, Phase::transcribing, Phase::writingSidecar,
                                               Phase::diarizing, Phase::done}));
    const std::optional<Transcript> saved = TranscriptSidecarStore::load("A", *road.store.project());
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->speakers.has_value());
    ASSERT_EQ(saved->speakers->size(), 1u);
    EXPECT_EQ(saved->speakers->front().id, "speaker_0");
    std::size_t labelled = 0;
    for (const TranscriptCue& cue : saved->cues) {
        if (!cue.speakerId) continue;
        EXPECT_EQ(*cue.speakerId, "speaker_0");
        ++labelled;
    }
    EXPECT_GT(labelled, 0u);
}

}  // namespace
}  // namespace dorvik::test
