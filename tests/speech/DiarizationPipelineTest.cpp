// The speaker-labelling pipeline's own arithmetic on hand-made tables: powerset decoding, clustering, the
// sliding windows and the turns, with nets that answer from tables.
#include "speech/DiarizationPipeline.h"
#include "speech/FilterBank.h"
#include "speech/PowersetDecoding.h"
#include "speech/SpeakerClustering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace dorvik {
namespace {

using Turn = DiarizationPipeline::Turn;

std::vector<float> rowFor(std::size_t winner) {
    std::vector<float> row(powerset::kClasses, -5.0F);
    row[winner] = -0.1F;
    return row;
}

TEST(PowersetDecoding, EachClassNamesItsLocalSpeakers) {
    struct Case {
        std::size_t winner;
        std::vector<unsigned char> active;
    } cases[] = {
        {0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {0, 1, 0}}, {3, {0, 0, 1}},
        {4, {1, 1, 0}}, {5, {1, 0, 1}}, {6, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.winner);
        EXPECT_EQ(powerset::decode(rowFor(c.winner), 1), c.active);
    }
}

TEST(PowersetDecoding, TiesGoToTheLowerClassAndNaNRowsAreSilent) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> scores = {0, 0, 0, 1, 1, 0, 0,            // tie between {2} and {0,1}: {2}
                                 nan, nan, nan, nan, nan, nan, nan,  // no score at all: silent
                                 nan, -3, nan, nan, nan, nan, -1};   // NaN scores are skipped: {1,2}
    EXPECT_EQ(powerset::decode(scores, 3), (std::vector<unsigned char>{0, 0, 1, 0, 0, 0, 0, 1, 1}));
    EXPECT_THROW(powerset::decode(scores, 2), std::invalid_argument);
}

TEST(SpeakerClustering, JoinsWhatLiesWithinTheThresholdAndNumbersByFirstAppearance) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> embeddings;
        double threshold;
        std::vector<int> labels;
    } cases[] = {
        {"none", {}, 0.5, {}},
        {"one", {{1, 0}}, 0.5, {0}},
        {"two groups, interleaved", {{0, 1}, {1, 0}, {0.1F, 1}, {1, 0.1F}, {0, 2}}, 0.3, {0, 1, 0, 1, 0}},
        {"everything joins at a high threshold", {{0, 1}, {1, 0}, {0.1F, 1}}, 1.5, {0, 0, 0}},
        {"nothing joins at zero unless identical", {{0, 1}, {0, 3}, {1, 0}}, 0.0, {0, 0, 1}},
        {"a zero vector stays alone", {{0, 0}, {1, 0}, {2, 0}}, 0.5, {0, 1, 1}},
        // Average linkage: {a, b} is 0.2 from c on one side and 1.0 on the other, 0.6 on average.
        {"average, not single linkage", {{1, 0}, {1, 0}, {0.8F, 0.6F}}, 0.1, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(speaker_clustering::cluster(c.embeddings, c.threshold), c.labels);
    }
}

TEST(SpeakerClustering, CosineDistance) {
    EXPECT_NEAR(speaker_clustering::cosineDistance({1, 0}, {0, 1}), 1.0, 1e-9);
    EXPECT_NEAR(speaker_clustering::cosineDistance({1, 1}, {2, 2}), 0.0, 1e-9);
    EXPECT_NEAR(speaker_clustering::cosineDistance({1, 0}, {-1, 0}), 2.0, 1e-9);
    EXPECT_EQ(speaker_clustering::cosineDistance({0, 0}, {0, 0}), 1.0);
}

// Nets that answer from tables: each window's frame classes come from `classesAt` (by the window's first
// sample), each embedding is the mean of the features' first column sign (+1 or -1 speaker), so the tests
// decide who is who through the audio's sign.
class TableNets : public SpeakerNets {
public:
    std::function<std::size_t(std::size_t window, std::size_t frame)> classOf;
    std::size_t frames = 10;
    std::size_t windowCalls = 0;
    std::vector<std::size_t> embeddedFrames;

