/*
 * Checks how imported clips and their sidecar files get names that clash with nothing already
 * there. Plain functions number a stem or rename a sidecar, and a registry of reserved names hands
 * out clip and sidecar names as a pair.
 */
#include "import/ImportNaming.h"
#include "import/ImportTargetNames.h"

#include <gtest/gtest.h>

#include <set>

namespace dorvik {
namespace {

TEST(ImportNaming, UniqueNamesNumberTheStem) {
    const std::set<std::string> taken = {"A001 (2).MOV"};
    auto isTaken = [&](const std::string& n) { return taken.contains(n); };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A001.MOV", "A001 (3).MOV"}, {"clip", "clip (2)"}, {"clip.tar.gz", "clip.tar (2).gz"}, {".hidden", ".hidden (2)"}};
    // Numbering starts at 2 even if the plain name is free, goes before the last extension, and
    // treats a leading dot as part of the stem.
    for (const auto& [name, expected] : cases) EXPECT_EQ(import_naming::uniqueName(name, isTaken), expected) << name;
}

TEST(ImportNaming, RenamedSidecarsKeepWhatFollowedTheClipStem) {
    using import_naming::renamedSidecarName;
    EXPECT_EQ(renamedSidecarName("/card/C0001M01.XML", "C0001", "C0001 (2)"), "C0001 (2)M01.XML");
    EXPECT_EQ(renamedSidecarName("/card/C0001.xmp", "C0001", "C0001 (2)"), "C0001 (2).xmp");
    // Without an exact match the "M01" is lost and only the extension survives.
    EXPECT_EQ(renamedSidecarName("/card/c0001M01.XML", "C0001", "C0001 (2)"), "C0001 (2).XML") << "stem match is exact";
}

TEST(ImportTargetNames, ClaimsAreFreeOfLetterCaseAcrossClipsAndSidecars) {
    ImportTargetNames names;
    names.reserve("a001.mov");
    const auto first = names.claim("A001.MOV", std::nullopt, "A001.MOV", std::nullopt);
    EXPECT_EQ(first.name, "A001 (2).MOV");
    EXPECT_FALSE(first.sidecarName);
    names.reserve("b001 (2)m01.xml");
    names.reserve("B001.MP4");
    // Number 2 is free for the clip but taken for its sidecar, so both move to 3.
    const auto second = names.claim("B001.MP4", "B001M01.XML", "B001.MP4", std::filesystem::path("/card/B001M01.XML"));
    EXPECT_EQ(second.name, "B001 (3).MP4");
    EXPECT_EQ(second.sidecarName, "B001 (3)M01.XML");
    EXPECT_TRUE(names.taken("b001 (3).mp4") && names.taken("B001 (3)m01.xml"));
}

}  // namespace
}  // namespace dorvik
