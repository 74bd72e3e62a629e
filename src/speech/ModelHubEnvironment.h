#pragma once
// The model-hub client's environment variables: another endpoint, another cache home or an access token taken
// from the environment. main() removes them first thing, before any thread starts, so no later getenv on
// another thread races the removal.
#include <array>
#include <functional>

namespace dorvik::ModelHubEnvironment {

// In the order they are removed.
inline constexpr std::array<const char*, 5> kVariables = {"HF_ENDPOINT", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
                                                          "HF_TOKEN_PATH", "HF_HOME"};

// Calls `unset` for each variable in order, ignoring what it reports.
void removeEach(const std::function<void(const char*)>& unset);

// Removes the variables from the process environment; does its work once per process.
void clear();

}  // namespace dorvik::ModelHubEnvironment
