/*
 * Turns tiers into stored strings and back, the way back by comparing against toString().
 */
#include "speech/TranscriptionModelTier.h"

namespace dorvik {

std::string_view toString(TranscriptionModelTier tier) {
    switch (tier) {
        case TranscriptionModelTier::fast: return "fast";
        case TranscriptionModelTier::balanced: return "balanced";
        case TranscriptionModelTier::accurate: return "accurate";
        case TranscriptionModelTier::highestAccuracy: return "highestAccuracy";
    }
    // Reached only by a value outside the enumerators.
    return "fast";
}

std::optional<TranscriptionModelTier> transcriptionModelTierFromString(std::string_view text) {
    // A new tier must join this list too, or its string reads back as nothing.
    for (auto tier : {TranscriptionModelTier::fast, TranscriptionModelTier::balanced, TranscriptionModelTier::accurate,
                      TranscriptionModelTier::highestAccuracy})
        if (toString(tier) == text) return tier;
    return std::nullopt;
}

}  // namespace dorvik
