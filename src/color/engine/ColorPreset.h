#pragma once
// A named, complete grade the user applies in one step: ten built in (looks and log normalisers), the rest saved
// by the user into the preferences as one JSON array (ColorPresetStore).
#include "model/ColorAdjustment.h"
#include "model/Iso8601Date.h"

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {

class JsonWriter;

struct ColorPreset {
    std::string id;  // "builtin." + a short name for built-ins, a UUID text for the user's
    std::string name;
    ColorAdjustment adjustment;
    Date createdAt{};

    friend bool operator==(const ColorPreset&, const ColorPreset&) = default;
    std::size_t hash() const;

    void writeJson(JsonWriter& w) const;
    static ColorPreset fromJson(const boost::json::value& v);

    static constexpr std::string_view builtInPrefix = "builtin.";
    static constexpr const char* settingsKey = "Quivane.Dorvik.ColorPresets";
    // Where a stored value that cannot be decoded is kept before a save replaces it.
    static constexpr const char* setAsideKey = "Quivane.Dorvik.ColorPresets.Unreadable";

    bool isBuiltIn() const { return std::string_view(id).starts_with(builtInPrefix); }

    // The ten built-in presets in their fixed order, built afresh on each call.
    static std::vector<ColorPreset> builtIns();
};

}  // namespace dorvik

template <>
struct std::hash<dorvik::ColorPreset> {
    std::size_t operator()(const dorvik::ColorPreset& p) const { return p.hash(); }
};
