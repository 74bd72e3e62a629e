#pragma once
// Typed access to the preferences that several screens share: one key, one stored form and one
// default for every reader. Values are read from the given preference store on every call, never cached.
#include "model/DorvikMode.h"
#include "model/TranscriptionModelTier.h"

#include <QString>

namespace dorvik {

class Settings;

class AppPreferences {
public:
    static inline const QString kColorPreviewEnabledKey = QStringLiteral("Quivane.Dorvik.ColorPreviewEnabled");
    static inline const QString kTranscriptionTierKey = QStringLiteral("Quivane.Dorvik.TranscriptionTier");
    static inline const QString kSeenTabTipsKey = QStringLiteral("Quivane.Dorvik.SeenTabTips");

    // The settings must outlive the preferences.
    explicit AppPreferences(Settings& settings) : settings_(settings) {}

    // Whether player previews show the clip's grade; on unless stored otherwise.
    bool colorPreviewEnabled() const;
    void setColorPreviewEnabled(bool enabled);

    // The tier for new transcription jobs; fast when nothing, or anything but a tier's exact string, is stored.
    TranscriptionModelTier transcriptionTier() const;
    void setTranscriptionTier(TranscriptionModelTier tier);

    // Whether the user dismissed the tip banner of a workspace. Resetting the tips removes the key.
    bool hasSeenTabTip(DorvikMode mode) const;
    void markTabTipSeen(DorvikMode mode);

private:
    Settings& settings_;
};

}  // namespace dorvik
