// Speaker labelling of a conversation with random-weight nets of the real models' sizes and layer mix
// (scripts/make-speaker-test-models.py --variant full-size), beside the bare ONNX Runtime inference of the
// same inputs: every window the pipeline segmented and every feature block it embedded, run on sessions of
// the same settings. The difference is what the service adds (loading the nets, decoding the file, windows,
// filter banks, powerset decoding, clustering, turns): a few per cent of a pass, less than what the load of a
// shared machine moves a pass by, hence rounds of a pass of each. Also prints the peak memory against the
// audio's size: the whole file is decoded into memory at once.
// Usage: bench_diarization [minutes, default 1]
#include "BenchTiming.h"
#include "PeerRun.h"
#include "platform/base/CancelToken.h"
#include "speech/DiarizationAudio.h"
#include "speech/DiarizationPipeline.h"
#include "speech/OnnxSpeakerNets.h"
#include "speech/SpeakerDiarizationService.h"

#include <onnxruntime_cxx_api.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kModels = fs::path(DORVIK_SPEAKER_TEST_MODELS) / "full-size";
constexpr int kThreads = 4;
constexpr int kRounds = 7;  // odd: the median is one round

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Two voices taking turns (3–7 s each, 0.5 s pauses): tones of their own pitch and modulation.
fs::path writeConversation(const fs::path& file, int minutes) {
    const std::size_t total = std::size_t(minutes) * 60 * 16000;
    std::vector<std::int16_t> samples(total, 0);
    std::size_t at = 0;
    for (int turn = 0; at < total; ++turn) {
        const std::size_t length = std::size_t(3 + turn % 5) * 16000;
        const double pitch = turn % 2 ? 180.0 : 310.0, rate = turn % 2 ? 3.0 : 5.0;
        for (std::size_t i = 0; i < length && at + i < total; ++i) {
            const double t = double(i) / 16000.0;
            samples[at + i] = std::int16_t(12000 * std::sin(2 * std::numbers::pi * pitch * t) * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * rate * t)));
        }
        at += length + 8000;
    }
    std::ofstream out(file, std::ios::binary);
    auto u16 = [&](std::uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); };
    auto u32 = [&](std::uint32_t v) { u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16)); };
    out << "RIFF";
    u32(std::uint32_t(36 + total * 2));
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(16000), u32(32000), u16(2), u16(16);
    out << "data";
    u32(std::uint32_t(total * 2));
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(total * 2));
    return file;
}

// The nets the pipeline calls, noting each input so that the bare run can feed the same ones, and the time
// spent inside them: the rest of a pipeline run is the pipeline's own work.
class RecordingNets : public dorvik::SpeakerNets {
public:
    explicit RecordingNets(std::unique_ptr<dorvik::SpeakerNets> inner) : inner_(std::move(inner)) {}
    Scores segment(std::span<const float> window) override {
        windows.emplace_back(window.begin(), window.end());
        const auto start = std::chrono::steady_clock::now();
        Scores scores = inner_->segment(window);
        inNets += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return scores;
    }
    std::vector<float> embed(std::span<const float> features, std::size_t frames) override {
        blocks.emplace_back(features.begin(), features.end());
        const auto start = std::chrono::steady_clock::now();
        std::vector<float> embedding = inner_->embed(features, frames);
        inNets += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return embedding;
    }
    double inNets = 0;
    std::vector<std::vector<float>> windows;
    std::vector<std::vector<float>> blocks;

private:
    std::unique_ptr<dorvik::SpeakerNets> inner_;
};

