/*
 * Builds the failures of speaker labelling: each factory pairs one kind with its finished
 * sentence, and the private constructor makes callers go through them, so a kind and its wording
 * stay matched.
 */
#include "speech/DiarizationError.h"

namespace dorvik {

DiarizationError DiarizationError::modelLoadFailed(const std::string& detail) {
    return {Kind::modelLoadFailed, "Could not load the speaker-labeling model: " + detail};
}

DiarizationError DiarizationError::diarizationFailed(const std::string& detail) {
    return {Kind::diarizationFailed, "Speaker labeling failed: " + detail};
}

DiarizationError DiarizationError::audioMissing(const std::filesystem::path& audio) {
    return {Kind::audioMissing, "Audio file missing at " + audio.string() + "."};
}

DiarizationError DiarizationError::cancelled() { return {Kind::cancelled, "Speaker labeling cancelled."}; }

}  // namespace dorvik
