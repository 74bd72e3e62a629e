#pragma once
// A speech-to-text engine as the transcription jobs use it. One engine serves every job of the process;
// it keeps no state between calls that a job relies on.
#include "model/Transcript.h"
#include "model/TranscriptionModelTier.h"
#include "platform/base/CancelToken.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace dorvik {

class TranscriptEngine {
public:
    // The engine's fraction of its own work, 0…1. Must return at once.
    using Progress = std::function<void(double)>;

    virtual ~TranscriptEngine() = default;

    // Transcribes the 16 kHz mono 16-bit WAV at `audio`. Started and completed on the GUI thread; the engine
    // sends its blocking work to the background pool, and several clips may be in flight at once. Returns the
    // complete transcript of `videoId` without speakers. Stops early only once `token` is hard, then throws
    // TranscriptionError::cancelled; graceful lets it finish. Every failure is a TranscriptionError.
    virtual QCoro::Task<Transcript> transcribe(std::filesystem::path audio, TranscriptionModelTier tier,
                                               std::string videoId, std::shared_ptr<const CancelToken> token,
                                               Progress progress) = 0;
};

}  // namespace dorvik
