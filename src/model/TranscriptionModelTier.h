#pragma once
// The speech-recognition tiers, from fastest to most accurate, stored by their strings.
#include "model/StringEnum.h"

namespace dorvik {

enum class TranscriptionModelTier { fast, balanced, accurate, highestAccuracy };

template <>
struct EnumStrings<TranscriptionModelTier> {
    static constexpr std::string_view name = "TranscriptionModelTier";
    static constexpr std::array table{
        std::pair{TranscriptionModelTier::fast, std::string_view("fast")},
        std::pair{TranscriptionModelTier::balanced, std::string_view("balanced")},
        std::pair{TranscriptionModelTier::accurate, std::string_view("accurate")},
        std::pair{TranscriptionModelTier::highestAccuracy, std::string_view("highestAccuracy")},
    };
};

}  // namespace dorvik
