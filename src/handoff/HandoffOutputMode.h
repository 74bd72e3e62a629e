#pragma once
// Whether a hand-off writes 1080p copies beside the primary media. There is no HD-only hand-off.
#include "model/StringEnum.h"

namespace dorvik {

enum class HandoffOutputMode { primaryOnly, primaryAndHd };

template <>
struct EnumStrings<HandoffOutputMode> {
    static constexpr std::string_view name = "HandoffOutputMode";
    static constexpr std::array table{
        std::pair{HandoffOutputMode::primaryOnly, std::string_view("primary-only")},
        std::pair{HandoffOutputMode::primaryAndHd, std::string_view("primary-and-hd")},
    };
};

}  // namespace dorvik
