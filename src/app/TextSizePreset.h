#pragma once
// The user's text size: three presets on a ladder, stored by raw value in the preferences.
#include <QString>

#include <optional>

namespace dorvik {

class Settings;

enum class TextSizePreset { small, default_, large };

namespace text_size {

inline const QString kPreferenceKey = QStringLiteral("Quivane.Dorvik.TextSizePreset");

QString rawValue(TextSizePreset preset);
// Exact, case-sensitive match of the three raw values; anything else is no preset.
std::optional<TextSizePreset> fromRaw(const QString& raw);
double scale(TextSizePreset preset);
// One rung up or down; the ends stay put.
TextSizePreset larger(TextSizePreset preset);
TextSizePreset smaller(TextSizePreset preset);

// A stored text that names no preset counts as the default one.
TextSizePreset effective(const QString& raw);
double scaleForRaw(const QString& raw);

// The stored raw value ("default" when the key is absent).
QString storedRaw(const Settings& settings);
void store(Settings& settings, TextSizePreset preset);

}  // namespace text_size
}  // namespace dorvik
