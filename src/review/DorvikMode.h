#pragma once
// The workspaces of the project window.
#include <optional>
#include <string_view>

namespace dorvik {

enum class DorvikMode { review, transcript, reframe, color };

// The stored string of a workspace: "review", "transcript", "reframe", "color".
std::string_view toString(DorvikMode mode);

// The workspace with exactly this stored string, if any.
std::optional<DorvikMode> dorvikModeFromString(std::string_view text);

}  // namespace dorvik
