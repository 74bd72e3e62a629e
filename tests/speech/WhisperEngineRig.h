#pragma once
// The speech-recognition engine on whisper.cpp over a verified store fed by a loopback fake hub: the fast
// tier's model is a random-weight Whisper-shaped ggml file made at test time, its tokenizer three small files.
#include "speech/ModelIntegrityManifests.h"
#include "speech/ModelTierFiles.h"
#include "speech/TokenizerLocalOnlyGuard.h"
#include "speech/TranscriptionError.h"
#include "speech/VerifiedModelStore.h"
#include "speech/WhisperTranscriptEngine.h"

#include "ModelFixtures.h"
#include "support/Await.h"
#include "support/FakeHub.h"
#include "support/TempFiles.h"
#include "support/WhisperModelWriter.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::test {

inline const std::string kWhisperModelRepo = "ggerganov/whisper.cpp";
inline const std::string kWhisperModelFile = "ggml-tiny.en.bin";
// Two threads: the machine the tests run on is shared.
inline constexpr int kWhisperTestThreads = 2;

// The random-weight model every test shares (made once).
inline const std::string& randomWhisperModel() {
    static const std::string bytes = whisperModelBytes();
    return bytes;
}

inline std::filesystem::path speechSample() { return DORVIK_SPEECH_SAMPLE_WAV; }

// A 16 kHz mono 16-bit WAVE file of the given samples.
inline std::string pcmWave(const std::vector<std::int16_t>& samples) {
    std::string out;
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
    };
    const std::uint32_t data = std::uint32_t(samples.size() * 2);
    out += "RIFF";
    put(36 + data, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(16000, 4);
    put(32000, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(data, 4);
    for (std::int16_t s : samples) put(std::uint16_t(s), 2);
    return out;
}

struct WhisperEngineRig {
    using Files = std::vector<std::pair<std::string, std::string>>;
    static constexpr TranscriptionModelTier kTier = TranscriptionModelTier::fast;

    TempDir dir;
    FakeHub hub;
    ModelIntegrityManifests manifests;
    std::optional<VerifiedModelStore> store;
    TokenizerLocalOnlyGuard guard{nullptr};
    std::shared_ptr<CancelToken> token = std::make_shared<CancelToken>();
    std::vector<double> reports;
    // Called with each progress value as it is reported, after it is recorded.
    std::function<void(double)> onProgress;
    std::function<void()> beforeModelRead;

    explicit WhisperEngineRig(const std::string& model = randomWhisperModel(), bool withModelManifest = true) {
        const Files modelFiles{{kWhisperModelFile, model}};
        const ModelIntegrityManifest speech = manifestOf(kWhisperModelRepo, "", modelFiles);
        if (withModelManifest) manifests.add(ModelIntegrityManifests::Kind::speechModel, std::string(modelVariant(kTier)), speech);
        hub.serve(hubPath(speech, kWhisperModelFile), QByteArray::fromStdString(model));
        const Files tokenizerFiles{{"config.json", "{}"}, {"tokenizer.json", "{\"model\":{}}"}, {"tokenizer_config.json", "{}"}};
        const ModelIntegrityManifest tokenizer = manifestOf(std::string(tokenizerRepo(kTier)), "", tokenizerFiles);
        manifests.add(ModelIntegrityManifests::Kind::tokenizer, std::string(tokenizerRepo(kTier)), tokenizer);
        for (const auto& [path, bytes] : tokenizerFiles) hub.serve(hubPath(tokenizer, path), QByteArray::fromStdString(bytes));
        store.emplace(placesIn(dir), hub.endpoint(), manifests);
    }

    std::shared_ptr<WhisperTranscriptEngine> engine() {
        WhisperTranscriptEngine::Services s;
        s.store = &*store;
        s.guard = &guard;
        s.manifests = &manifests;
        s.endpoint = hub.endpoint();
        s.threads = kWhisperTestThreads;
        s.beforeModelRead = [this] {
            if (beforeModelRead) beforeModelRead();
        };
        return std::make_shared<WhisperTranscriptEngine>(std::move(s));
    }

    Transcript transcribe(const std::filesystem::path& audio, const std::string& videoId = "clip-1") {
        auto e = engine();
        auto report = [this](double value) {
            reports.push_back(value);
            if (onProgress) onProgress(value);
        };
        return await(e->transcribe(audio, kTier, videoId, token, report));
    }

    // The error the call ended with; fails the test when it succeeded.
    std::optional<TranscriptionError> failure(const std::filesystem::path& audio) {
        try {
            transcribe(audio);
        } catch (const TranscriptionError& e) {
            return e;
        }
        return std::nullopt;
    }
};

}  // namespace dorvik::test
