#pragma once
// A named, complete grade the user applies in one step: ten built in (looks and log normalisers), the rest saved
// by the user into the preferences as one JSON array (ColorPresetStore).
#include "model/ColorAdjustment.h"
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {


struct ColorPreset {
    std::string id;  // "builtin." + a short name for built-ins, a UUID text for the user's
    std::string name;
    ColorAdjustment adjustment;
    Date createdAt{};

    friend bool operator==(const ColorPreset&, const ColorPreset&) = default;

    static constexpr std::string_view builtInPrefix = "builtin.";
    static constexpr const char* settingsKey = "Quivane.Dorvik.ColorPresets";

    bool isBuiltIn() const { return std::string_view(id).starts_with(builtInPrefix); }

    // The ten built-in presets in their fixed order, built afresh on each call.
    static std::vector<ColorPreset> builtIns();
};

BOOST_DESCRIBE_STRUCT(ColorPreset, (), (id, name, adjustment, createdAt))

}  // namespace dorvik
