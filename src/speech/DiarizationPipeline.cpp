/*
 * Turns a clip's samples into numbered speaker turns in two passes over the same windows. The
 * first pass stores every window's frame activity and fixes the frame count, from which the step
 * between frames is derived; the second needs both to choose the filter bank rows for each
 * embedding. Clustering then links local speakers across windows, and their activity is voted onto
 * one clip-wide frame grid that turnsFromActivity cuts into turns.
 */
#include "speech/DiarizationPipeline.h"

#include "speech/FilterBank.h"
#include "speech/PowersetDecoding.h"
#include "speech/SpeakerClustering.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace dorvik {

namespace {

constexpr std::size_t kSpeakers = powerset::kLocalSpeakers;

// One window's local speaker that got an embedding.
struct LocalSpeaker {
    std::size_t window = 0;
    std::size_t speaker = 0;
};

}  // namespace

// With the default settings, 170000 samples give starts 0 and 16000; the second window reaches
// 176000, so its last 6000 samples are padding. A step of zero is raised to 1 so that the loop
// ends. The step must not exceed the window, or a start could fall past the clip and break the
// subtraction in run.
std::vector<std::size_t> DiarizationPipeline::windowStarts(std::size_t samples) const {
    std::vector<std::size_t> starts{0};
    const std::size_t window = settings_.windowSamples, step = std::max<std::size_t>(settings_.stepSamples, 1);
    if (samples <= window) return starts;
    std::size_t start = 0;
    while (start + window < samples) {
        start += step;
        starts.push_back(start);
    }
    return starts;
}

std::vector<DiarizationPipeline::Turn> DiarizationPipeline::turnsFromActivity(
    const std::vector<std::vector<unsigned char>>& active, double frameStepSamples, double firstCentreSamples,
    std::size_t samples, int sampleRate) {
    std::vector<Turn> turns;
    const double rate = sampleRate, last = double(samples) / rate;
    auto edge = [&](double sample) { return float(std::clamp(sample / rate, 0.0, last)); };
    for (std::size_t s = 0; s < active.size(); ++s) {
        const auto& frames = active[s];
        // The loop has no increment of its own: the body moves g by one inactive frame or past a
        // whole run.
        for (std::size_t g = 0; g < frames.size();) {
            if (!frames[g]) {
                ++g;
                continue;
            }
            std::size_t end = g;
            while (end + 1 < frames.size() && frames[end + 1]) ++end;
            // Each frame stands for half a step on either side of its centre. With a first centre
            // of 495.5 and a step of 270, frames 0 to 1 run from sample 360.5 to 900.5.
            const double from = firstCentreSamples + double(g) * frameStepSamples - frameStepSamples / 2;
            const double to = firstCentreSamples + double(end) * frameStepSamples + frameStepSamples / 2;
            Turn turn{{int(s)}, edge(from), edge(to)};
            // A run lying wholly past the clip's end has both edges clamped to the same time and
            // is dropped.
            if (turn.endSeconds > turn.startSeconds) turns.push_back(std::move(turn));
            g = end + 1;
        }
    }
    std::stable_sort(turns.begin(), turns.end(), [](const Turn& a, const Turn& b) {
        return a.startSeconds != b.startSeconds ? a.startSeconds < b.startSeconds : a.speakers < b.speakers;
    });
    return turns;
}

