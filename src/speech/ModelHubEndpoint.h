#pragma once
// The public model hub the pinned speech models come from: the store downloads from it, the guards watch it.
#include <string_view>

namespace dorvik {

inline constexpr std::string_view kModelHubEndpoint = "https://huggingface.co";

}  // namespace dorvik
