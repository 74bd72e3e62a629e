/*
 * Looks up colour tokens by position, by name or by first free place, keeping no state of its own.
 */
#include "speech/SpeakerPalette.h"

#include <unordered_set>

namespace dorvik::SpeakerPalette {

std::string_view tokenAt(std::size_t index) { return kTokens[index % kTokens.size()]; }

std::optional<std::size_t> indexOf(std::string_view token) {
    for (std::size_t i = 0; i < kTokens.size(); ++i)
        if (kTokens[i] == token) return i;
    return std::nullopt;
}

std::string_view nextUnusedToken(const std::vector<TranscriptSpeaker>& speakers) {
    // Holds views, not copies; `speakers` stays unchanged for as long as the set lives.
    std::unordered_set<std::string_view> used;
    for (const TranscriptSpeaker& speaker : speakers)
        if (speaker.colorName) used.insert(*speaker.colorName);
    for (std::string_view token : kTokens)
        if (!used.contains(token)) return token;
    // Nine speakers using all eight tokens give 9 % 8 = 1, the second token.
    return tokenAt(speakers.size());
}

}  // namespace dorvik::SpeakerPalette
