// The speaker-labelling engine on ONNX Runtime with stand-in nets of the real models' shapes (written at
// build time by scripts/make-speaker-test-models.py): progress, cancel points, error texts, the mapping of
// turns to segments, and real speech labelled and handed to speaker assignment.
#include "speech/SpeakerDiarizationService.h"

#include "speech/DiarizationError.h"
#include "speech/SpeakerAssignment.h"
#include "speech/WaveFiles.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <numbers>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// The model folders and the sample path come from the build as macros. The two model sets differ
// in the scores per frame that their segmentation net gives, and the service expects 7.
const fs::path kModels = fs::path(DORVIK_SPEAKER_TEST_MODELS) / "standard";
const fs::path kFiveClassModels = fs::path(DORVIK_SPEAKER_TEST_MODELS) / "five-classes";
const fs::path kJfk = DORVIK_SPEECH_SAMPLE_WAV;

// The folder function is called during a run, not here, so a test can count the calls, throw from
// it or cancel in it. What it captures by reference must outlive the service.
SpeakerDiarizationService serviceOver(std::function<fs::path()> folder) {
    SpeakerDiarizationService::Dependencies d;
    d.verifiedModelFolder = std::move(folder);
    d.intraOpThreads = 2;
    return SpeakerDiarizationService(std::move(d));
}

// Progress values in the order they came, from whatever thread.
struct Reports {
    // Guards values against reports that come from more than one thread.
    std::mutex lock;
    std::vector<double> values;
    std::function<void(double)> extra;
    DiarizationEngine::Progress callback() {
        // The callback holds a pointer to this object, which must therefore stay in place until
        // the run is over.
        return [this](double v) {
            {
                // The lock ends with the inner block, before extra runs, so extra could take the
                // same lock without a deadlock.
                std::lock_guard guard(lock);
                values.push_back(v);
            }
            if (extra) extra(v);
        };
    }
};

// Two seconds of a 440 Hz tone at half scale between silences: speech to the stand-in segmentation net.
fs::path toneFile(const test::TempDir& dir) {
    // Four seconds at 16000 samples per second; the loop fills samples 16000 to 47999, which is
    // second 1 to second 3.
    std::vector<std::int16_t> samples(16000 * 4, 0);
    // The slower sine swells the level between 0.5 and 1.5 times 16000, so the peak of 24000 stays
    // within 16 bits.
    for (std::size_t i = 16000; i < 48000; ++i)
        samples[i] = std::int16_t(16000 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 16000.0) * (1 + 0.5 * std::sin(double(i) / 800.0)));
    return test::writeWave<std::int16_t>(dir / "tone.wav", 1, 1, samples);
}

// The engine's fraction f becomes 0.5 + 0.49 * f, so 0.5 gives 0.5 + 0.245 = 0.745. Values below 0
// count as 0 and values above 1 as 1; NaN and infinity also end at 0.99. The value 1.0 is left for
// the end of the whole run.
TEST(SpeakerDiarizationService, EngineProgressMapsOntoTheSecondHalf) {
    struct Case {
        double f, reported;
    } cases[] = {
        {-1.0, 0.5}, {0.0, 0.5}, {0.5, 0.745}, {0.999, 0.5 + 0.49 * 0.999}, {1.0, 0.99}, {7.0, 0.99},
        {std::numeric_limits<double>::quiet_NaN(), 0.99}, {std::numeric_limits<double>::infinity(), 0.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_DOUBLE_EQ(SpeakerDiarizationService::engineProgress(c.f), c.reported);
    }
}

TEST(SpeakerDiarizationService, TurnsOfOneSpeakerBecomeSegmentsInTheirOrder) {
    // The turn with two speakers and the one with none drop out. The others keep the order given,
    // not that of time: 1.5 comes before 0.1.
    const std::vector<DiarizationPipeline::Turn> turns = {
        {{2}, 1.5F, 2.25F}, {{0, 1}, 0.0F, 1.0F}, {{}, 3.0F, 4.0F}, {{0}, 0.1F, 0.2F}, {{11}, 5.0F, 6.0F},
    };
    // The times go from float to double, so the expected values take the same way; the double 0.1
    // differs from double(0.1F).
    EXPECT_EQ(SpeakerDiarizationService::segmentsOf(turns),
              (std::vector<DiarizationSegment>{{"speaker_2", 1.5, 2.25}, {"speaker_0", double(0.1F), double(0.2F)},
                                               {"speaker_11", 5.0, 6.0}}));
    EXPECT_TRUE(SpeakerDiarizationService::segmentsOf({{{0, 1}, 0, 1}, {{}, 1, 2}}).empty());
}

TEST(SpeakerDiarizationService, AToneBetweenSilencesIsOneTurnWithProgressInOrder) {
    test::TempDir dir;
    const fs::path audio = toneFile(dir);
    int folderCalls = 0;
    auto service = serviceOver([&] {
        ++folderCalls;
        return kModels;
    });
    CancelToken token;
    Reports reports;
    const auto segments = service.diarize(audio, token, reports.callback());
    EXPECT_EQ(folderCalls, 1);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].speakerId, "speaker_0");
    // The tone runs from 1 s to 3 s in the file. The edges are compared within 0.05 s, since the
    // net scores frames and not single samples.
    EXPECT_NEAR(segments[0].startSeconds, 1.0, 0.05);
    EXPECT_NEAR(segments[0].endSeconds, 3.0, 0.05);

    const auto& v = reports.values;
    // Three fixed reports, the closing 0.99 and 1.0 make five at the least; stopping here keeps
    // the iterators below within the vector.
    ASSERT_GE(v.size(), 5u);
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 3), (std::vector<double>{0.05, 0.3, 0.5}));
    EXPECT_EQ(v.back(), 1.0);
    EXPECT_EQ(v[v.size() - 2], 0.99);
    // Starts at 3 so that v[i - 1] is at first the fixed 0.5, and stops before the final 1.0,
    // which lies above the engine's range.
    for (std::size_t i = 3; i + 1 < v.size(); ++i) {
        EXPECT_GE(v[i], 0.5);
        EXPECT_LE(v[i], 0.99);
        EXPECT_GE(v[i], v[i - 1]);
    }
}

