/*
 * Computes mark positions, subclip ranges and the drawer's and editing bar's texts from plain
 * values. Nothing here keeps state, so equal inputs give equal results. Unset marks arrive as
 * empty optionals, and each function decides what stands in for them.
 */
#include "workspace/SubclipEditorRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace dorvik::subclip_editor_rules {

double frameDuration(double fps) { return fps > 0 ? 1.0 / fps : 1.0 / 30.0; }

double nudged(std::optional<double> mark, double currentTime, double frame, double playerDuration) {
    const double base = mark.value_or(currentTime);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow;
    // with a duration of 0 the result is 0.
    return std::clamp(base + frame, 0.0, std::max(playerDuration, 0.0));
}

std::optional<std::pair<double, double>> newSubclipRange(std::optional<double> in, std::optional<double> out,
                                                         double clipDuration, double playerDuration) {
    const double end = clipDuration > 0 ? clipDuration : playerDuration;
    std::pair<double, double> range;
    // With marks 8 and 5 the range is 5 to 8; with only an in mark of 8 in a 10 s clip it is 8 to
    // 10.
    if (in && out) {
        range = {std::min(*in, *out), std::max(*in, *out)};
    } else if (in) {
        range = {*in, end};
    } else if (out) {
        range = {0, *out};
    } else {
        return std::nullopt;
    }
    // Written so that a NaN end refuses the range too.
    if (!(range.second - range.first >= kMinimumNewSubclip)) return std::nullopt;
    return range;
}

bool canApply(std::optional<double> in, std::optional<double> out) {
    return in && out && *out > *in + kMinimumMarkGap;
}

namespace {

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

EditingBar editingBar(const Subclip& subclip, std::optional<double> draftIn, std::optional<double> draftOut) {
    EditingBar bar;
    bar.in = draftIn.value_or(subclip.inSeconds);
    bar.out = draftOut.value_or(subclip.outSeconds);
    // For a stored in point of 5, a mark at 5.0005 counts as unchanged and one at 5.002 as
    // changed.
    bar.changed = std::abs(bar.in - subclip.inSeconds) > kChangeTolerance ||
                  std::abs(bar.out - subclip.outSeconds) > kChangeTolerance;
    // A label of only spaces or tabs counts as missing, so the creation index names the subclip.
    bar.label = subclip.label && !blank(*subclip.label) ? *subclip.label
                                                        : "Subclip " + std::to_string(subclip.creationIndex);
    char text[96];
    std::snprintf(text, sizeof text, "in %.2fs \u00b7 out %.2fs", bar.in, bar.out);
    bar.range = text;
    return bar;
}

std::string drawerTitle(long long count) {
    return count > 0 ? "Subclips (" + std::to_string(count) + ")" : "No subclips";
}

std::string drawerToggleHelp(bool open) { return open ? "Collapse subclip list" : "Show subclip list"; }

}  // namespace dorvik::subclip_editor_rules
