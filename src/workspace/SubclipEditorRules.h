#pragma once
// The arithmetic of the in and out marks and the texts of the subclip drawer and editing bar, as pure
// functions so that every rule is checked without a player or a window. Times are seconds on the clip's own
// timeline.
#include "model/Subclip.h"

#include <optional>
#include <string>
#include <utility>

namespace dorvik::subclip_editor_rules {

// A new subclip must be at least this long.
inline constexpr double kMinimumNewSubclip = 0.1;
// Apply needs out > in + this.
inline constexpr double kMinimumMarkGap = 0.05;
// A mark differs from the stored range when it is further off than this.
inline constexpr double kChangeTolerance = 0.001;
// Tallest the drawer's list grows, in points.
inline constexpr int kDrawerListMaxHeight = 220;
// The drawer opens and closes over this many milliseconds.
inline constexpr int kDrawerAnimationMs = 180;

// One frame at `fps`; 1/30 s when the player reports no rate.
double frameDuration(double fps);

// A nudged mark: one frame later than `mark` (or `currentTime` without one), kept within 0 … playerDuration.
double nudged(std::optional<double> mark, double currentTime, double frame, double playerDuration);

// The range of a new subclip from the marks: both marks in order, the in mark to the clip's end, or the start to
// the out mark. The clip's end is its recorded length, or the player's when that is unknown (0 or less).
// Nothing without marks or when the range is shorter than kMinimumNewSubclip.
std::optional<std::pair<double, double>> newSubclipRange(std::optional<double> in, std::optional<double> out,
                                                         double clipDuration, double playerDuration);

// Whether the marks may be written over an existing subclip's range.
bool canApply(std::optional<double> in, std::optional<double> out);

// The editing bar's view of a subclip under edit.
struct EditingBar {
    double in = 0, out = 0;  // the marks, or the stored range where a mark is unset
    bool changed = false;    // the Apply button shows
    std::string label;
    std::string range;  // "in %.2fs · out %.2fs"
};
EditingBar editingBar(const Subclip& subclip, std::optional<double> draftIn, std::optional<double> draftOut);

// The drawer header's title: "Subclips (n)" or "No subclips".
std::string drawerTitle(long long count);
// The help of the drawer's toggle button.
std::string drawerToggleHelp(bool open);

}  // namespace dorvik::subclip_editor_rules
