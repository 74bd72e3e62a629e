#pragma once
// A speech-to-text engine as the transcription jobs use it. One engine serves every job of the process;
// it keeps no state between calls that a job relies on.
#include "model/Transcript.h"
#include "model/TranscriptionModelTier.h"
#include "platform/base/CancelToken.h"

#include <filesystem>
#include <functional>
#include <string>

namespace dorvik {

class TranscriptEngine {
public:
    // The engine's fraction of its own work, 0…1. Called from the engine's thread; must return at once.
    using Progress = std::function<void(double)>;

    virtual ~TranscriptEngine() = default;

    // Transcribes the 16 kHz mono 16-bit WAV at `audio`. Blocking: called on a worker thread, never on the
    // GUI thread, and possibly for several clips at once. Returns the complete transcript of `videoId`
    // without speakers. Stops early only once `token` is hard, then throws TranscriptionError::cancelled;
    // graceful lets it finish. Every failure is a TranscriptionError.
    virtual Transcript transcribe(const std::filesystem::path& audio, TranscriptionModelTier tier,
                                  const std::string& videoId, const CancelToken& token, const Progress& progress) = 0;
};

}  // namespace dorvik
