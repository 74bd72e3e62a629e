#pragma once
// The reframe choices that outlive a project: the saved presets and the folders renders went to lately. Both are
// read from the preference store afresh on every call; nothing is cached.
#include "reframe/ReframePreset.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace dorvik {

class Settings;

class ReframePreferences {
public:
    static inline const QString kPresetsKey = QStringLiteral("Quivane.Dorvik.ReframePresets");
    static inline const QString kRecentDestinationsKey = QStringLiteral("Quivane.Dorvik.ReframeRecentDestinations");
    static constexpr int kRecentDestinationLimit = 5;

    // The settings must outlive the preferences.
    explicit ReframePreferences(Settings& settings) : settings_(settings) {}

    // The stored presets in order; empty when none are stored or any of them cannot be read.
    std::vector<ReframePreset> loadPresets() const;
    // Replaces the stored list; a list that cannot be encoded leaves the old one.
    void savePresets(const std::vector<ReframePreset>& presets);

    // The stored folders, most recent first, that still exist; a stored list holding anything but text is empty.
    std::vector<std::filesystem::path> recentDestinations() const;
    // Puts `folder` first, drops its older entry and the folders that are gone, keeps the first five.
    void addRecentDestination(const std::filesystem::path& folder);

private:
    Settings& settings_;
};

}  // namespace dorvik