// Bare ONNX Runtime: one session per net with the engine's settings, one Run per input.
double bareInference(const std::vector<std::vector<float>>& windows, const std::vector<std::vector<float>>& blocks) {
    Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "bench");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(kThreads);
    options.SetInterOpNumThreads(1);
    options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    Ort::Session segmentation(env, (kModels / "segmentation-community-1.onnx").c_str(), options);
    Ort::Session embedding(env, (kModels / "embedding_model.onnx").c_str(), options);
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    auto run = [&](Ort::Session& session, const char* input, const char* output, std::vector<float>& values,
                   std::array<std::int64_t, 3> shape) {
        Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, values.data(), values.size(), shape.data(), 3);
        const char* inputs[] = {input};
        const char* outputs[] = {output};
        auto result = session.Run(Ort::RunOptions{nullptr}, inputs, &tensor, 1, outputs, 1);
        if (result.empty()) std::abort();
    };
    auto w = windows;
    auto b = blocks;
    const auto start = std::chrono::steady_clock::now();
    for (auto& window : w) run(segmentation, "input_values", "log_probabilities", window, {1, 1, std::int64_t(window.size())});
    for (auto& block : b) run(embedding, "fbank_features", "embeddings", block, {1, std::int64_t(block.size() / 80), 80});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // One minute is 51 windows and about a hundred embeddings: with nets of the real sizes that is tens of
    // seconds a pass on four threads.
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 1;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-diarization-" + std::to_string(::getpid()));
    bench::PeerReport report("bare ONNX Runtime");
    try {
        fs::create_directories(folder);
        const fs::path audio = writeConversation(folder / "conversation.wav", minutes);
        const double audioMiB = double(fs::file_size(audio)) / (1024.0 * 1024.0);
        const double before = peakMiB();

        dorvik::SpeakerDiarizationService::Dependencies dependencies;
        dependencies.verifiedModelFolder = [] { return kModels; };
        dependencies.intraOpThreads = kThreads;
        dorvik::SpeakerDiarizationService service(dependencies);
        dorvik::CancelToken token;
        std::size_t segments = 0;
        const auto diarize = [&] { segments = service.diarize(audio, token, {}).size(); };
        // Rounds of one pass of each, the order turned every round, so that both passes of a round meet about the
        // same load on a shared machine (which moves a pass by tens of per cent from one to the next); the round
        // of the median ratio is reported. The first pass, before anything else ran, also gives the peak memory.
        std::vector<double> oursRuns{bench::best(1, diarize)}, bareRuns;
        const double peak = peakMiB();

        // The same inputs, recorded from one more pass of the pipeline, through bare sessions.
        const auto loadStart = std::chrono::steady_clock::now();
        RecordingNets recording(dorvik::onnx_speaker_nets::load(kModels / "segmentation-community-1.onnx",
                                                                kModels / "embedding_model.onnx", kThreads));
        const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
        double pipelineRun = 0;
        {
            dorvik::DiarizationPipeline pipeline(recording);
            const std::vector<float> samples = dorvik::diarization_audio::loadSamples(audio);
            const auto start = std::chrono::steady_clock::now();
            pipeline.run(samples, {});
            pipelineRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::size_t embeddedFrames = 0;
        for (const auto& block : recording.blocks) embeddedFrames += block.size() / 80;
        const auto bare = [&] { bareRuns.push_back(bareInference(recording.windows, recording.blocks)); };
        const auto oursAgain = [&] { oursRuns.push_back(bench::best(1, diarize)); };
        bare();
        for (int round = 1; round < kRounds; ++round) {
            if (round % 2) {
                bare();
                oursAgain();
            } else {
                oursAgain();
                bare();
            }
        }

        std::printf("%d min of audio: %zu windows, %zu embeddings of %zu filter-bank rows in all, %zu speaker segments; "
                    "loading the two nets (inside our time): %.3f s; load average %s\n",
                    minutes, recording.windows.size(), recording.blocks.size(), embeddedFrames, segments, load,
                    bench::loadAverage().c_str());
        std::printf("recording pass: %.3f s for the pipeline, %.3f s of it inside the nets (the pipeline's own work "
                    "%.1f%%)\n",
                    pipelineRun, recording.inNets, 100.0 * (pipelineRun - recording.inNets) / pipelineRun);
        std::vector<std::size_t> rounds(oursRuns.size());
        std::printf("rounds (ours / bare):");
        for (std::size_t i = 0; i < rounds.size(); ++i) {
            rounds[i] = i;
            std::printf(" %.2f/%.2f", oursRuns[i], bareRuns[i]);
        }
        std::printf("\n");
        const auto ratio = [&](std::size_t i) { return oursRuns[i] / bareRuns[i]; };
        std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end(),
                         [&](std::size_t a, std::size_t b) { return ratio(a) < ratio(b); });
        const std::size_t median = rounds[kRounds / 2];
        report("diarize " + std::to_string(minutes) + " min (median)", oursRuns[median], bareRuns[median], 1.1);
        std::printf("peak memory during the labelling: %.1f MiB (%.1f MiB before) for %.1f MiB of 16-bit audio "
                    "(%.2fx the audio)\n",
                    peak, before, audioMiB, (peak - before) / audioMiB);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_diarization: %s\n", e.what());
        report.fail();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return report.status();
}
