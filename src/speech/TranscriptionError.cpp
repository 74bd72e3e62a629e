/*
 * Pairs each kind of failure with its finished sentence; the constructor is private, so other code
 * gets a matching kind and text from these factories.
 */
#include "speech/TranscriptionError.h"

namespace dorvik {

TranscriptionError TranscriptionError::modelLoadFailed(const std::string& detail) {
    return {Kind::modelLoadFailed, "Could not load the transcription model: " + detail};
}

TranscriptionError TranscriptionError::transcriptionFailed(const std::string& detail) {
    return {Kind::transcriptionFailed, "Transcription failed: " + detail};
}

TranscriptionError TranscriptionError::audioMissing(const std::filesystem::path& audio) {
    // The path is given in full and so appears in the error of a job that fails this way.
    return {Kind::audioMissing, "Audio file missing at " + audio.string() + "."};
}

TranscriptionError TranscriptionError::cancelled() { return {Kind::cancelled, "Transcription cancelled."}; }

TranscriptionError TranscriptionError::wordTimingsUnavailable() {
    return {Kind::wordTimingsUnavailable, "The model returned no word-level timings. Switch tiers and try again."};
}

}  // namespace dorvik
