#pragma once
// What the naming section of the export and hand-off configure screens shows, and how its base-name field
// maps onto the stored options: an emptied field means no base name, any other text is kept as typed.
#include "export/NamingPreset.h"
#include "model/ExportNamingOptions.h"

#include <QString>

#include <utility>
#include <vector>

namespace dorvik::naming_section {

inline const QString kTitle = QStringLiteral("Naming");
inline const QString kBaseNameLabel = QStringLiteral("Base name");
inline const QString kBaseNamePlaceholder = QStringLiteral("MyShoot");
inline const QString kNumberingLabel = QStringLiteral("Numbering");

// The picker's segments in the order of the presets.
const std::vector<std::pair<NamingPreset, QString>>& presetChoices();
// The numbering menu's items in the order shown (which is not the order of the stored cases).
const std::vector<std::pair<ExportNamingOptions::NumberingMode, QString>>& numberingChoices();

// The checkboxes of the options panel: its first one, then the five after the numbering row.
enum class Flag { keepOriginalForWholeVideos, includeShootDate, includeOriginalFilename, includeOriginalFileNumber,
                  includeSubclipLabel, includeSelectType };
QString flagText(Flag flag);
bool flagValue(const ExportNamingOptions& naming, Flag flag);
ExportNamingOptions withFlag(ExportNamingOptions naming, Flag flag, bool on);

// The options panel shows only under the custom preset.
inline bool showsOptionsPanel(NamingPreset preset) { return preset == NamingPreset::custom; }

QString baseNameText(const ExportNamingOptions& naming);
ExportNamingOptions withBaseNameText(ExportNamingOptions naming, const QString& text);

}  // namespace dorvik::naming_section
