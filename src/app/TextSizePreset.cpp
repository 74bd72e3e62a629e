#include "app/TextSizePreset.h"

#include "platform/Settings.h"

namespace dorvik::textsize {

QString rawValue(TextSizePreset preset) {
    switch (preset) {
        case TextSizePreset::Small: return QStringLiteral("small");
        case TextSizePreset::Default: return QStringLiteral("default");
        case TextSizePreset::Large: return QStringLiteral("large");
    }
    return QStringLiteral("default");
}

std::optional<TextSizePreset> fromRaw(const QString& raw) {
    for (auto preset : {TextSizePreset::Small, TextSizePreset::Default, TextSizePreset::Large})
        if (raw == rawValue(preset)) return preset;
    return std::nullopt;
}

double scale(TextSizePreset preset) {
    switch (preset) {
        case TextSizePreset::Small: return 1.0;
        case TextSizePreset::Default: return 1.12;
        case TextSizePreset::Large: return 1.28;
    }
    return 1.12;
}

TextSizePreset larger(TextSizePreset preset) {
    return preset == TextSizePreset::Small ? TextSizePreset::Default : TextSizePreset::Large;
}

TextSizePreset smaller(TextSizePreset preset) {
    return preset == TextSizePreset::Large ? TextSizePreset::Default : TextSizePreset::Small;
}

TextSizePreset effective(const QString& raw) { return fromRaw(raw).value_or(TextSizePreset::Default); }

double scaleForRaw(const QString& raw) { return scale(effective(raw)); }

QString storedRaw(const Settings& settings) {
    return settings.value(kPreferenceKey, rawValue(TextSizePreset::Default)).toString();
}

void store(Settings& settings, TextSizePreset preset) { settings.setValue(kPreferenceKey, rawValue(preset)); }

}  // namespace dorvik::textsize
