#pragma once
// The workspaces of the project window, stored by their strings.
#include "model/StringEnum.h"

namespace dorvik {

enum class DorvikMode { review, transcript, reframe, color };

template <>
struct EnumStrings<DorvikMode> {
    static constexpr std::string_view name = "DorvikMode";
    static constexpr std::array table{
        std::pair{DorvikMode::review, std::string_view("review")},
        std::pair{DorvikMode::transcript, std::string_view("transcript")},
        std::pair{DorvikMode::reframe, std::string_view("reframe")},
        std::pair{DorvikMode::color, std::string_view("color")},
    };
};

}  // namespace dorvik