    Scores segment(std::span<const float>) override {
        Scores s;
        s.frames = frames;
        s.classes = powerset::kClasses;
        for (std::size_t f = 0; f < frames; ++f) {
            const auto row = rowFor(classOf(windowCalls, f));
            s.values.insert(s.values.end(), row.begin(), row.end());
        }
        ++windowCalls;
        return s;
    }
    std::vector<float> embed(std::span<const float>, std::size_t rows) override {
        embeddedFrames.push_back(rows);
        return {float(embeddings.at(embeddedFrames.size() - 1)), 1.0F};
    }
    std::vector<double> embeddings;  // one value per embed call: equal values are one speaker
};

DiarizationPipeline::Settings smallSettings() {
    DiarizationPipeline::Settings s;
    s.sampleRate = 1000;
    s.windowSamples = 1000;  // 1 s windows of 10 frames, 100 samples each
    s.stepSamples = 1000;    // no overlap: every frame is seen once
    s.receptiveFieldSamples = 100;
    s.minEmbeddingSamples = 400;
    s.clusteringThreshold = 0.01;
    return s;
}

TEST(DiarizationPipeline, WindowStarts) {
    DiarizationPipeline::Settings s;
    s.windowSamples = 100;
    s.stepSamples = 30;
    TableNets nets;
    DiarizationPipeline p(nets, s);
    EXPECT_EQ(p.windowStarts(1), (std::vector<std::size_t>{0}));
    EXPECT_EQ(p.windowStarts(100), (std::vector<std::size_t>{0}));
    EXPECT_EQ(p.windowStarts(101), (std::vector<std::size_t>{0, 30}));
    EXPECT_EQ(p.windowStarts(130), (std::vector<std::size_t>{0, 30}));
    EXPECT_EQ(p.windowStarts(131), (std::vector<std::size_t>{0, 30, 60}));
}

TEST(DiarizationPipeline, TurnsFromActivityAreRunsClippedToTheClipAndOrderedByStart) {
    const std::vector<std::vector<unsigned char>> active = {{1, 1, 0, 0, 1}, {0, 0, 1, 1, 1}};
    // Frames of 100 samples centred at 50, 150, …; the clip has 480 samples at 1000 Hz.
    const auto turns = DiarizationPipeline::turnsFromActivity(active, 100, 50, 480, 1000);
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0].speakers, std::vector<int>{0});
    EXPECT_FLOAT_EQ(turns[0].startSeconds, 0.0F);
    EXPECT_FLOAT_EQ(turns[0].endSeconds, 0.2F);
    EXPECT_EQ(turns[1].speakers, std::vector<int>{1});
    EXPECT_FLOAT_EQ(turns[1].startSeconds, 0.2F);
    EXPECT_FLOAT_EQ(turns[1].endSeconds, 0.48F);
    EXPECT_EQ(turns[2].speakers, std::vector<int>{0});
    EXPECT_FLOAT_EQ(turns[2].startSeconds, 0.4F);
    EXPECT_FLOAT_EQ(turns[2].endSeconds, 0.48F);
}

