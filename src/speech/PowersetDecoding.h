#pragma once
// A pyannote-style segmentation net scores each frame over a powerset of its local speakers: one class per
// set of at most two of three speakers. Decoding takes each frame's best class and turns it back into which
// local speakers are active.
#include <cstddef>
#include <span>
#include <vector>

namespace dorvik::powerset {

inline constexpr std::size_t kLocalSpeakers = 3;
inline constexpr std::size_t kClasses = 7;  // {}, {0}, {1}, {2}, {0,1}, {0,2}, {1,2}

// The local speakers of class `c` as a bit set (bit k = speaker k); 0 for a class outside the powerset.
unsigned speakersOfClass(std::size_t c);

// `scores` holds `frames` rows of kClasses scores (log-probabilities or logits: only their order counts).
// Returns frames × kLocalSpeakers activities, 0 or 1, row by row. A tie goes to the lower class; a frame whose
// scores are all NaN is silent.
std::vector<unsigned char> decode(std::span<const float> scores, std::size_t frames);

}  // namespace dorvik::powerset
