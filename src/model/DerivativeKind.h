#pragma once
// What kind of file a derivative is.
// Stored in documents as the fixed strings below.
#include "model/StringEnum.h"

namespace dorvik {

enum class DerivativeKind { reframe };

template <>
struct EnumStrings<DerivativeKind> {
    static constexpr std::string_view name = "DerivativeKind";
    static constexpr std::array table{
        std::pair{DerivativeKind::reframe, std::string_view("reframe")},
    };
};

}  // namespace dorvik
