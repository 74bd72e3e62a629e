#pragma once
// The camera log format the log-format detector found in a clip; `unknown` means detection ran and
// recognised nothing (a clip never examined has no value at all).
// Stored in documents as the fixed strings below.
#include "model/StringEnum.h"

namespace dorvik {

enum class DetectedLogFormat { sonySLog3, sonySLog2, panasonicVLog, canonCLog2, canonCLog3, rec709Standard, unknown };

template <>
struct EnumStrings<DetectedLogFormat> {
    static constexpr std::string_view name = "DetectedLogFormat";
    static constexpr std::array table{
        std::pair{DetectedLogFormat::sonySLog3, std::string_view("sonySLog3")},
        std::pair{DetectedLogFormat::sonySLog2, std::string_view("sonySLog2")},
        std::pair{DetectedLogFormat::panasonicVLog, std::string_view("panasonicVLog")},
        std::pair{DetectedLogFormat::canonCLog2, std::string_view("canonCLog2")},
        std::pair{DetectedLogFormat::canonCLog3, std::string_view("canonCLog3")},
        std::pair{DetectedLogFormat::rec709Standard, std::string_view("rec709Standard")},
        std::pair{DetectedLogFormat::unknown, std::string_view("unknown")},
    };
};

}  // namespace dorvik
