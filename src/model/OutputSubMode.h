#pragma once
// Which output screen is shown: the export sheet or the selects hand-off sheet. Never stored.
#include <array>

namespace dorvik {

enum class OutputSubMode { export_, handoff };

constexpr std::array<OutputSubMode, 2> kAllOutputSubModes{OutputSubMode::export_, OutputSubMode::handoff};

}  // namespace dorvik
