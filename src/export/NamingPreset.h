#pragma once
// The naming shortcut the export and hand-off screens offer; listed in this order. Not stored in projects.
#include "model/StringEnum.h"

namespace dorvik {

enum class NamingPreset { keepOriginal, projectNameNumber, custom };

template <>
struct EnumStrings<NamingPreset> {
    static constexpr std::string_view name = "NamingPreset";
    static constexpr std::array table{
        std::pair{NamingPreset::keepOriginal, std::string_view("keepOriginal")},
        std::pair{NamingPreset::projectNameNumber, std::string_view("projectNameNumber")},
        std::pair{NamingPreset::custom, std::string_view("custom")},
    };
};

}  // namespace dorvik
