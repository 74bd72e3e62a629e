#pragma once
// The speech-recognition engine on whisper.cpp. Each call takes the tier's model and tokenizer folders from
// the verified store (every file checked against its pinned manifest), loads the one ggml file of the model
// folder inside the tokenizer guard, decodes the audio with token timestamps and turns the segments into
// cues and their tokens into words. Nothing is kept between calls: each loads the model anew and frees it.
//
// whisper.cpp reads its vocabulary from the ggml file and never the tokenizer folder, nor the network; the
// folder is still verified and the load still guarded, so the tier's files stay what the manifests pin.
// A hard cancel stops a running decode through the engine's abort callback.
#include "speech/TranscriptEngine.h"

#include <QString>

#include <functional>
#include <string_view>

namespace dorvik {

class ModelIntegrityManifests;
class TokenizerLocalOnlyGuard;
class VerifiedModelStore;

class WhisperTranscriptEngine : public TranscriptEngine {
public:
    struct Services {
        VerifiedModelStore* store = nullptr;
        TokenizerLocalOnlyGuard* guard = nullptr;
        // Where the pinned revision written to the log comes from.
        const ModelIntegrityManifests* manifests = nullptr;
        QString endpoint;
        // Run before each load: moves a model cache left in the older place (never throws).
        std::function<void()> migrateLegacyCache;
        // Decoding threads; 0 takes the engine's default.
        int threads = 0;
        // Called on the pool inside the guarded load, just before the model file is read.
        std::function<void()> beforeModelRead;
    };

    // The decoding as the engine's own parameter record holds it.
    struct DecodingSettings {
        bool greedy = false;
        int bestOf = 0;
        float temperature = 0;
        float temperatureIncrement = 0;
        float entropyThreshold = 0;  // the engine's form of the compression-ratio rule
        float logProbabilityThreshold = 0;
        float noSpeechThreshold = 0;
        bool tokenTimestamps = false;
        bool suppressBlank = true;
        bool translate = true;
        std::string language;
        bool detectLanguage = true;
        bool noTimestamps = true;
        bool printsToConsole = true;
        bool hasAbortCallback = false;
        int threads = 0;
    };

    static constexpr std::string_view kEngineIdentifier = "local-whisper";

    explicit WhisperTranscriptEngine(Services services);

    QCoro::Task<Transcript> transcribe(std::filesystem::path audio, TranscriptionModelTier tier, std::string videoId,
                                       std::shared_ptr<const CancelToken> token, Progress progress) override;

    // What every decode of an engine with `threads` (0: the default) is given.
    static DecodingSettings decodingSettings(int threads);

private:
    Services services_;
};

}  // namespace dorvik
