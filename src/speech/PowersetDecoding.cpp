/*
 * Picks the best class of each frame and unpacks its bit set into one 0 or 1 per local speaker.
 */
#include "speech/PowersetDecoding.h"

#include <stdexcept>

namespace dorvik::powerset {

unsigned speakersOfClass(std::size_t c) {
    static constexpr unsigned kSets[kClasses] = {0b000, 0b001, 0b010, 0b100, 0b011, 0b101, 0b110};
    return c < kClasses ? kSets[c] : 0;
}

std::vector<unsigned char> decode(std::span<const float> scores, std::size_t frames) {
    if (scores.size() != frames * kClasses) throw std::invalid_argument("powerset scores do not match the frame count");
    std::vector<unsigned char> active(frames * kLocalSpeakers, 0);
    for (std::size_t f = 0; f < frames; ++f) {
        const float* row = scores.data() + f * kClasses;
        std::size_t best = 0;
        bool found = false;
        for (std::size_t c = 0; c < kClasses; ++c) {
            if (row[c] != row[c]) continue;  // NaN
            // The strict comparison keeps the lower class on a tie, and found lets the first
            // number win when the classes before it are NaN.
            if (!found || row[c] > row[best]) best = c;
            found = true;
        }
        const unsigned set = found ? speakersOfClass(best) : 0;
        // Class 4 is 0b011, so its frame's row becomes 1, 1, 0.
        for (std::size_t k = 0; k < kLocalSpeakers; ++k) active[f * kLocalSpeakers + k] = (set >> k) & 1U;
    }
    return active;
}

}  // namespace dorvik::powerset
