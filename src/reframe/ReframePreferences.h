#pragma once
// The reframe choices that outlive a project: the saved presets and the folders renders went to lately. Both are
// read from the preference store afresh on every call; nothing is cached. A stored preset list that cannot be read
// is kept aside in a file of its own before anything replaces it (PresetListSetting).
#include "platform/PresetListSetting.h"
#include "reframe/ReframePreset.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace dorvik {

class Settings;

class ReframePreferences {
public:
    static inline const QString kPresetsKey = QStringLiteral("Quivane.Dorvik.ReframePresets");
    static inline const QString kRecentDestinationsKey = QStringLiteral("Quivane.Dorvik.ReframeRecentDestinations");
    static constexpr int kRecentDestinationLimit = 5;

    // The preset list could not be stored; what() is the sentence the user reads.
    using SaveError = PresetListSaveError;

    // The settings must outlive the preferences; an unreadable stored preset list is kept in `keptFolder` (the
    // application's data folder).
    ReframePreferences(Settings& settings, std::filesystem::path keptFolder);

    // The stored presets in order; empty when none are stored or any of them cannot be read (the list is then kept
    // aside, see takeUnreadable).
    std::vector<ReframePreset> loadPresets();
    // Replaces the stored list; a list that cannot be encoded leaves the old one. Throws SaveError, leaving the
    // stored list as it was, when the preferences cannot be written or an unreadable stored list could not be
    // kept aside.
    void savePresets(const std::vector<ReframePreset>& presets);
    // Where the last stored list that could not be read was kept, handed out once for the screen to tell.
    std::optional<PresetListSetting::Unreadable> takeUnreadable() { return presets_.takeUnreadable(); }

    // The stored folders, most recent first, that still exist; a stored list holding anything but text is empty.
    std::vector<std::filesystem::path> recentDestinations() const;
    // Puts `folder` first, drops its older entry and the folders that are gone, keeps the first five.
    void addRecentDestination(const std::filesystem::path& folder);

private:
    Settings& settings_;
    PresetListSetting presets_;
};

}  // namespace dorvik
