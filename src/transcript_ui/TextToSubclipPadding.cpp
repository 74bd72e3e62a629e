/*
 * Keeps the two paddings in the settings, filtering values both on writing and on reading, and
 * separately computes a padded range from paddings passed in by the caller.
 */
#include "transcript_ui/TextToSubclipPadding.h"

#include "platform/Settings.h"

#include <algorithm>
#include <cmath>

namespace dorvik {

double TextToSubclipPadding::read(const QVariant& stored, double fallback) {
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : fallback;
}

// NaN fails the comparison and so becomes 0, which read() later turns into the default.
double TextToSubclipPadding::written(double entered) { return entered >= 0 ? entered : 0.0; }

double TextToSubclipPadding::lead() const {
    return settings_ ? read(settings_->value(kLeadKey), kDefaultLead) : kDefaultLead;
}

double TextToSubclipPadding::tail() const {
    return settings_ ? read(settings_->value(kTailKey), kDefaultTail) : kDefaultTail;
}

void TextToSubclipPadding::setLead(double seconds) {
    if (settings_) settings_->setValue(kLeadKey, written(seconds));
}

void TextToSubclipPadding::setTail(double seconds) {
    if (settings_) settings_->setValue(kTailKey, written(seconds));
}

std::optional<std::pair<double, double>> TextToSubclipPadding::paddedRange(TimeRange selection, double lead, double tail,
                                                                           double clipDuration) {
    double in = selection.start - lead;
    // Written so that a NaN start gives 0 too.
    if (!(in >= 0)) in = 0;
    // With a selection of 0.1 to 1.0, lead 0.2, tail 0.35 and duration 1.2, in goes from -0.1 to 0
    // and out from 1.35 to 1.2.
    const double out = std::min(selection.end + tail, clipDuration);
    // Negated so that a NaN end gives none; so does a start far enough past the clip's duration,
    // as only out is capped there.
    if (!(out > in + kMinimumLength)) return std::nullopt;
    return std::pair{in, out};
}

}  // namespace dorvik
