#pragma once
// Which outputs an export writes: the primary files, the primary files plus the 1080p H.264
// deliverables, or the deliverables only.
// Stored in documents as the fixed strings below.
#include "model/StringEnum.h"

namespace dorvik {

enum class OutputMode { primaryOnly, primaryAndHd, hdOnly };

template <>
struct EnumStrings<OutputMode> {
    static constexpr std::string_view name = "OutputMode";
    static constexpr std::array table{
        std::pair{OutputMode::primaryOnly, std::string_view("primary-only")},
        std::pair{OutputMode::primaryAndHd, std::string_view("primary-and-hd")},
        std::pair{OutputMode::hdOnly, std::string_view("hd-only")},
    };
};

}  // namespace dorvik
