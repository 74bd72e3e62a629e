#pragma once
// The output shapes of a reframe, each with its fixed output size. Stored (JSON, derivative parameters) as the
// case name; `landscape16x9` is kept for what was stored with it, the picker offers `crop16x9` in its place.
#include "model/StringEnum.h"

#include <array>
#include <string_view>

namespace dorvik {

enum class ReframeAspectPreset { vertical9x16, square1x1, portrait4x5, landscape16x9, crop16x9 };

template <>
struct EnumStrings<ReframeAspectPreset> {
    using E = ReframeAspectPreset;
    static constexpr std::string_view name = "ReframeAspectPreset";
    static constexpr std::array table{
        std::pair{E::vertical9x16, std::string_view("vertical9x16")},
        std::pair{E::square1x1, std::string_view("square1x1")},
        std::pair{E::portrait4x5, std::string_view("portrait4x5")},
        std::pair{E::landscape16x9, std::string_view("landscape16x9")},
        std::pair{E::crop16x9, std::string_view("crop16x9")},
    };
};

namespace reframe_aspect {

// The ratio text users read ("9:16"); both 16:9 cases share it.
constexpr std::string_view label(ReframeAspectPreset aspect) {
    switch (aspect) {
        case ReframeAspectPreset::vertical9x16: return "9:16";
        case ReframeAspectPreset::square1x1: return "1:1";
        case ReframeAspectPreset::portrait4x5: return "4:5";
        case ReframeAspectPreset::landscape16x9:
        case ReframeAspectPreset::crop16x9: return "16:9";
    }
    return "";
}

constexpr int outputWidth(ReframeAspectPreset aspect) {
    return aspect == ReframeAspectPreset::landscape16x9 || aspect == ReframeAspectPreset::crop16x9 ? 1920 : 1080;
}

constexpr int outputHeight(ReframeAspectPreset aspect) {
    switch (aspect) {
        case ReframeAspectPreset::vertical9x16: return 1920;
        case ReframeAspectPreset::portrait4x5: return 1350;
        default: return 1080;
    }
}

constexpr double aspectRatio(ReframeAspectPreset aspect) {
    return static_cast<double>(outputWidth(aspect)) / outputHeight(aspect);
}

// What the aspect picker offers, in its order.
inline constexpr std::array pickerCases{ReframeAspectPreset::vertical9x16, ReframeAspectPreset::square1x1,
                                        ReframeAspectPreset::portrait4x5, ReframeAspectPreset::crop16x9};

}  // namespace reframe_aspect

}  // namespace dorvik
