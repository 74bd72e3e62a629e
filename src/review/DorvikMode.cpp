/*
 * Turns workspaces into their stored strings and back, with parsing done by comparing against
 * toString, so the spelling lives in one switch.
 */
#include "review/DorvikMode.h"

namespace dorvik {

std::string_view toString(DorvikMode mode) {
    switch (mode) {
        case DorvikMode::review: return "review";
        case DorvikMode::transcript: return "transcript";
        case DorvikMode::reframe: return "reframe";
        case DorvikMode::color: return "color";
    }
    return "review";
}

std::optional<DorvikMode> dorvikModeFromString(std::string_view text) {
    // A mode missing from this list would be written but not read back.
    for (auto mode : {DorvikMode::review, DorvikMode::transcript, DorvikMode::reframe, DorvikMode::color})
        if (toString(mode) == text) return mode;
    return std::nullopt;
}

}  // namespace dorvik
