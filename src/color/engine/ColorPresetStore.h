#pragma once
// The user's colour presets, kept in the preferences as one JSON array under ColorPreset::settingsKey.
#include "color/engine/ColorPreset.h"

#include <stdexcept>
#include <vector>

namespace dorvik {

class Settings;

class ColorPresetStore {
public:
    // The user's list could not be stored; what() is the sentence the user reads.
    class SaveError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The settings must outlive the store.
    explicit ColorPresetStore(Settings& settings) : settings_(settings) {}

    // The user's presets in stored order; empty when none are stored or the stored value cannot be decoded.
    std::vector<ColorPreset> loadUserPresets() const;

    // Replaces the user preset with the same id in place, or appends it; returns the user list. A preset
    // whose id has the built-in prefix is refused: nothing is written and the stored list is returned.
    // Throws SaveError, leaving the stored list as it was, when the list cannot be encoded or written.
    std::vector<ColorPreset> upsertUserPreset(const ColorPreset& preset);

private:
    void saveUserPresets(const std::vector<ColorPreset>& presets);

    Settings& settings_;
};

}  // namespace dorvik
