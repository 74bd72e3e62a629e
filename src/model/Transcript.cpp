#include "model/Transcript.h"


#include <cmath>

namespace dorvik {

namespace {

double clampSeconds(double s) {
    if (!std::isfinite(s) || s < 0) return 0;
    return s > Transcript::kMaxSeconds ? Transcript::kMaxSeconds : s;
}

}  // namespace

bool Transcript::exceedsRecordLimits() const {
    if (cues.size() > kMaxCues) return true;
    if (speakers) {
        if (speakers->size() > kMaxSpeakers) return true;
        for (const auto& s : *speakers) {
            if (s.displayName.size() > kMaxTextBytes || s.id.size() > kMaxTextBytes) return true;
        }
    }
    std::size_t words = 0;
    for (const auto& cue : cues) {
        if (cue.text.size() > kMaxTextBytes || cue.id.size() > kMaxTextBytes) return true;
        if (cue.wordTimings.size() > kMaxWordsPerCue) return true;
        words += cue.wordTimings.size();
        if (words > kMaxWordsTotal) return true;
        for (const auto& w : cue.wordTimings) {
            if (w.word.size() > kMaxTextBytes) return true;
        }
    }
    return false;
}

void Transcript::clampTimings() {
    for (auto& cue : cues) {
        cue.startSeconds = clampSeconds(cue.startSeconds);
        cue.endSeconds = clampSeconds(cue.endSeconds);
        for (auto& w : cue.wordTimings) {
            w.startSeconds = clampSeconds(w.startSeconds);
            w.endSeconds = clampSeconds(w.endSeconds);
        }
    }
}

}  // namespace dorvik
