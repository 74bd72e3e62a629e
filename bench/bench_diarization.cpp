// Speaker labelling of ten minutes of audio with the stand-in nets (scripts/make-speaker-test-models.py)
// beside the bare ONNX Runtime inference of the same inputs: every window the pipeline segmented and every
// feature block it embedded, run on sessions of the same settings. The difference is what the pipeline adds
// (decoding the file, windows, filter banks, powerset decoding, clustering, turns). Also prints the peak
// memory against the audio's size: the whole file is decoded into memory at once.
// Usage: bench_diarization [minutes, default 10]
#include "BenchTiming.h"
#include "PeerRun.h"
#include "platform/base/CancelToken.h"
#include "speech/DiarizationPipeline.h"
#include "speech/OnnxSpeakerNets.h"
#include "speech/SpeakerDiarizationService.h"

#include <onnxruntime_cxx_api.h>

#include <sys/resource.h>
#include <unistd.h>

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

const fs::path kModels = fs::path(DORVIK_SPEAKER_TEST_MODELS) / "standard";
constexpr int kThreads = 4;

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

// The nets the pipeline calls, noting each input's place so that the bare run can feed the same ones.
class RecordingNets : public dorvik::SpeakerNets {
public:
    explicit RecordingNets(std::unique_ptr<dorvik::SpeakerNets> inner) : inner_(std::move(inner)) {}
    Scores segment(std::span<const float> window) override {
        windows.emplace_back(window.begin(), window.end());
        return inner_->segment(window);
    }
    std::vector<float> embed(std::span<const float> features, std::size_t frames) override {
        blocks.emplace_back(features.begin(), features.end());
        return inner_->embed(features, frames);
    }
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
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 10;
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
        const double ours = bench::best(2, [&] { segments = service.diarize(audio, token, {}).size(); });
        const double peak = peakMiB();

        // The same inputs, recorded from one more pass of the pipeline, through bare sessions.
        RecordingNets recording(dorvik::onnx_speaker_nets::load(kModels / "segmentation-community-1.onnx",
                                                                kModels / "embedding_model.onnx", kThreads));
        std::vector<float> samples;
        {
            dorvik::DiarizationPipeline pipeline(recording);
            std::ifstream in(audio, std::ios::binary);
            in.seekg(44);
            std::vector<std::int16_t> pcm(std::size_t(fs::file_size(audio) - 44) / 2);
            in.read(reinterpret_cast<char*>(pcm.data()), std::streamsize(pcm.size() * 2));
            for (std::int16_t s : pcm) samples.push_back(float(s) / 32767.0F);
            pipeline.run(samples, {});
        }
        double bare = 1e300;
        for (int i = 0; i < 2; ++i) bare = std::min(bare, bareInference(recording.windows, recording.blocks));

        std::printf("%d min of audio: %zu windows, %zu embeddings, %zu speaker segments\n", minutes,
                    recording.windows.size(), recording.blocks.size(), segments);
        report("diarize " + std::to_string(minutes) + " min", ours, bare, 1.1);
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