std::vector<DiarizationPipeline::Turn> DiarizationPipeline::run(std::span<const float> samples, const Progress& progress) {
    const std::size_t n = samples.size();
    auto report = [&](double f) {
        if (progress) progress(f);
    };
    if (n == 0) {
        report(1.0);
        return {};
    }
    const std::vector<std::size_t> starts = windowStarts(n);
    // Each window is reported once per pass, so segmentation takes progress to one half and the
    // embeddings take it to 1.
    const std::size_t windows = starts.size(), units = 2 * windows;
    const std::size_t length = settings_.windowSamples;
    std::vector<float> window(length);

    // Segmentation: each window's local speakers, frame by frame.
    std::vector<std::vector<unsigned char>> activity(windows);
    std::size_t frames = 0;
    for (std::size_t w = 0; w < windows; ++w) {
        const std::size_t from = starts[w], count = std::min(length, n - from);
        std::copy_n(samples.begin() + std::ptrdiff_t(from), count, window.begin());
        // The buffer is reused, so without the fill a short last window would keep samples from
        // the one before it.
        std::fill(window.begin() + std::ptrdiff_t(count), window.end(), 0.0F);
        const SpeakerNets::Scores scores = nets_.segment(window);
        if (scores.classes != powerset::kClasses || scores.frames == 0 || scores.values.size() != scores.frames * scores.classes)
            throw std::runtime_error("the segmentation model gives " + std::to_string(scores.classes) +
                                     " scores per frame, not " + std::to_string(powerset::kClasses));
        if (w == 0) frames = scores.frames;
        // One frame step serves all windows, and later loops index every window's activity by this
        // count.
        if (scores.frames != frames) throw std::runtime_error("the segmentation model's frame count changed between windows");
        activity[w] = powerset::decode(scores.values, scores.frames);
        report(double(w + 1) / double(units));
    }
    // The first and last frames' receptive fields are taken to touch the window's ends, leaving
    // frames - 1 steps between them. With the default settings, 589 frames would give 159009 /
    // 588, about 270.4 samples. A single frame stands for the whole window.
    const double frameStep = frames > 1 ? double(length - std::min(length, settings_.receptiveFieldSamples)) / double(frames - 1)
                                        : double(length);
    const std::size_t frameSpan = std::max<std::size_t>(1, std::size_t(std::lround(frameStep)));

    // Embeddings: one per local speaker with enough speech, from its frames alone, else from all its frames.
    // The filter banks are computed once for the clip; a speaker takes the rows centred in its frames.
    const std::vector<float> bank = filter_bank::logMel(samples);
    const std::size_t bankRows = bank.size() / filter_bank::kBands;
    // The first row centred at or after the sample, with row r centred at r * shift + half. For a
    // length of 400 and a shift of 160, sample 360 gives row 1 and sample 361 gives row 2.
    auto firstRowFrom = [](std::size_t sample) {
        constexpr std::size_t half = filter_bank::kFrameLength / 2;
        return sample <= half ? 0 : (sample - half + filter_bank::kFrameShift - 1) / filter_bank::kFrameShift;
    };
    std::vector<std::vector<float>> embeddings;
    std::vector<LocalSpeaker> owners;
    std::vector<float> rows;
    for (std::size_t w = 0; w < windows; ++w) {
        const auto& act = activity[w];
        for (std::size_t k = 0; k < kSpeakers; ++k) {
            std::size_t speech = 0;
            // The second try starts afresh and also takes overlapped frames. A speaker with 4800
            // samples alone and 9600 in total misses the default minimum of 8000 at first, then
            // passes.
            for (const bool aloneOnly : {true, false}) {
                rows.clear();
                speech = 0;
                for (std::size_t i = 0; i < frames; ++i) {
                    const unsigned char* row = act.data() + i * kSpeakers;
                    if (!row[k]) continue;
                    if (aloneOnly && row[0] + row[1] + row[2] != 1) continue;
                    const std::size_t from = starts[w] + std::size_t(std::lround(double(i) * frameStep));
                    // Later frames lie in the zero padding too, so the search can stop.
                    if (from >= n) break;
                    const std::size_t to = std::min(n, from + frameSpan);
                    speech += to - from;
                    const std::size_t r0 = std::min(bankRows, firstRowFrom(from)), r1 = std::min(bankRows, firstRowFrom(to));
                    rows.insert(rows.end(), bank.begin() + std::ptrdiff_t(r0 * filter_bank::kBands),
                                bank.begin() + std::ptrdiff_t(r1 * filter_bank::kBands));
                }
                if (speech >= settings_.minEmbeddingSamples) break;
            }
            const std::size_t count = rows.size() / filter_bank::kBands;
            // A speaker skipped here keeps cluster -1 below and casts no votes.
            if (speech < settings_.minEmbeddingSamples || count == 0) continue;
            filter_bank::removeBandMeans(rows);
            // embeddings and owners grow together, so a label's index also finds its window and
            // local speaker.
            embeddings.push_back(nets_.embed(rows, count));
            owners.push_back({w, k});
        }
        report(double(windows + w + 1) / double(units));
    }
    if (embeddings.empty()) return {};

    // Clusters, then each clip frame's share of covering windows in which a cluster's local speaker is active.
    const std::vector<int> labels = speaker_clustering::cluster(embeddings, settings_.clusteringThreshold);
    const int clusters = *std::max_element(labels.begin(), labels.end()) + 1;
    std::vector<std::vector<int>> clusterOf(windows, std::vector<int>(kSpeakers, -1));
    for (std::size_t e = 0; e < owners.size(); ++e) clusterOf[owners[e].window][owners[e].speaker] = labels[e];
    const double firstCentre = double(std::min(length, settings_.receptiveFieldSamples)) / 2;
    const std::size_t grid = std::size_t(std::ceil(double(n) / frameStep));
    std::vector<std::vector<float>> votes(std::size_t(clusters), std::vector<float>(grid, 0.0F));
    std::vector<float> coverage(grid, 0.0F);
    for (std::size_t w = 0; w < windows; ++w) {
        // A window is placed at its nearest grid frame: start 16000 with a step of 270.4 goes to
        // frame 59.
        const long offset = std::lround(double(starts[w]) / frameStep);
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t g = std::size_t(offset) + i;
            if (g >= grid) break;
            coverage[g] += 1;
            for (std::size_t k = 0; k < kSpeakers; ++k)
                if (clusterOf[w][k] >= 0 && activity[w][i * kSpeakers + k]) votes[std::size_t(clusterOf[w][k])][g] += 1;
        }
    }
    std::vector<std::vector<unsigned char>> active(std::size_t(clusters), std::vector<unsigned char>(grid, 0));
    // At least half of the covering windows must agree: five of ten, or two of three. The coverage
    // test matters because an uncovered frame would otherwise pass as 0 >= 0.
    for (std::size_t c = 0; c < std::size_t(clusters); ++c)
        for (std::size_t g = 0; g < grid; ++g) active[c][g] = coverage[g] > 0 && votes[c][g] >= 0.5F * coverage[g];

    std::vector<Turn> turns = turnsFromActivity(active, frameStep, firstCentre, n, settings_.sampleRate);
    // Speakers numbered by their first turn.
    std::map<int, int> number;
    // The turns are already sorted by start, so the first cluster met gets 0 and the next new one
    // 1: clusters 2, 0, 2 become 0, 1, 0.
    for (Turn& turn : turns) {
        auto [it, added] = number.try_emplace(turn.speakers.front(), int(number.size()));
        turn.speakers.front() = it->second;
    }
    return turns;
}

}  // namespace dorvik
