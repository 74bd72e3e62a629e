#pragma once
// Typed access to the preferences that several screens share: one key, one stored form and one
// default for every reader. Values are read from the preference store on every call, never cached.
#include "model/DorvikMode.h"
#include "model/TranscriptionModelTier.h"

#include <QString>

namespace dorvik {

class Settings;

namespace AppPreferences {

inline const QString kColorPreviewEnabledKey = QStringLiteral("Quivane.Dorvik.ColorPreviewEnabled");
inline const QString kTranscriptionTierKey = QStringLiteral("Quivane.Dorvik.TranscriptionTier");
inline const QString kSeenTabTipsKey = QStringLiteral("Quivane.Dorvik.SeenTabTips");

// Whether player previews show the clip's grade; on unless stored otherwise.
bool colorPreviewEnabled(const Settings& settings);
bool colorPreviewEnabled();

// The tier for new transcription jobs; fast when nothing, or anything but a tier's exact string, is stored.
TranscriptionModelTier transcriptionTier(const Settings& settings);
TranscriptionModelTier transcriptionTier();
void setTranscriptionTier(Settings& settings, TranscriptionModelTier tier);
void setTranscriptionTier(TranscriptionModelTier tier);

// Whether the user dismissed the tip banner of a workspace. Resetting the tips removes the key.
bool hasSeenTabTip(const Settings& settings, DorvikMode mode);
bool hasSeenTabTip(DorvikMode mode);
void markTabTipSeen(Settings& settings, DorvikMode mode);
void markTabTipSeen(DorvikMode mode);

}  // namespace AppPreferences
}  // namespace dorvik
