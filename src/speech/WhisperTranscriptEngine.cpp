/*
 * Runs one transcription from audio file to transcript. transcribe() has the store verify both
 * folders, finds the ggml file, loads it through the guard and decodes on the background pool,
 * then assembles the result from the cues decode() returns. The model context is shared between
 * the coroutine and the pool work and is freed with its last holder. A hard cancel is noticed
 * between stages through the token and during the decode through its stop flag. Failures are
 * rethrown as the TranscriptionError of their stage.
 */
#include "speech/WhisperTranscriptEngine.h"

#include "platform/Background.h"
#include "platform/Log.h"
#include "platform/base/Text.h"
#include "platform/base/Uuid.h"
#include "speech/ModelIntegrityManifests.h"
#include "speech/ModelTierFiles.h"
#include "speech/PcmWaveSamples.h"
#include "speech/TokenizerLocalOnlyGuard.h"
#include "speech/TranscriptionError.h"
#include "speech/VerifiedModelStore.h"
#include "speech/WhisperTokenWords.h"

#include <whisper.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace dorvik {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLog = "Transcription";

using Model = std::shared_ptr<whisper_context>;

// The engine's messages (its load report, its failures) go to the log instead of the console.
void forwardEngineLog(ggml_log_level level, const char* text, void*) {
    QString line = QString::fromUtf8(text).trimmed();
    // Pieces that hold only white space or a line break would give empty log entries.
    if (line.isEmpty()) return;
    if (level == GGML_LOG_LEVEL_ERROR || level == GGML_LOG_LEVEL_WARN)
        DORVIK_LOG_WARNING(kLog).noquote() << line;
    else if (level == GGML_LOG_LEVEL_DEBUG)
        DORVIK_LOG_DEBUG(kLog).noquote() << line;
    else
        DORVIK_LOG_INFO(kLog).noquote() << line;
}

void routeEngineLogOnce() {
    // The engine has one log callback for the whole process, and models may be read on several
    // pool threads at once.
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(&forwardEngineLog, nullptr); });
}

// The one ggml file of a verified model folder (its manifest allows no other file).
fs::path modelFileIn(const fs::path& folder) {
    std::optional<fs::path> found;
    std::error_code ec;
    // A folder that cannot be opened gives an empty iteration, and so ends in the "no ggml file"
    // error.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".bin" || !entry.is_regular_file(ec)) continue;
        // Directory order is unspecified, so taking the first of two files could load a different
        // model from run to run.
        if (found) throw std::runtime_error("the model folder holds more than one ggml file");
        found = entry.path();
    }
    if (!found) throw std::runtime_error("the model folder holds no ggml file");
    return *found;
}

Model readModel(const fs::path& file) {
    // Must come before the load, or the engine's load report would miss the log.
    routeEngineLogOnce();
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    whisper_context* context = nullptr;
    try {
        context = whisper_init_from_file_with_params(file.c_str(), params);
    } catch (const std::exception& e) {
        throw std::runtime_error("the speech-recognition engine could not read the model file " +
                                 file.filename().string() + " (" + e.what() + ")");
    }
    // The engine reports a failed load by returning null, so this is checked as well as
    // exceptions.
    if (!context)
        throw std::runtime_error("the speech-recognition engine could not read the model file " + file.filename().string());
    // whisper_free is the deleter: the last copy of the pointer to go frees the context.
    return Model(context, &whisper_free);
}

QCoro::Task<Model> readModelOffThread(fs::path file, std::function<void()> beforeRead) {
    // Path and hook are copied into the work, which runs on another thread. The hook may be empty.
    auto read = [file, beforeRead] {
        if (beforeRead) beforeRead();
        return readModel(file);
    };
    co_return co_await background::run(std::move(read));
}

// The engine asks after each encoder pass and each decoder step: a hard cancel stops the decode there.
bool abortWhenHard(void* stop) { return stop && static_cast<const StopFlag*>(stop)->stopRequested(); }

// The one source of decoding parameters, for decode() and decodingSettings() alike, so what is
// reported is what is used.
whisper_full_params decodingParams(int threads, const StopFlag* stop) {
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    // Zero or a negative count leaves the engine's own default in place.
    if (threads > 0) p.n_threads = threads;
    p.greedy.best_of = 5;
    p.temperature = 0.0f;
    // Decoding starts at temperature 0. A window that fails the quality thresholds below is tried
    // again 0.2 higher: 0, 0.2, 0.4 and so on up to 1.0, six attempts at most. best_of applies to
    // the attempts above 0.
    p.temperature_inc = 0.2f;
    p.entropy_thold = 2.4f;
    p.logprob_thold = -1.0f;
    p.no_speech_thold = 0.6f;
    // Without this the engine does not work out the times of single tokens, from which the words
    // get theirs.
    p.token_timestamps = true;
    p.no_timestamps = false;
    p.suppress_blank = false;
    p.translate = false;
    // No detection: the first window's prompt carries English, as for the English-only models.
    p.language = "en";
    p.detect_language = false;
    p.print_progress = false;
    p.print_realtime = false;
    p.print_timestamps = false;
    p.print_special = false;
    p.abort_callback = &abortWhenHard;
    // The record wants a plain void pointer; abortWhenHard() turns it back to const and only reads
    // it.
    p.abort_callback_user_data = const_cast<StopFlag*>(stop);
    return p;
}

