#pragma once
// The speech-recognition tiers, from fastest to most accurate.
#include <optional>
#include <string_view>

namespace dorvik {

enum class TranscriptionModelTier { fast, balanced, accurate, highestAccuracy };

// The stored string of a tier: "fast", "balanced", "accurate", "highestAccuracy".
std::string_view toString(TranscriptionModelTier tier);

// The tier with exactly this stored string (case-sensitive), if any.
std::optional<TranscriptionModelTier> transcriptionModelTierFromString(std::string_view text);

}  // namespace dorvik