TEST(SpeakerDiarizationService, SilenceGivesNoSegments) {
    test::TempDir dir;
    const fs::path audio = test::writeWave<std::int16_t>(dir / "silence.wav", 1, 1, std::vector<std::int16_t>(32000, 0));
    auto service = serviceOver([] { return kModels; });
    CancelToken token;
    Reports reports;
    EXPECT_TRUE(service.diarize(audio, token, reports.callback()).empty());
    EXPECT_EQ(reports.values.back(), 1.0);
    // An empty file is no error either: the engine gets no samples.
    const fs::path empty = test::writeWave<std::int16_t>(dir / "empty.wav", 1, 1, {});
    // This run also goes without a progress callback, which the service has to accept.
    EXPECT_TRUE(service.diarize(empty, token, {}).empty());
}

// The reports show where a case stops: 0.05 comes before the model is loaded, 0.3 before the audio
// is decoded, 0.5 before the pipeline runs. A hard token ends the run after loading or after
// decoding. Once the pipeline runs, the token no longer stops it and a success is kept, but a
// failure then appears as a cancel.
TEST(SpeakerDiarizationService, FailuresAndCancelPointsHaveTheirTexts) {
    test::TempDir dir;
    const fs::path tone = toneFile(dir);
    const fs::path text = dir / "text.wav";
    std::ofstream(text) << "no audio";
    const fs::path noModels = dir / "empty-models";
    fs::create_directories(noModels);
    struct Case {
        const char* name;
        // Gets the token so that a case can cancel at the moment the service asks for the model
        // folder.
        std::function<fs::path(CancelToken&)> folder;
        fs::path audio;
        double hardAt;  // the progress value at which the token goes hard; 0: never
        std::string text;  // empty: succeeds
        std::vector<double> firstReports;
    } cases[] = {
        {"the guard or the store refuses",
         [](CancelToken&) -> fs::path { throw std::runtime_error("Refusing model download: listing too large."); }, tone, 0,
         "Could not load the speaker-labeling model: Refusing model download: listing too large.", {0.05}},
        {"a load failure passes as it is",
         [](CancelToken&) -> fs::path { throw DiarizationError::modelLoadFailed("the application is closing"); }, tone, 0,
         "Could not load the speaker-labeling model: the application is closing", {0.05}},
        {"hard after the model load", [](CancelToken& t) { t.escalate(CancelStage::hard); return kModels; }, tone, 0,
         "Speaker labeling cancelled.", {0.05}},
        {"graceful lets it finish", [](CancelToken& t) { t.escalate(CancelStage::graceful); return kModels; }, tone, 0, "",
         {0.05, 0.3, 0.5}},
        {"hard after decoding", [](CancelToken&) { return kModels; }, tone, 0.3, "Speaker labeling cancelled.", {0.05, 0.3}},
        {"hard while the pipeline runs does not stop it", [](CancelToken&) { return kModels; }, tone, 0.5, "",
         {0.05, 0.3, 0.5}},
        {"audio that is no WAVE file", [](CancelToken&) { return kModels; }, text, 0,
         "Speaker labeling failed: audio decode: Not a readable WAVE file: no RIFF WAVE header.", {0.05, 0.3}},
        {"a segmentation net of another shape", [](CancelToken&) { return kFiveClassModels; }, tone, 0,
         "Speaker labeling failed: the segmentation model gives 5 scores per frame, not 7", {0.05, 0.3, 0.5}},
        {"a pipeline failure once hard is a cancel", [](CancelToken&) { return kFiveClassModels; }, tone, 0.5,
         "Speaker labeling cancelled.", {0.05, 0.3, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new token for each case, so that no cancel state carries over. It is declared before
        // the service, whose folder function refers to it.
        CancelToken token;
        auto service = serviceOver([&] { return c.folder(token); });
        Reports reports;
        reports.extra = [&](double v) {
            // Comparing doubles exactly works because 0.3 and 0.5 are reported as just these
            // values. A hardAt of 0 never matches, as the reports of these runs begin at 0.05.
            if (v == c.hardAt) token.escalate(CancelStage::hard);
        };
        // Where the text is empty, a thrown error fails the comparison in the handler; where it is
        // not, a run that returns fails the one after the call. So a case cannot pass with the
        // wrong outcome.
        try {
            service.diarize(c.audio, token, reports.callback());
            EXPECT_EQ(c.text, "");
        } catch (const DiarizationError& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        // Has to stop the test when too few reports came, as the next check would otherwise read
        // past the end.
        ASSERT_GE(reports.values.size(), c.firstReports.size());
        EXPECT_EQ(std::vector<double>(reports.values.begin(), reports.values.begin() + std::ptrdiff_t(c.firstReports.size())),
                  c.firstReports);
        // A run that succeeds has more than the three fixed reports, one that stops before the
        // pipeline has at most three. Failures inside the pipeline are left out, since engine
        // reports may or may not have come before them.
        if (c.text.empty() || c.firstReports.size() < 3) { EXPECT_EQ(reports.values.size() > 3, c.text.empty()); }
    }
}

TEST(SpeakerDiarizationService, MissingAudioOrModelFiles) {
    test::TempDir dir;
    auto service = serviceOver([] { return kModels; });
    CancelToken token;
    Reports reports;
    try {
        service.diarize(dir / "gone away.wav", token, reports.callback());
        FAIL();
    } catch (const DiarizationError& e) {
        EXPECT_EQ(e.kind(), DiarizationErrorKind::audioMissing);
        EXPECT_EQ(std::string(e.what()), "Audio file missing at " + (dir / "gone away.wav").string() + ".");
    }
    // The missing file is noticed before the first report at 0.05.
    EXPECT_TRUE(reports.values.empty());

    const fs::path noModels = dir / "no-models";
    // The folder exists but is empty, so the folder function succeeds and the loading itself has
    // to fail.
    fs::create_directories(noModels);
    auto without = serviceOver([&] { return noModels; });
    try {
        without.diarize(toneFile(dir), token, {});
        FAIL();
    } catch (const DiarizationError& e) {
        EXPECT_EQ(e.kind(), DiarizationErrorKind::modelLoadFailed);
        // rfind with position 0 tests for a prefix; the rest of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Could not load the speaker-labeling model: ", 0), 0u) << e.what();
    }
}

TEST(SpeakerDiarizationService, RealSpeechIsLabelledAndTheTranscriptTakesTheSpeaker) {
    // Stops with the path in the output if the sample is not there, instead of a later error from
    // the service.
    ASSERT_TRUE(fs::exists(kJfk)) << kJfk;
    auto service = serviceOver([] { return kModels; });
    CancelToken token;
    Reports reports;
    const auto segments = service.diarize(kJfk, token, reports.callback());
    ASSERT_FALSE(segments.empty());
    double covered = 0;
    for (const auto& s : segments) {
        EXPECT_EQ(s.speakerId, "speaker_0");
        EXPECT_GE(s.startSeconds, 0.0);
        EXPECT_LE(s.endSeconds, 11.0);
        EXPECT_LT(s.startSeconds, s.endSeconds);
        covered += s.endSeconds - s.startSeconds;
    }
    // The sample is about eleven seconds with pauses between its phrases.
    EXPECT_GT(covered, 4.0);
    // A limit below the full length rules out a result that labels the whole sample as speech.
    EXPECT_LT(covered, 11.0);
    EXPECT_EQ(reports.values.back(), 1.0);

    // A cue over the speech, and a word inside a turn, take the speaker.
    const DiarizationSegment& first = segments.front();
    // The word takes 0.1 s around the middle of the first turn, so a turn of at least that length
    // covers it fully. The cue has the same span as the turn.
    const double mid = (first.startSeconds + first.endSeconds) / 2;
    Transcript transcript;
    transcript.videoId = "clip";
    transcript.cues.push_back({"c1", "And so my fellow Americans", first.startSeconds, first.endSeconds,
                               {{"And", mid - 0.05, mid + 0.05, std::nullopt}}, std::nullopt});
    speaker_assignment::assignSpeakers(segments, transcript);
    ASSERT_TRUE(transcript.speakers.has_value());
    // The checks below call front(), so an empty list has to stop the test here.
    ASSERT_EQ(transcript.speakers->size(), 1u);
    EXPECT_EQ(transcript.speakers->front().id, "speaker_0");
    EXPECT_EQ(transcript.speakers->front().displayName, "Speaker 1");
    EXPECT_EQ(transcript.cues[0].speakerId, std::optional<std::string>("speaker_0"));
    EXPECT_EQ(transcript.cues[0].wordTimings[0].speakerId, std::optional<std::string>("speaker_0"));
}

}  // namespace
}  // namespace dorvik
