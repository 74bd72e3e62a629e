#pragma once
// The lead and tail padding that widens a text selection into a subclip, kept in the preferences, and the
// padded range itself. Word boundaries from the speech engine are approximate; the padding keeps the first
// and last selected words whole. A stored value of 0 or less (or none, or not a number) reads as the
// default, so the paddings can be made small but never exactly zero.
#include "transcript_ui/TimeRange.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace dorvik {

class Settings;

class TextToSubclipPadding {
public:
    static inline const QString kLeadKey = QStringLiteral("Quivane.Dorvik.TextToSubclipLeadPadding");
    static inline const QString kTailKey = QStringLiteral("Quivane.Dorvik.TextToSubclipTailPadding");
    static constexpr double kDefaultLead = 0.20;
    static constexpr double kDefaultTail = 0.35;
    // A padded subclip must be longer than this.
    static constexpr double kMinimumLength = 0.05;

    // Without settings the paddings read as their defaults and writes are dropped. The settings must outlive
    // the padding.
    explicit TextToSubclipPadding(Settings* settings = nullptr) : settings_(settings) {}

    // Read anew on every call.
    double lead() const;
    double tail() const;
    // 0 or more is stored as given; a negative value or not a number stores 0.
    void setLead(double seconds);
    void setTail(double seconds);

    // The read rule for a stored value.
    static double read(const QVariant& stored, double fallback);
    // The write rule for an entered value.
    static double written(double entered);

    // The subclip range for a selection: its start less the lead (never below 0), its end plus the tail (never
    // past the clip's duration); none when that is kMinimumLength or shorter.
    static std::optional<std::pair<double, double>> paddedRange(TimeRange selection, double lead, double tail,
                                                                double clipDuration);

private:
    Settings* settings_;
};

}  // namespace dorvik