// The engine's times are in hundredths of a second and may reach past the audio: a segment that ends
// without a closing timestamp ends with its 30-second window. Every time is kept inside the audio.
class Clock {
public:
    explicit Clock(std::size_t samples) : duration_(double(samples) / PcmWaveSamples::kSampleRate) {}
    // With 12.5 seconds of audio, 1234 becomes 12.34, 3000 is cut from 30.0 to 12.5 and a negative
    // time becomes 0.
    double seconds(std::int64_t centiseconds) const { return std::clamp(double(centiseconds) / 100.0, 0.0, duration_); }

private:
    double duration_;
};

struct Decoded {
    std::vector<TranscriptCue> cues;
    std::string language;
    bool stopped = false;  // the abort callback ended it
};

// Blocks until the engine is done, so it belongs on the pool. The flag must outlive the call.
Decoded decode(whisper_context* context, const fs::path& audio, int threads, const StopFlag& stop) {
    const std::vector<float> samples = PcmWaveSamples::read(audio);
    const whisper_full_params params = decodingParams(threads, &stop);
    const int status = whisper_full(context, params, samples.data(), int(samples.size()));
    Decoded decoded;
    if (status != 0) {
        // An aborted decode and a real failure both give a nonzero status; the flag tells them
        // apart. A failure after a hard cancel therefore counts as the cancel.
        if (stop.stopRequested()) {
            decoded.stopped = true;
            return decoded;
        }
        throw std::runtime_error("the speech-recognition engine stopped with code " + std::to_string(status));
    }
    decoded.language = whisper_lang_str(whisper_full_lang_id(context));
    const Clock clock(samples.size());
    const whisper_token endOfText = whisper_token_eot(context);
    const int segments = whisper_full_n_segments(context);
    UuidSource ids;
    int tokenCount = 0;
    for (int s = 0; s < segments; ++s) {
        std::vector<whisper_words::TokenPiece> tokens;
        const int count = whisper_full_n_tokens(context, s);
        tokenCount += count;
        for (int t = 0; t < count; ++t) {
            const whisper_token_data data = whisper_full_get_token_data(context, s, t);
            // Ids below end-of-text are text; that id and those above it are control or timestamp
            // tokens. The piece is passed on as raw bytes, since one character may be split over
            // two tokens and fromTokens() joins them before it repairs the UTF-8.
            tokens.push_back({whisper_full_get_token_text(context, s, t), data.id >= endOfText, clock.seconds(data.t0),
                              clock.seconds(data.t1)});
        }
        decoded.cues.push_back({ids.next(), text::validUtf8(whisper_full_get_segment_text(context, s)),
                                clock.seconds(whisper_full_get_segment_t0(context, s)),
                                clock.seconds(whisper_full_get_segment_t1(context, s)), whisper_words::fromTokens(tokens),
                                std::nullopt});
    }
    // What the decode cost: its fallbacks and the engine's encoder and decoder runs tell a slow job's cause.
    DORVIK_LOG_INFO(kLog).noquote() << QStringLiteral("Decoded %1 segments of %2 tokens").arg(segments).arg(tokenCount);
    whisper_print_timings(context);
    return decoded;
}

void throwIfHard(const CancelToken& token) {
    // Any other stage lets the job go on.
    if (token.stage() == CancelStage::hard) throw TranscriptionError::cancelled();
}

}  // namespace

// The store and the guard must be set, as transcribe() uses them unconditionally. The manifests,
// the cache migration and the read hook may be missing.
WhisperTranscriptEngine::WhisperTranscriptEngine(Services services) : services_(std::move(services)) {}

