#pragma once
// The log-to-Rec.709 transform a grade starts with.
// Stored in documents as the fixed strings below.
#include "model/StringEnum.h"

namespace dorvik {

enum class ColorInputTransform {
    none,
    sonySLog3SGamut3CineToRec709,
    sonySLog2ToRec709,
    panasonicVLogVGamutToRec709,
    canonCLog2ToRec709,
    canonCLog3ToRec709
};

template <>
struct EnumStrings<ColorInputTransform> {
    static constexpr std::string_view name = "ColorInputTransform";
    static constexpr std::array table{
        std::pair{ColorInputTransform::none, std::string_view("none")},
        std::pair{ColorInputTransform::sonySLog3SGamut3CineToRec709, std::string_view("sonySLog3SGamut3CineToRec709")},
        std::pair{ColorInputTransform::sonySLog2ToRec709, std::string_view("sonySLog2ToRec709")},
        std::pair{ColorInputTransform::panasonicVLogVGamutToRec709, std::string_view("panasonicVLogVGamutToRec709")},
        std::pair{ColorInputTransform::canonCLog2ToRec709, std::string_view("canonCLog2ToRec709")},
        std::pair{ColorInputTransform::canonCLog3ToRec709, std::string_view("canonCLog3ToRec709")},
    };
};

}  // namespace dorvik
