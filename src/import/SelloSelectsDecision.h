#pragma once
// The verdict the triage application gave a clip.
#include <optional>
#include <string>

namespace dorvik {

enum class SelloSelectsDecision { select, maybe, reject, undecided };

// "select", "maybe" or "reject" in any letter case (full Unicode lower-casing, no trimming);
// anything else, or no decision, is undecided.
SelloSelectsDecision parseSelloSelectsDecision(const std::optional<std::string>& decision);

}  // namespace dorvik
