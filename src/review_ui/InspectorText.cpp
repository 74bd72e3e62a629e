/*
 * Formats clip values as short display texts and steps the rotation override. The two summaries
 * collect the parts that apply and join them, so a missing value leaves no stray separator. The
 * functions keep no state.
 */
#include "review_ui/InspectorText.h"

#include "model/CodecDisplayName.h"

#include <QStringList>

#include <cmath>

namespace dorvik::inspector_text {

QString duration(double seconds) {
    // NaN and infinity must be turned away before the cast below, which is undefined for them. A
    // fraction such as 0.4 passes and reads "0:00".
    if (!std::isfinite(seconds) || seconds <= 0) return QStringLiteral("—");
    const auto s = static_cast<int64_t>(seconds);
    // 3725.9 is cut to 3725, giving 1, 2 and 5, shown as "1:02:05".
    const int64_t h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    if (s < 3600) return QString::asprintf("%d:%02d", int(m), int(sec));
    return QString::asprintf("%lld:%02d:%02d", static_cast<long long>(h), int(m), int(sec));
}

QString mediaSummary(const VideoItem& clip) {
    QStringList parts;
    if (clip.codec) {
        // A codec whose display name is empty is skipped like an absent one.
        if (const std::string codec = codecDisplayName(*clip.codec); !codec.empty())
            parts << QString::fromStdString(codec);
    }
    // One dimension alone is not shown.
    if (clip.width && clip.height)
        parts << QString::number(*clip.width) + QStringLiteral("×") + QString::number(*clip.height);
    // QString::number ignores the user's locale, as "%.2f" in the C locale would.
    if (clip.fps) parts << QString::number(*clip.fps, 'f', 2) + QStringLiteral("fps");
    // Added without a condition, so the line has at least a dash when nothing else is known.
    parts << duration(clip.durationSeconds);
    return parts.join(QStringLiteral(" · "));
}

QString inputTransformLabel(ColorInputTransform transform) {
    switch (transform) {
        case ColorInputTransform::none: return {};
        case ColorInputTransform::sonySLog3SGamut3CineToRec709:
            return QStringLiteral("Sony S-Log3 / S-Gamut3.Cine → Rec.709");
        case ColorInputTransform::sonySLog2ToRec709: return QStringLiteral("Sony S-Log2 → Rec.709");
        case ColorInputTransform::panasonicVLogVGamutToRec709: return QStringLiteral("Panasonic V-Log → Rec.709");
        case ColorInputTransform::canonCLog2ToRec709: return QStringLiteral("Canon C-Log2 → Rec.709");
        case ColorInputTransform::canonCLog3ToRec709: return QStringLiteral("Canon C-Log3 → Rec.709");
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about an unhandled one.
    return {};
}

QString colorSummary(const std::optional<ColorAdjustment>& grade) {
    // A disabled grade reads "Off" even if it holds a transform, a LUT or moved sliders.
    if (!grade || !grade->enabled) return QStringLiteral("Off");
    QStringList parts;
    if (grade->inputTransform != ColorInputTransform::none) parts << inputTransformLabel(grade->inputTransform);
    if (grade->lutId) parts << QStringLiteral("LUT");
    // A NaN compares unequal to 0, so it counts as a moved slider. The tone curve is left out on purpose.
    const bool slidersMoved = grade->exposure != 0 || grade->contrast != 0 || grade->saturation != 0 ||
                              grade->temperature != 0 || grade->tint != 0;
    // A LUT with exposure 0.5 gives "On (LUT + sliders)".
    if (slidersMoved) parts << QStringLiteral("sliders");
    if (parts.isEmpty()) return QStringLiteral("On (neutral)");
    return QStringLiteral("On (") + parts.join(QStringLiteral(" + ")) + QStringLiteral(")");
}

QString rotationLabel(const std::optional<int64_t>& degrees) {
    if (!degrees) return QStringLiteral("Auto");
    return QString::number(*degrees) + QStringLiteral("°");
}

std::optional<int64_t> nextRotation(const std::optional<int64_t>& degrees) {
    if (!degrees) return 0;
    switch (*degrees) {
        case 0: return 90;
        case 90: return 180;
        case 180: return 270;
        // Takes 270 as well as angles outside the cycle, such as 45.
        default: return std::nullopt;
    }
}

QString sourceBadge(SourceImportMode mode) {
    return mode == SourceImportMode::copied ? QStringLiteral("Copied") : QStringLiteral("In place");
}

}  // namespace dorvik::inspector_text
