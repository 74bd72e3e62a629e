#pragma once
// How a clip's media came into the project: used where it was found, or copied into the "media"
// folder beside the project file.
// Stored in documents as the fixed strings below.
#include "model/StringEnum.h"

namespace dorvik {

enum class SourceImportMode { inPlace, copied };

template <>
struct EnumStrings<SourceImportMode> {
    static constexpr std::string_view name = "SourceImportMode";
    static constexpr std::array table{
        std::pair{SourceImportMode::inPlace, std::string_view("in-place")},
        std::pair{SourceImportMode::copied, std::string_view("copied")},
    };
};

}  // namespace dorvik
