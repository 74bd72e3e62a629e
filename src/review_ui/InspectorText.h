#pragma once
// The texts of the clip inspector: the media line under the clip's name, the one-line colour summary,
// the rotation override's button and the source badge.
#include "model/ColorAdjustment.h"
#include "model/ColorInputTransform.h"
#include "model/SourceImportMode.h"
#include "model/VideoItem.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace dorvik::inspector_text {

// "h:mm:ss" from an hour on, else "m:ss", of the whole seconds; "—" for 0, negative or not finite.
QString duration(double seconds);
// Codec (by its name), size, rate and duration, whichever are known, joined by " · ":
// "H.264 · 1920×1080 · 25.00fps · 1:05".
QString mediaSummary(const VideoItem& clip);

// The input transform as the colour workspace names it; empty for none.
QString inputTransformLabel(ColorInputTransform transform);
// "Off", "On (neutral)" or "On (" + transform + LUT + sliders + ")".
QString colorSummary(const std::optional<ColorAdjustment>& grade);

// "Auto" without an override, else the angle with a degree sign ("0°" is an override of its own).
QString rotationLabel(const std::optional<int64_t>& degrees);
// none → 0 → 90 → 180 → 270 → none; any other angle goes back to none.
std::optional<int64_t> nextRotation(const std::optional<int64_t>& degrees);

QString sourceBadge(SourceImportMode mode);

inline const QString kColorButtonHelp = QStringLiteral("Jump to Color mode for this clip.");
inline const QString kRotationButtonHelp =
    QStringLiteral("Cycle the manual rotation override (none → 0° → 90° → 180° → 270° → none).");
inline const QString kRotationResetHelp =
    QStringLiteral("Clear the manual rotation override and use the asset's preferredTransform.");

}  // namespace dorvik::inspector_text
