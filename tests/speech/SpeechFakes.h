#pragma once
// Fakes of the speech road: engines and an audio extraction that can be held at a point of their work
// (a latch the test opens), report progress, fail or stop at hard as real ones do; and a small real WAV.
#include "platform/Background.h"
#include "speech/AudioExtraction.h"
#include "speech/DiarizationEngine.h"
#include "speech/DiarizationError.h"
#include "speech/TranscriptEngine.h"
#include "speech/TranscriptionError.h"
#include "platform/base/TaskCancelled.h"

#include "support/TempFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::test {

// Holds a worker at wait() until the test opens it; the worker also leaves once `token` is hard, when given.
class Latch {
public:
    // True when it was opened, false when it left for the token.
    bool wait(const CancelToken* token = nullptr) {
        std::unique_lock lock(mutex_);
        reached_ = true;
        while (!open_) {
            if (token && token->stage() == CancelStage::hard) return false;
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        }
        return true;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    bool reached() const {
        std::lock_guard lock(mutex_);
        return reached_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool reached_ = false;
};

// Counts how many calls run at once.
struct Concurrency {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    std::atomic<int> calls{0};
    void enter() {
        ++calls;
        const int n = ++now;
        int seen = most.load();
        while (n > seen && !most.compare_exchange_weak(seen, n)) {
        }
    }
    void leave() { --now; }
};

// 16 kHz mono 16-bit PCM of `samples` zero samples.
inline std::string wavBytes(std::uint32_t samples = 1600) {
    auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
    };
    std::string w = "RIFF";
    le(w, 36 + samples * 2, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);          // PCM
    le(w, 1, 2);          // mono
    le(w, 16000, 4);      // rate
    le(w, 32000, 4);      // bytes per second
    le(w, 2, 2);          // block align
    le(w, 16, 2);         // bits
    w += "data";
    le(w, samples * 2, 4);
    w.append(samples * 2, '\0');
    return w;
}

class FakeExtraction {
public:
    explicit FakeExtraction(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::shared_ptr<Latch> hold;                            // held here while set
    std::function<void(const CancelToken&)> whileCopying;    // runs at the hold point
    std::optional<std::string> fail;                        // thrown as the extraction's error
    bool throwCancelledAtHard = true;                       // a copy stopped at hard throws TaskCancelled
    std::atomic<int> calls{0};

    std::filesystem::path temporaryPath(const std::string& jobId) const {
        return folder_ / ("dorvik-transcribe-" + jobId + ".wav");
    }
    std::vector<std::string> removed() const {
        std::lock_guard lock(mutex_);
        return removed_;
    }
    std::vector<std::string> jobIds() const {
        std::lock_guard lock(mutex_);
        return jobIds_;
    }

    AudioExtraction functions() {
        AudioExtraction e;
        e.extractAudio = [this](const std::filesystem::path& source, const std::string& jobId, const CancelToken& token) {
            return extract(source, jobId, token);
        };
        e.removeTemporaryAudio = [this](const std::string& jobId) {
            std::error_code ignored;
            std::filesystem::remove(temporaryPath(jobId), ignored);
            std::lock_guard lock(mutex_);
            removed_.push_back(jobId);
        };
        return e;
    }

private:
    std::filesystem::path extract(const std::filesystem::path&, const std::string& jobId, const CancelToken& token) {
        ++calls;
        {
            std::lock_guard lock(mutex_);
            jobIds_.push_back(jobId);
        }
        // The file exists from the start of the copy, as a writer's does.
        writeFile(temporaryPath(jobId), wavBytes(16));
        if (hold) hold->wait(&token);
        if (whileCopying) whileCopying(token);
        if (fail) throw std::runtime_error(*fail);
        if (throwCancelledAtHard && token.stage() == CancelStage::hard) throw TaskCancelled();
        writeFile(temporaryPath(jobId), wavBytes());
        return temporaryPath(jobId);
    }

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::vector<std::string> removed_;
    std::vector<std::string> jobIds_;
};

// A transcript of two cues with words, for the clip asked.
inline Transcript sampleTranscript(const std::string& videoId) {
    Transcript t;
    t.videoId = videoId;
    t.engine = "fake";
    t.language = "en";
    t.createdAt = Date(std::chrono::seconds(1'700'000'000));
    t.cues.push_back({"c1", "Hello there", 0.0, 1.0, {{"Hello", 0.0, 0.5, {}}, {"there", 0.5, 1.0, {}}}, {}});
    t.cues.push_back({"c2", "General", 1.0, 2.0, {{"General", 1.0, 2.0, {}}}, {}});
    return t;
}

class FakeEngine : public TranscriptEngine {
public:
    std::shared_ptr<Latch> hold;
    std::vector<double> reports;               // reported before the hold
    std::optional<std::string> fail;           // thrown as transcriptionFailed
    std::optional<std::string> renameTo;       // the transcript comes back under another videoId
    Concurrency concurrency;
    std::vector<std::filesystem::path> audios;  // written on the worker: read once the job ended
    std::vector<TranscriptionModelTier> tiers;  // each call's, on the calling thread
    std::mutex mutex;

    // The blocking body runs on the pool, as a real engine's decoding does.
    QCoro::Task<Transcript> transcribe(std::filesystem::path audio, TranscriptionModelTier tier, std::string videoId,
                                       std::shared_ptr<const CancelToken> token, Progress progress) override {
        tiers.push_back(tier);
        auto work = [this, audio, videoId, token, progress] { return run(audio, videoId, *token, progress); };
        co_return co_await background::run(std::move(work));
    }

private:
    Transcript run(const std::filesystem::path& audio, const std::string& videoId, const CancelToken& token,
                   const Progress& progress) {
        concurrency.enter();
        {
            std::lock_guard lock(mutex);
            audios.push_back(audio);
        }
        for (double r : reports) progress(r);
        const bool opened = !hold || hold->wait(&token);
        concurrency.leave();
        if (!opened) throw TranscriptionError::cancelled();
        if (fail) throw TranscriptionError::transcriptionFailed(*fail);
        Transcript t = sampleTranscript(renameTo.value_or(videoId));
        return t;
    }
};

class FakeDiarizer : public DiarizationEngine {
public:
    std::shared_ptr<Latch> hold;
    std::vector<double> reports;
    std::optional<std::string> fail;
    std::vector<DiarizationSegment> segments{{"speaker_0", 0.0, 1.0}, {"speaker_1", 1.0, 2.0}};
    Concurrency concurrency;

    std::vector<DiarizationSegment> diarize(const std::filesystem::path&, const CancelToken& token,
                                            const Progress& progress) override {
        concurrency.enter();
        for (double r : reports) progress(r);
        const bool opened = !hold || hold->wait(&token);
        concurrency.leave();
        if (!opened) throw DiarizationError::cancelled();
        if (fail) throw DiarizationError::diarizationFailed(*fail);
        return segments;
    }
};

}  // namespace dorvik::test
