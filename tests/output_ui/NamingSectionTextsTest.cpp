/*
 * Checks the naming section's helpers, which translate between naming options and what the form
 * shows: the base name field, the checkboxes, and the order of the two choice lists. The with
 * functions return a changed copy, so the tests compare options before and after.
 */
#include "output_ui/NamingSectionTexts.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace dorvik;
using naming_section::Flag;

// Emptiness is judged on the raw text, without trimming: three spaces are stored as a name, and
// just the empty string clears it.
TEST(NamingSectionTexts, BaseNameFieldStoresNoneForEmptyTextAndKeepsSpaces) {
    ExportNamingOptions naming;
    EXPECT_EQ(naming_section::baseNameText(naming), "");
    naming = naming_section::withBaseNameText(naming, "   ");
    EXPECT_EQ(naming.baseName, std::optional<std::string>("   "));
    EXPECT_EQ(naming_section::baseNameText(naming), "   ");
    naming = naming_section::withBaseNameText(naming, " Shoot ");
    EXPECT_EQ(naming.baseName, std::optional<std::string>(" Shoot "));
    naming = naming_section::withBaseNameText(naming, "");
    EXPECT_FALSE(naming.baseName.has_value());
}

TEST(NamingSectionTexts, EachCheckboxWritesItsOwnField) {
    const Flag flags[] = {Flag::keepOriginalForWholeVideos, Flag::includeShootDate, Flag::includeOriginalFilename,
                          Flag::includeOriginalFileNumber, Flag::includeSubclipLabel, Flag::includeSelectType};
    for (Flag flag : flags) {
        const ExportNamingOptions before;
        // Toggling away from the default works whichever way a flag starts, so the test need not
        // know the defaults.
        const ExportNamingOptions after = naming_section::withFlag(before, flag, !naming_section::flagValue(before, flag));
        EXPECT_NE(naming_section::flagValue(after, flag), naming_section::flagValue(before, flag));
        // Nothing else moved: flipping back gives the starting value.
        EXPECT_EQ(naming_section::withFlag(after, flag, naming_section::flagValue(before, flag)), before);
        EXPECT_FALSE(naming_section::flagText(flag).isEmpty());
    }
}

TEST(NamingSectionTexts, PickerAndMenuOrder) {
    QStringList presets;
    // The order is checked through the visible texts; the values paired with them are not
    // compared.
    for (const auto& [preset, text] : naming_section::presetChoices()) presets << text;
    EXPECT_EQ(presets, (QStringList{"Keep original", "Project name and number", "Custom"}));
    QStringList numbering;
    for (const auto& [mode, text] : naming_section::numberingChoices()) numbering << text;
    EXPECT_EQ(numbering, (QStringList{"Off", "Sequential (001…)", "Original file number"}));
    EXPECT_FALSE(naming_section::showsOptionsPanel(NamingPreset::keepOriginal));
    EXPECT_FALSE(naming_section::showsOptionsPanel(NamingPreset::projectNameNumber));
    EXPECT_TRUE(naming_section::showsOptionsPanel(NamingPreset::custom));
}
