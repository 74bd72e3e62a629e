#include "color/engine/ColorPresetStore.h"

#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QByteArray>

#include <algorithm>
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

}  // namespace

std::vector<ColorPreset> ColorPresetStore::loadUserPresets() const {
    const auto stored = storedValue(settings_);
    if (!stored) return {};
    return decode(*stored).value_or(std::vector<ColorPreset>{});
}

void ColorPresetStore::saveUserPresets(const std::vector<ColorPreset>& presets) {
    std::vector<ColorPreset> user;
    for (const auto& p : presets)
        if (!p.isBuiltIn()) user.push_back(p);
    std::string text;
    try {
        text = encodeJsonText(user);
    } catch (const std::exception&) {
        throw SaveError("The color preset could not be saved: the preset list could not be encoded.");
    }
    // A stored value that cannot be read is kept aside rather than lost under the new list.
    if (const auto stored = storedValue(settings_); stored && !decode(*stored)) {
        QString key = ColorPreset::setAsideKey;
        for (int n = 2; settings_.contains(key); ++n)
            key = QString(ColorPreset::setAsideKey) + "." + QString::number(n);
        settings_.setValue(key, *stored);
        DORVIK_LOG_ERROR(logCategory).noquote() << QStringLiteral("unreadable presets kept under %1").arg(key);
    }
    const QVariant previous = settings_.value(ColorPreset::settingsKey);
    settings_.setValue(ColorPreset::settingsKey, QByteArray::fromStdString(text));
    if (!settings_.sync()) {
        // The new list stays only in memory: take it back, so that no reader lists a preset that is not saved.
        if (previous.isValid())
            settings_.setValue(ColorPreset::settingsKey, previous);
        else
            settings_.remove(ColorPreset::settingsKey);
        DORVIK_LOG_ERROR(logCategory).noquote() << QStringLiteral("presets could not be written to %1")
                                                      .arg(log::privateArg(settings_.filePath()));
        throw SaveError("The color preset could not be saved: the preferences file could not be written.");
    }
}

std::vector<ColorPreset> ColorPresetStore::upsertUserPreset(const ColorPreset& preset) {
    std::vector<ColorPreset> list = loadUserPresets();
    if (preset.isBuiltIn()) return list;
    auto it = std::find_if(list.begin(), list.end(), [&](const ColorPreset& p) { return p.id == preset.id; });
    if (it != list.end())
        *it = preset;
    else
        list.push_back(preset);
    saveUserPresets(list);
    return list;
}

}  // namespace dorvik