WhisperTranscriptEngine::DecodingSettings WhisperTranscriptEngine::decodingSettings(int threads) {
    // Reads back the record a decode would get instead of repeating its values; no model is
    // needed.
    const whisper_full_params p = decodingParams(threads, nullptr);
    DecodingSettings s;
    s.greedy = p.strategy == WHISPER_SAMPLING_GREEDY;
    s.bestOf = p.greedy.best_of;
    s.temperature = p.temperature;
    s.temperatureIncrement = p.temperature_inc;
    s.entropyThreshold = p.entropy_thold;
    s.logProbabilityThreshold = p.logprob_thold;
    s.noSpeechThreshold = p.no_speech_thold;
    s.tokenTimestamps = p.token_timestamps;
    s.suppressBlank = p.suppress_blank;
    s.translate = p.translate;
    s.language = p.language ? p.language : "";
    s.detectLanguage = p.detect_language;
    s.noTimestamps = p.no_timestamps;
    s.printsToConsole = p.print_progress || p.print_realtime || p.print_timestamps || p.print_special;
    s.hasAbortCallback = p.abort_callback == &abortWhenHard;
    s.threads = p.n_threads;
    return s;
}

QCoro::Task<Transcript> WhisperTranscriptEngine::transcribe(fs::path audio, TranscriptionModelTier tier,
                                                             std::string videoId, std::shared_ptr<const CancelToken> token,
                                                             Progress progress) {
    std::error_code ec;
    if (!fs::exists(audio, ec)) throw TranscriptionError::audioMissing(audio);
    const std::string variant(modelVariant(tier));
    const std::string repo(tokenizerRepo(tier));
    progress(0.02);

    // Used for the log line only: the store looks up its own manifest, and a missing one is logged
    // as "unpinned".
    const ModelIntegrityManifest* pinned = services_.manifests ? services_.manifests->manifestForVariant(variant) : nullptr;
    DORVIK_LOG_INFO(kLog).noquote()
        << QStringLiteral("Loading %1 at revision %2 from digest-verified model and tokenizer folders; "
                          "dependency downloads are disabled.")
               .arg(QString::fromStdString(variant), QString::fromStdString(pinned ? pinned->revision : "unpinned"));
    // Comes before the store is asked, because the store looks for reusable files in the model
    // cache.
    if (services_.migrateLegacyCache) services_.migrateLegacyCache();
    // The model hub's environment variables were removed once, first thing in main().

    fs::path modelFolder;
    try {
        QCoro::Task<fs::path> verifying = services_.store->verifiedModelFolder(tier);
        modelFolder = co_await std::move(verifying);
    } catch (const std::exception& e) {
        throw TranscriptionError::modelLoadFailed(e.what());
    }
    // whisper.cpp takes its vocabulary from the ggml file; the tokenizer folder is verified all the same.
    try {
        QCoro::Task<fs::path> verifying = services_.store->verifiedTokenizerFolder(tier);
        co_await std::move(verifying);
    } catch (const std::exception& e) {
        throw TranscriptionError::modelLoadFailed(e.what());
    }

    Model model;
    try {
        const fs::path file = modelFileIn(modelFolder);
        // A function rather than a task: a QCoro task starts running as soon as it is created,
        // which would begin the read before the guard is in place.
        std::function<QCoro::Task<Model>()> load = [file, beforeRead = services_.beforeModelRead] {
            return readModelOffThread(file, beforeRead);
        };
        QCoro::Task<Model> loading = services_.guard->guardedLoad<Model>(repo, services_.endpoint, std::move(load));
        model = co_await std::move(loading);
    } catch (const std::exception& e) {
        throw TranscriptionError::modelLoadFailed(e.what());
    }
    // A load is not interrupted, so a hard cancel made during it takes effect here.
    throwIfHard(*token);
    progress(0.1);

    Decoded decoded;
    try {
        // The work holds its own reference to the model, which keeps the context alive on the
        // pool.
        auto work = [model, audio, threads = services_.threads, stop = token->hardStopFlag()] {
            return decode(model.get(), audio, threads, *stop);
        };
        decoded = co_await background::run(std::move(work));
    } catch (const std::exception& e) {
        throw TranscriptionError::transcriptionFailed(e.what());
    }
    // Gives up this coroutine's hold on the model, which is not needed to assemble the transcript.
    model.reset();
    // A decode the abort callback ended is a cancel: the token is hard.
    if (decoded.stopped) throw TranscriptionError::cancelled();
    // Catches a hard cancel that came too late to abort the decode.
    throwIfHard(*token);
    progress(0.95);

    bool anyWord = false;
    // One cue with words is enough. A decode without cues, or with special tokens only, ends in
    // the error below.
    for (const TranscriptCue& cue : decoded.cues) anyWord = anyWord || !cue.wordTimings.empty();
    if (!anyWord) throw TranscriptionError::wordTimingsUnavailable();

    Transcript transcript;
    transcript.videoId = std::move(videoId);
    transcript.cues = std::move(decoded.cues);
    transcript.language = decoded.language;
    transcript.engine = std::string(kEngineIdentifier);
    transcript.modelVersion = variant;
    transcript.createdAt = std::chrono::system_clock::now();
    progress(1.0);
    co_return transcript;
}

}  // namespace dorvik
