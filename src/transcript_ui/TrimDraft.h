#pragma once
// The arithmetic of a subclip's trim drafts on the transcript screen: the in and out points the user edits
// before Apply writes them, as pure functions over seconds on the clip's own timeline. A missing draft edge
// stands for the stored one wherever a stored subclip is at hand.
#include "model/Subclip.h"

#include <optional>
#include <utility>

namespace dorvik::trim_draft {

// Out must exceed in by more than this, in drafts, nudges and Apply alike.
inline constexpr double kMinimumLength = 0.05;
// One press of a nudge button.
inline constexpr double kNudgeStep = 0.5;
// A draft edge counts as changed when it is further than this from the stored one.
inline constexpr double kChangeTolerance = 0.001;

enum class Edge { in, out };

// The draft in point for a wanted time: at least 0, and kMinimumLength before the draft out point (no upper
// bound while there is none).
double clampedIn(double seconds, std::optional<double> draftOut);
// The draft out point for a wanted time: at most the clip's duration, but always kMinimumLength after the
// draft in point (0 while there is none); the lower bound wins over the duration.
double clampedOut(double seconds, std::optional<double> draftIn, double clipDuration);

// Both edges after one nudge of `edge` by `step` seconds from the effective range [in, out]: the in point
// kept at 0 or more, the out point at the duration or less; none when the result would be kMinimumLength or
// shorter (the drafts then stay as they were).
std::optional<std::pair<double, double>> nudged(double in, double out, double clipDuration, Edge edge, double step);

// Whether Apply may write the drafts: both set and out more than kMinimumLength after in.
bool canApply(std::optional<double> draftIn, std::optional<double> draftOut);

// The edges the editor shows: the drafts, else the stored range.
std::pair<double, double> effective(const Subclip& stored, std::optional<double> draftIn, std::optional<double> draftOut);
// Whether the drafts differ from the stored range (Apply shows only then).
bool isChanged(const Subclip& stored, std::optional<double> draftIn, std::optional<double> draftOut);

}  // namespace dorvik::trim_draft
