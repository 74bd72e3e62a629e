/*
 * Supplies the naming section's choices and translates between its controls and
 * ExportNamingOptions. Reading and writing a checkbox both go through one mapping from flag to
 * option field, so they can't drift apart. The `with` functions edit a copy and return it, leaving
 * it to the caller to store the result.
 */
#include "output_ui/NamingSectionTexts.h"

namespace dorvik::naming_section {

const std::vector<std::pair<NamingPreset, QString>>& presetChoices() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::pair<NamingPreset, QString>> choices{
        {NamingPreset::keepOriginal, QStringLiteral("Keep original")},
        {NamingPreset::projectNameNumber, QStringLiteral("Project name and number")},
        {NamingPreset::custom, QStringLiteral("Custom")},
    };
    return choices;
}

const std::vector<std::pair<ExportNamingOptions::NumberingMode, QString>>& numberingChoices() {
    using M = ExportNamingOptions::NumberingMode;
    static const std::vector<std::pair<M, QString>> choices{
        {M::off, QStringLiteral("Off")},
        {M::sequential, QStringLiteral("Sequential (001…)")},
        {M::originalFileNumber, QStringLiteral("Original file number")},
    };
    return choices;
}

namespace {
// Returns a pointer to the member, which flagValue reads through and withFlag writes through. A
// new flag needs a case here and in flagText.
bool ExportNamingOptions::*member(Flag flag) {
    switch (flag) {
    case Flag::keepOriginalForWholeVideos: return &ExportNamingOptions::keepOriginalForWholeVideos;
    case Flag::includeShootDate: return &ExportNamingOptions::includeShootDate;
    case Flag::includeOriginalFilename: return &ExportNamingOptions::includeOriginalFilename;
    case Flag::includeOriginalFileNumber: return &ExportNamingOptions::includeOriginalFileNumber;
    case Flag::includeSubclipLabel: return &ExportNamingOptions::includeSubclipLabel;
    case Flag::includeSelectType: return &ExportNamingOptions::includeSelectType;
    }
    // Reached only by a value outside the enum; a real member is returned because using a null
    // member pointer is undefined behaviour.
    return &ExportNamingOptions::includeSelectType;
}
}  // namespace

QString flagText(Flag flag) {
    switch (flag) {
    case Flag::keepOriginalForWholeVideos: return QStringLiteral("Keep original filename for whole-clips");
    case Flag::includeShootDate: return QStringLiteral("Include shoot date");
    case Flag::includeOriginalFilename: return QStringLiteral("Include original filename token");
    case Flag::includeOriginalFileNumber: return QStringLiteral("Include original file number tail");
    case Flag::includeSubclipLabel: return QStringLiteral("Include subclip label");
    case Flag::includeSelectType: return QStringLiteral("Include select type token");
    }
    return {};
}

bool flagValue(const ExportNamingOptions& naming, Flag flag) { return naming.*member(flag); }

// `naming` is taken by value, so the caller's options stay as they were.
ExportNamingOptions withFlag(ExportNamingOptions naming, Flag flag, bool on) {
    naming.*member(flag) = on;
    return naming;
}

// A missing base name shows as an empty field, which withBaseNameText turns back into a missing
// one.
QString baseNameText(const ExportNamingOptions& naming) {
    return naming.baseName ? QString::fromStdString(*naming.baseName) : QString();
}

ExportNamingOptions withBaseNameText(ExportNamingOptions naming, const QString& text) {
    if (text.isEmpty())
        naming.baseName.reset();
    else
        naming.baseName = text.toStdString();
    return naming;
}

}  // namespace dorvik::naming_section
