#pragma once
// The user's colour presets, kept in the preferences as one JSON array under ColorPreset::settingsKey. A stored
// array that cannot be read is kept aside in a file of its own before anything replaces it (PresetListSetting).
#include "color/engine/ColorPreset.h"
#include "platform/PresetListSetting.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace dorvik {

class Settings;

class ColorPresetStore {
public:
    // The user's list could not be stored; what() is the sentence the user reads.
    using SaveError = PresetListSaveError;

    // The settings must outlive the store; an unreadable stored list is kept in `keptFolder` (the application's
    // data folder).
    ColorPresetStore(Settings& settings, std::filesystem::path keptFolder);

    // The user's presets in stored order; empty when none are stored or the stored value cannot be decoded (it is
    // then kept aside, see takeUnreadable).
    std::vector<ColorPreset> loadUserPresets();

    // Replaces the user preset with the same id in place, or appends it; returns the user list. A preset
    // whose id has the built-in prefix is refused: nothing is written and the stored list is returned.
    // Throws SaveError, leaving the stored list as it was, when the list cannot be encoded or written, or an
    // unreadable stored list could not be kept aside.
    std::vector<ColorPreset> upsertUserPreset(const ColorPreset& preset);

    // Where the last stored list that could not be read was kept, handed out once for the preset menu to tell.
    std::optional<PresetListSetting::Unreadable> takeUnreadable() { return list_.takeUnreadable(); }

private:
    PresetListSetting list_;
};

}  // namespace dorvik
