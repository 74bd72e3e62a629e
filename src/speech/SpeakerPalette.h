#pragma once
// The eight colour tokens speakers carry, in the order speakers receive them. The colours each token
// stands for belong to the application palette (app/Styling.h); here are the tokens and their order.
#include "model/TranscriptSpeaker.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace dorvik::SpeakerPalette {

inline constexpr std::array<std::string_view, 8> kTokens{
    "speaker.cyan", "speaker.rose", "speaker.green",   "speaker.violet",
    "speaker.coral", "speaker.teal", "speaker.magenta", "speaker.indigo"};

// The token of the i-th speaker (from 0): the ninth shares the first one's.
std::string_view tokenAt(std::size_t index);

// The place of a token in the list, compared as a whole string with its letter case; nothing for any other.
std::optional<std::size_t> indexOf(std::string_view token);

// The first token, in palette order, that no given speaker uses; with all eight in use, the token at the
// number of speakers modulo eight.
std::string_view nextUnusedToken(const std::vector<TranscriptSpeaker>& speakers);

}  // namespace dorvik::SpeakerPalette
