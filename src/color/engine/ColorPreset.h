#pragma once
// A named, complete grade the user applies in one step: ten built in (looks and log normalisers), the rest saved
// by the user into the preferences as one JSON array.
#include "model/ColorAdjustment.h"
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {

class Settings;

struct ColorPreset {
    std::string id;  // "builtin." + a short name for built-ins, a UUID text for the user's
    std::string name;
    ColorAdjustment adjustment;
    Date createdAt{};

    friend bool operator==(const ColorPreset&, const ColorPreset&) = default;

    static constexpr std::string_view builtInPrefix = "builtin.";
    static constexpr const char* settingsKey = "Quivane.Dorvik.ColorPresets";
    // Where a stored value that cannot be decoded is kept before a save replaces it.
    static constexpr const char* setAsideKey = "Quivane.Dorvik.ColorPresets.Unreadable";

    bool isBuiltIn() const { return std::string_view(id).starts_with(builtInPrefix); }

    // The ten built-in presets in their fixed order, built afresh on each call.
    static std::vector<ColorPreset> builtIns();

    // The user's presets in stored order; empty when none are stored or the stored value cannot be decoded.
    static std::vector<ColorPreset> loadUserPresets(Settings& settings);
    static std::vector<ColorPreset> loadUserPresets();

    // Replaces the user preset with the same id in place, or appends it; returns the user list. A preset
    // whose id has the built-in prefix is refused: nothing is written and the stored list is returned.
    static std::vector<ColorPreset> upsertUserPreset(const ColorPreset& preset, Settings& settings);
    static std::vector<ColorPreset> upsertUserPreset(const ColorPreset& preset);

private:
    static void saveUserPresets(const std::vector<ColorPreset>& presets, Settings& settings);
};

BOOST_DESCRIBE_STRUCT(ColorPreset, (), (id, name, adjustment, createdAt))

}  // namespace dorvik
