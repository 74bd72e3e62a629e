#pragma once
// How one row of a job ended. Screens, manifests and counts read this, never the row's sentence: the
// sentence is for the user and may say more ("Cancelled (sidecar skipped)").
#include "model/StringEnum.h"

namespace dorvik {

enum class RowOutcome { succeeded, failed, cancelled };

// The names hashing and logs use.
template <>
struct EnumStrings<RowOutcome> {
    using E = RowOutcome;
    static constexpr std::string_view name = "RowOutcome";
    static constexpr std::array table{
        std::pair{E::succeeded, std::string_view("succeeded")},
        std::pair{E::failed, std::string_view("failed")},
        std::pair{E::cancelled, std::string_view("cancelled")},
    };
};

}  // namespace dorvik