TEST(DiarizationPipeline, LocalSpeakersOfTwoWindowsBecomeTheClipsSpeakersByTheirEmbeddings) {
    TableNets nets;
    // Window 0: local speaker 0 for frames 0–5, silence after. Window 1: local speaker 1 for frames 0–4,
    // then local speaker 0 for frames 5–9.
    nets.classOf = [](std::size_t w, std::size_t f) -> std::size_t {
        if (w == 0) return f < 6 ? 1 : 0;
        return f < 5 ? 2 : 1;
    };
    // Embedding calls go window by window, local speaker by speaker: w0 s0, w1 s0, w1 s1. Window 1's speaker
    // 1 sounds like window 0's speaker 0; window 1's speaker 0 is somebody else.
    nets.embeddings = {1.0, -1.0, 1.0};
    std::vector<double> progress;
    DiarizationPipeline p(nets, smallSettings());
    const std::vector<float> samples(2000, 0.25F);
    const auto turns = p.run(samples, [&](double f) { progress.push_back(f); });
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0].speakers, std::vector<int>{0});
    EXPECT_FLOAT_EQ(turns[0].startSeconds, 0.0F);
    EXPECT_FLOAT_EQ(turns[0].endSeconds, 0.6F);
    EXPECT_EQ(turns[1].speakers, std::vector<int>{0});
    EXPECT_FLOAT_EQ(turns[1].startSeconds, 1.0F);
    EXPECT_FLOAT_EQ(turns[1].endSeconds, 1.5F);
    EXPECT_EQ(turns[2].speakers, std::vector<int>{1});
    EXPECT_FLOAT_EQ(turns[2].startSeconds, 1.5F);
    EXPECT_FLOAT_EQ(turns[2].endSeconds, 2.0F);
    EXPECT_EQ(progress, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    // The clip's filter-bank rows (every 160 samples, centred 200 samples in) whose centres lie in each
    // speaker's frames: samples 0–600 hold rows 0–2, 1500–2000 rows 9–10 (the last whole row), 1000–1500 rows 5–8.
    EXPECT_EQ(nets.embeddedFrames, (std::vector<std::size_t>{3, 2, 4}));
}

TEST(DiarizationPipeline, ASpeakerTooShortForAnEmbeddingIsLeftOutAndOverlapFallsBackToAllItsFrames) {
    TableNets nets;
    // Frames 0–2: speakers 0 and 1 together ({0,1}); frames 3–6: speaker 0 alone; frames 7–9: silence.
    // Speaker 0 alone has 400 samples (enough); speaker 1 only overlapped, 300 samples (too few).
    nets.classOf = [](std::size_t, std::size_t f) -> std::size_t { return f < 3 ? 4 : f < 7 ? 1 : 0; };
    nets.embeddings = {1.0};
    DiarizationPipeline p(nets, smallSettings());
    const auto turns = p.run(std::vector<float>(1000, 0.25F), {});
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].speakers, std::vector<int>{0});
    EXPECT_FLOAT_EQ(turns[0].startSeconds, 0.0F);
    EXPECT_FLOAT_EQ(turns[0].endSeconds, 0.7F);
    EXPECT_EQ(nets.embeddedFrames.size(), 1u);
}

TEST(DiarizationPipeline, NoSamplesGiveNoTurnsAndAWrongScoreTableIsRefused) {
    TableNets nets;
    nets.classOf = [](std::size_t, std::size_t) -> std::size_t { return 1; };
    std::vector<double> progress;
    DiarizationPipeline p(nets, smallSettings());
    EXPECT_TRUE(p.run({}, [&](double f) { progress.push_back(f); }).empty());
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_EQ(nets.windowCalls, 0u);

    struct FiveClasses : TableNets {
        Scores segment(std::span<const float>) override { return {std::vector<float>(50, 0.0F), 10, 5}; }
    } five;
    DiarizationPipeline q(five, smallSettings());
    try {
        q.run(std::vector<float>(1000, 0.25F), {});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the segmentation model gives 5 scores per frame, not 7");
    }
}

TEST(FilterBank, FramesAndTheMeanOfEachBandRemoved) {
    EXPECT_EQ(filter_bank::frameCount(399), 0u);
    EXPECT_EQ(filter_bank::frameCount(400), 1u);
    EXPECT_EQ(filter_bank::frameCount(559), 1u);
    EXPECT_EQ(filter_bank::frameCount(560), 2u);
    std::vector<float> tone(16000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 16000.0) * (1 + double(i % 1600) / 1600.0));
    const auto features = filter_bank::compute(tone);
    ASSERT_EQ(features.size(), filter_bank::frameCount(tone.size()) * filter_bank::kBands);
    const std::size_t frames = features.size() / filter_bank::kBands;
    for (std::size_t b = 0; b < filter_bank::kBands; ++b) {
        double sum = 0;
        for (std::size_t f = 0; f < frames; ++f) sum += features[f * filter_bank::kBands + b];
        EXPECT_NEAR(sum / double(frames), 0.0, 1e-3);
    }
}

}  // namespace
}  // namespace dorvik
