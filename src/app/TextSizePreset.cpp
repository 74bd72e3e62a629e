#include "app/TextSizePreset.h"

#include "platform/Settings.h"

namespace dorvik::text_size {

QString rawValue(TextSizePreset preset) {
    switch (preset) {
        case TextSizePreset::small: return QStringLiteral("small");
        case TextSizePreset::default_: return QStringLiteral("default");
        case TextSizePreset::large: return QStringLiteral("large");
    }
    return QStringLiteral("default");
}

std::optional<TextSizePreset> fromRaw(const QString& raw) {
    for (auto preset : {TextSizePreset::small, TextSizePreset::default_, TextSizePreset::large})
        if (raw == rawValue(preset)) return preset;
    return std::nullopt;
}

double scale(TextSizePreset preset) {
    switch (preset) {
        case TextSizePreset::small: return 1.0;
        case TextSizePreset::default_: return 1.12;
        case TextSizePreset::large: return 1.28;
    }
    return 1.12;
}

TextSizePreset larger(TextSizePreset preset) {
    return preset == TextSizePreset::small ? TextSizePreset::default_ : TextSizePreset::large;
}

TextSizePreset smaller(TextSizePreset preset) {
    return preset == TextSizePreset::large ? TextSizePreset::default_ : TextSizePreset::small;
}

TextSizePreset effective(const QString& raw) { return fromRaw(raw).value_or(TextSizePreset::default_); }

double scaleForRaw(const QString& raw) { return scale(effective(raw)); }

QString storedRaw(const Settings& settings) {
    return settings.value(kPreferenceKey, rawValue(TextSizePreset::default_)).toString();
}

void store(Settings& settings, TextSizePreset preset) { settings.setValue(kPreferenceKey, rawValue(preset)); }

}  // namespace dorvik::text_size
