#pragma once
// Whether a planned export row, or a progress report about it, is a whole clip or one of its subclips.
#include "model/StringEnum.h"

namespace dorvik {

enum class ExportRowKind { wholeClip, subclip };

template <>
struct EnumStrings<ExportRowKind> {
    static constexpr std::string_view name = "ExportRowKind";
    static constexpr std::array table{
        std::pair{ExportRowKind::wholeClip, std::string_view("whole-clip")},
        std::pair{ExportRowKind::subclip, std::string_view("subclip")},
    };
};

}  // namespace dorvik
