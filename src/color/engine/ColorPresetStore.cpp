#include "color/engine/ColorPresetStore.h"

#include <algorithm>

namespace dorvik {

ColorPresetStore::ColorPresetStore(Settings& settings, std::filesystem::path keptFolder)
    : list_(settings, std::move(keptFolder), {ColorPreset::settingsKey, "color-presets", "color", "ColorPresets"}) {}

std::vector<ColorPreset> ColorPresetStore::loadUserPresets() { return list_.load<ColorPreset>(); }

std::vector<ColorPreset> ColorPresetStore::upsertUserPreset(const ColorPreset& preset) {
    std::vector<ColorPreset> list = loadUserPresets();
    if (preset.isBuiltIn()) return list;
    auto it = std::find_if(list.begin(), list.end(), [&](const ColorPreset& p) { return p.id == preset.id; });
    if (it != list.end())
        *it = preset;
    else
        list.push_back(preset);
    std::vector<ColorPreset> user;
    for (const auto& p : list)
        if (!p.isBuiltIn()) user.push_back(p);
    list_.save(user);
    return list;
}

}  // namespace dorvik
