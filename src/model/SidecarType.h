#pragma once
// The kind of camera sidecar file paired with a clip.
// Stored in documents as the fixed strings below.
#include "model/StringEnum.h"

namespace dorvik {

enum class SidecarType { xml, xmp, json, other };

template <>
struct EnumStrings<SidecarType> {
    static constexpr std::string_view name = "SidecarType";
    static constexpr std::array table{
        std::pair{SidecarType::xml, std::string_view("xml")},
        std::pair{SidecarType::xmp, std::string_view("xmp")},
        std::pair{SidecarType::json, std::string_view("json")},
        std::pair{SidecarType::other, std::string_view("other")},
    };
};

}  // namespace dorvik
