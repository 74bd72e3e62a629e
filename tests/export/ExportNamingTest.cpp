/*
 * Exercises the building of export file names in separate steps: cleaning one text, finding the
 * number in a source file's name, joining the chosen parts into a full name, and adding a suffix
 * when that name is taken. Inputs and expected outputs mostly sit in tables, and a failing row
 * prints its input. The option sets come from small helpers that the tests then adjust. The clock
 * is passed in as a function, so the time-based fallback gives a fixed result.
 */
#include "export/ExportNaming.h"
#include "export/NamingPreset.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::ExportNaming;
using Numbering = ExportNamingOptions::NumberingMode;

// Forbidden characters are dropped, not replaced: a tab gives "ab", not "a b". Runs of spaces fold
// into one, and dots and spaces are trimmed together, so ". ." ends up empty. A space before an
// inner dot stays.
TEST(ExportNamingTest, SanitizeComponent) {
    // The no-break space literal is closed before "b" because a hex escape takes in every hex
    // digit that follows, and b is one.
    const std::pair<std::string, std::string> cases[] = {
        {"  ..My:Clip/01  ", "MyClip01"},
        {"a\tb", "ab"},
        {"a  b", "a b"},
        {"a\xE2\x80\x83\xC2\xA0" "b", "a b"},  // em space and no-break space fold too
        {". .", ""},
        {"...", ""},
        {"", ""},
        {"back\\slash\x7F", "backslash"},
        {"Caf\xC3\xA9 .mov", "Caf\xC3\xA9 .mov"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(sanitizeComponent(input), expected) << input;
}

// A single capital letter stays with its digits (C0001), while a longer prefix ending in an
// underscore falls away (MVI_1234 gives 1234). Lower-case "a012" and two-letter "GX010123" give
// nothing, and neither does "clip-12" with its two digits. One extension is removed, so
// "x_B123.tar.mov" still ends in ".tar" and has no number at its end.
TEST(ExportNamingTest, OriginalFileNumber) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"C0001.MP4", "C0001"},       {"clip_A012.mov", "A012"}, {"MVI_1234.MOV", "1234"},
        {"A001C003_240512.mov", "240512"}, {"GX010123.MP4", std::nullopt}, {"clip-12.mov", std::nullopt},
        {"a012.mov", std::nullopt},   {"clip-0042", "0042"},     {"x_B123.tar.mov", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(originalFileNumber(name), expected) << name;
}

namespace {

ExportNamingOptions keepOriginal() { return ExportNamingOptions::startingValues(); }

ExportNamingOptions projectNameNumber(std::string base) {
    ExportNamingOptions o;
    o.keepOriginalForWholeVideos = false;
    o.baseName = std::move(base);
    o.includeOriginalFilename = false;
    o.numberingMode = Numbering::sequential;
    o.includeSubclipLabel = true;
    return o;
}

// With no part yielding text, the name falls back to the source's stem: "clip.take2.mov" comes
// back whole, and ".mov", which has no stem, becomes "untitled.mov".
ExportNamingOptions allOff() {
    ExportNamingOptions o;
    o.keepOriginalForWholeVideos = false;
    o.includeOriginalFilename = false;
    o.includeSubclipLabel = false;
    return o;
}

}  // namespace

TEST(ExportNamingTest, MakeFileName) {
    // The label has its own fallback: without one, the subclip's index gives "subclip-3", and a
    // blank label without an index gives "subclip-0".
    auto onlyLabel = allOff();
    onlyLabel.includeSubclipLabel = true;
    // All parts on shows their order: date, base name, row number, original file number, original
    // stem, label, type. The slash and outer spaces in the base name go, leaving "BeachDay".
    auto everything = projectNameNumber("  Beach/Day ");
    everything.includeShootDate = true;
    everything.includeOriginalFilename = true;
    everything.includeOriginalFileNumber = true;
    everything.includeSelectType = true;
    // Used as the numbering mode, a missing file number falls back to the row number: "clip.mov"
    // in row 1000 gives "1000". Padding to three digits is a minimum, so larger numbers are not
    // cut.
    auto fileNumberOrRow = allOff();
    fileNumberOrRow.numberingMode = Numbering::originalFileNumber;
    // Used as a mere part, a missing file number adds nothing, so "clip.mov" in row 5 keeps its
    // name.
    auto fileNumberOnlyWhenAsked = allOff();
    fileNumberOnlyWhenAsked.includeOriginalFileNumber = true;

    struct Case {
        FileNameRequest request;
        std::string expected;
    };
    const Case cases[] = {
        {{ExportRowKind::wholeClip, false, "A001.MOV", {}, {}, keepOriginal(), {}, 1}, "A001.MOV"},
        {{ExportRowKind::wholeClip, true, "A001.MOV", {}, {}, keepOriginal(), {}, 1}, "A001.mp4"},
        {{ExportRowKind::subclip, false, "C0001.MP4", "Wave", 2, projectNameNumber("Beach Day"), {}, 7},
         "Beach Day_007_Wave.MP4"},
        {{ExportRowKind::subclip, false, "C0001.MP4", {}, 3, onlyLabel, {}, 1}, "subclip-3.MP4"},
        {{ExportRowKind::subclip, false, "C0001.MP4", "   ", {}, onlyLabel, {}, 1}, "subclip-0.MP4"},
        {{ExportRowKind::wholeClip, false, ".mov", {}, {}, allOff(), {}, 1}, "untitled.mov"},
        {{ExportRowKind::wholeClip, true, ".mov", {}, {}, allOff(), {}, 1}, "untitled.mp4"},
        {{ExportRowKind::wholeClip, false, "clip.take2.mov", {}, {}, allOff(), {}, 1}, "clip.take2.mov"},
        {{ExportRowKind::subclip, true, "A001C003_0042.MOV", "Wave: big", 1, everything, "2024-05-12", 12},
         "2024-05-12_BeachDay_012_0042_A001C003_0042_Wave big_subclip.mp4"},
        {{ExportRowKind::wholeClip, false, "MVI_1234.MOV", {}, {}, fileNumberOrRow, {}, 5}, "1234.MOV"},
        {{ExportRowKind::wholeClip, false, "clip.mov", {}, {}, fileNumberOrRow, {}, 1000}, "1000.mov"},
        {{ExportRowKind::wholeClip, false, "MVI_1234.MOV", {}, {}, fileNumberOnlyWhenAsked, {}, 5}, "1234.MOV"},
        {{ExportRowKind::wholeClip, false, "clip.mov", {}, {}, fileNumberOnlyWhenAsked, {}, 5}, "clip.mov"},
        // The date is cleaned only as part of the whole name.
        {{ExportRowKind::wholeClip, true, "clip.mov", {}, {}, [] {
              auto o = allOff();
              o.includeShootDate = true;
              o.includeSelectType = true;
              return o;
          }(), "..2024/05/12", 1},
         "20240512_select.mp4"},
    };
    for (const auto& c : cases) EXPECT_EQ(makeFileName(c.request), c.expected) << c.request.sourceFileName;
}

// Taken names and stems are held in lower case and matched without regard to case, while the
// result keeps the proposed spelling. A taken stem blocks the name whatever its extension.
// Counting starts at 2.
TEST(ExportNamingTest, UniqueFileName) {
    struct Case {
        std::string proposed;
        Names names, stems;
        std::string expected;
    };
    const Case cases[] = {
        {"A001.MOV", {}, {}, "A001.MOV"},
        {"A001.MOV", {"a001.mov"}, {}, "A001 (2).MOV"},
        {"A001.MOV", {}, {"a001"}, "A001 (2).MOV"},
        {"A001.MOV", {"a001.mov", "a001 (2).mov"}, {}, "A001 (3).MOV"},
        {"A001.MOV", {"a001.mov"}, {"a001 (2)"}, "A001 (3).MOV"},
        {"Clip", {"clip"}, {}, "Clip (2)"},
        {"a001.MOV", {"a001.mov"}, {}, "a001 (2).MOV"},
    };
    for (const auto& c : cases) EXPECT_EQ(uniqueFileName(c.proposed, c.names, c.stems), c.expected) << c.proposed;
}

namespace {

Date fixedNow() { return Date(std::chrono::seconds(1'700'000'000)); }

// Takes the plain name and the numbers 2 to 9999. The upper bound has to match the last number
// uniqueFileName tries, or the fallback would not be reached.
Names allNumberedTaken() {
    Names names{"a.mov"};
    for (int n = 2; n <= 9999; ++n) names.insert("a (" + std::to_string(n) + ").mov");
    return names;
}

}  // namespace

TEST(ExportNamingTest, UniqueFileNameFallsBackToTheTimeWhenEveryNumberIsTaken) {
    auto names = allNumberedTaken();
    EXPECT_EQ(uniqueFileName("A.MOV", names, {}, &fixedNow), "A (1700000000).MOV");
    // The time-stamped name is tested like the numbered ones, by name and by stem.
    names.insert("a (1700000000).mov");
    // The fixed clock returns the same second again, so the number itself has to move on to
    // 1700000001.
    EXPECT_EQ(uniqueFileName("A.MOV", names, {}, &fixedNow), "A (1700000001).MOV");
    EXPECT_EQ(uniqueFileName("A.MOV", names, {"a (1700000001)"}, &fixedNow), "A (1700000002).MOV");
}

// Texts are matched exactly and differ in style by type: a row kind is hyphenated, a preset is
// spelled like its enumerator.
TEST(ExportNamingTest, EnumerationTexts) {
    EXPECT_EQ(toString(ExportRowKind::wholeClip), "whole-clip");
    EXPECT_EQ(enumFromString<ExportRowKind>("subclip"), ExportRowKind::subclip);
    EXPECT_FALSE(enumFromString<ExportRowKind>("wholeClip"));
    EXPECT_EQ(enumFromString<NamingPreset>("projectNameNumber"), NamingPreset::projectNameNumber);
    EXPECT_FALSE(enumFromString<NamingPreset>("keep-original"));
}
