#include "color/engine/ColorPreset.h"

#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QByteArray>

#include <optional>

namespace dorvik {
namespace {

constexpr const char* logCategory = "ColorPresets";

// The stored bytes, or nothing when the key is absent or holds no data value.
std::optional<QByteArray> storedValue(Settings& settings) {
    const QVariant v = settings.value(ColorPreset::settingsKey);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<std::vector<ColorPreset>> decode(const QByteArray& bytes) {
    try {
        return decodeJsonText<std::vector<ColorPreset>>(std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(logCategory).noquote()
            << QStringLiteral("stored presets cannot be decoded: %1").arg(log::privateArg(e.what()));
        return std::nullopt;
    }
}

ColorPreset builtIn(const char* id, const char* name, ColorInputTransform transform, double contrast = 0,
                    double saturation = 0, double temperature = 0) {
    ColorPreset p;
    p.id = id;
    p.name = name;
    p.adjustment.enabled = true;
    p.adjustment.inputTransform = transform;
    p.adjustment.lutIntensity = 1.0;
    p.adjustment.contrast = contrast;
    p.adjustment.saturation = saturation;
    p.adjustment.temperature = temperature;
    p.createdAt = Date{};
    return p;
}

}  // namespace

std::vector<ColorPreset> ColorPreset::builtIns() {
    using T = ColorInputTransform;
    return {
        builtIn("builtin.neutral", "Neutral", T::none),
        builtIn("builtin.bw", "B&W", T::none, 0, -1.0),
        builtIn("builtin.warm", "Warm", T::none, 0.05, 0.05, 0.2),
        builtIn("builtin.cool", "Cool", T::none, 0.05, 0.05, -0.2),
        builtIn("builtin.punchy", "Punchy", T::none, 0.2, 0.15),
        builtIn("builtin.slog3-normalize", "Sony S-Log3 Normalize", T::sonySLog3SGamut3CineToRec709),
        builtIn("builtin.slog2-normalize", "Sony S-Log2 Normalize", T::sonySLog2ToRec709),
        builtIn("builtin.vlog-normalize", "Panasonic V-Log Normalize", T::panasonicVLogVGamutToRec709),
        builtIn("builtin.clog2-normalize", "Canon C-Log2 Normalize", T::canonCLog2ToRec709),
        builtIn("builtin.clog3-normalize", "Canon C-Log3 Normalize", T::canonCLog3ToRec709),
    };
}

std::vector<ColorPreset> ColorPreset::loadUserPresets(Settings& settings) {
    const auto stored = storedValue(settings);
    if (!stored) return {};
    return decode(*stored).value_or(std::vector<ColorPreset>{});
}

std::vector<ColorPreset> ColorPreset::loadUserPresets() {
    Settings settings;
    return loadUserPresets(settings);
}

void ColorPreset::saveUserPresets(const std::vector<ColorPreset>& presets, Settings& settings) {
    std::vector<ColorPreset> user;
    for (const auto& p : presets)
        if (!p.isBuiltIn()) user.push_back(p);
    std::string text;
    try {
        text = encodeJsonText(user);
    } catch (const std::exception&) {
        return;
    }
    // A stored value that cannot be read is kept aside rather than lost under the new list.
    if (const auto stored = storedValue(settings); stored && !decode(*stored)) {
        QString key = setAsideKey;
        for (int n = 2; settings.contains(key); ++n) key = QString(setAsideKey) + "." + QString::number(n);
        settings.setValue(key, *stored);
        DORVIK_LOG_ERROR(logCategory).noquote() << QStringLiteral("unreadable presets kept under %1").arg(key);
    }
    settings.setValue(settingsKey, QByteArray::fromStdString(text));
    settings.sync();
}

std::vector<ColorPreset> ColorPreset::upsertUserPreset(const ColorPreset& preset, Settings& settings) {
    std::vector<ColorPreset> list = loadUserPresets(settings);
    if (preset.isBuiltIn()) return list;
    auto it = std::find_if(list.begin(), list.end(), [&](const ColorPreset& p) { return p.id == preset.id; });
    if (it != list.end())
        *it = preset;
    else
        list.push_back(preset);
    saveUserPresets(list, settings);
    return list;
}

std::vector<ColorPreset> ColorPreset::upsertUserPreset(const ColorPreset& preset) {
    Settings settings;
    return upsertUserPreset(preset, settings);
}

}  // namespace dorvik
