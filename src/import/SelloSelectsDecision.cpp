/*
 * Maps a clip's optional decision text to an enum value, ignoring letter case; absent or
 * unrecognised text counts as undecided.
 */
#include "import/SelloSelectsDecision.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace dorvik {

SelloSelectsDecision parseSelloSelectsDecision(const std::optional<std::string>& decision) {
    if (!decision) return SelloSelectsDecision::undecided;
    std::string lower;
    // The root locale makes the lower-casing independent of the system's language settings.
    icu::UnicodeString::fromUTF8(*decision).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    if (lower == "select") return SelloSelectsDecision::select;
    if (lower == "maybe") return SelloSelectsDecision::maybe;
    if (lower == "reject") return SelloSelectsDecision::reject;
    return SelloSelectsDecision::undecided;
}

}  // namespace dorvik
