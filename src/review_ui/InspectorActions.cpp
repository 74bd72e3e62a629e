/*
 * Binds the inspector's controls to the store's clip edits. Each function builds and returns an
 * edit for one clip id and changes nothing itself; the caller has to apply it. The flags are a
 * table instead, pairing a reader of the clip with the edit that toggles it.
 */
#include "review_ui/InspectorActions.h"

#include "review_ui/InspectorText.h"
#include "store/ClipEdits.h"

namespace dorvik {

const std::array<InspectorFlag, 5>& inspectorFlags() {
    using Tint = InspectorFlag::Tint;
    // Built once on the first call, so the returned reference stays valid. The lambdas capture
    // nothing, which lets them convert to the plain function pointer isOn.
    static const std::array<InspectorFlag, 5> flags = {{
        {QStringLiteral("Favorite"), QStringLiteral("heart.fill"), QStringLiteral("F"), Tint::accent,
         [](const VideoItem& c) { return c.favorite; }, &clip_edits::toggleFavorite},
        {QStringLiteral("Selected"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("S"), Tint::accent,
         [](const VideoItem& c) { return c.selectedForExport; }, &clip_edits::toggleSelectedForExport},
        {QStringLiteral("Reviewed"), QStringLiteral("eye.fill"), QStringLiteral("R"), Tint::accent,
         [](const VideoItem& c) { return c.reviewed; }, &clip_edits::toggleReviewed},
        {QStringLiteral("Rejected"), QStringLiteral("xmark.circle.fill"), QStringLiteral("X"), Tint::red,
         [](const VideoItem& c) { return c.rejected; }, &clip_edits::toggleRejected},
        // Absent counts as off.
        {QStringLiteral("Speech"), QStringLiteral("waveform"), QStringLiteral("W"), Tint::accent,
         [](const VideoItem& c) { return c.hasSpeech.value_or(false); }, &clip_edits::toggleSpeechMark},
    }};
    return flags;
}

namespace inspector_actions {

ProjectEdit<> rate(const VideoItem& clip, int rating) { return clip_edits::setRating(clip.id, rating); }

ProjectEdit<> cycleRotation(const VideoItem& clip) {
    // The next angle comes from the clip passed in: at 90 the edit sets 180, so a second step
    // needs the refreshed clip.
    return clip_edits::setManualRotation(clip.id, inspector_text::nextRotation(clip.manualRotationDegrees));
}

// No value removes the override, whereas 0 would be an override.
ProjectEdit<> resetRotation(const VideoItem& clip) { return clip_edits::setManualRotation(clip.id, std::nullopt); }

ProjectEdit<> setNotes(const VideoItem& clip, const QString& text) {
    return clip_edits::setNotes(clip.id, text.toStdString());
}

ProjectEdit<> addTag(const VideoItem& clip, const QString& tag) { return clip_edits::addTag(clip.id, tag.toStdString()); }

ProjectEdit<> removeTag(const VideoItem& clip, const QString& tag) {
    return clip_edits::removeTag(clip.id, tag.toStdString());
}

}  // namespace inspector_actions
}  // namespace dorvik
