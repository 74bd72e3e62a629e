/*
 * Checks which files subclip_thumbnail::locate names for a subclip: a primary chosen from the
 * rotated, graded and base variants, and a fallback taken from the parent clip. Each test builds a
 * project path in a temporary directory, and the expected files lie in the cache folder beside it.
 * The choice rests both on the parent's settings and on which variants exist on disk.
 */
#include "review/SubclipThumbnailLocation.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

struct Files {
    bool base = false, color = false, rotated = false;
};

}  // namespace

TEST(SubclipThumbnailLocation, RotatedThenGradedThenBaseFile) {
    const struct {
        const char* name;
        std::optional<int64_t> rotation;
        std::optional<bool> gradeEnabled;  // absent: no grade
        Files files;
        const char* primary;
    } cases[] = {
        {"rotation and grade, both variants", 90, true, {true, true, true}, "S1.rotated.jpg"},
        {"rotation 0 is no rotation", 0, true, {true, true, true}, "S1.color.jpg"},
        {"rotation without its file, grade disabled", 90, false, {false, true, false}, "S1.jpg"},
        {"rotation without its file falls to the grade", 180, true, {false, true, false}, "S1.color.jpg"},
        {"grade without its file", std::nullopt, true, {false, false, false}, "S1.jpg"},
        {"no rotation, no grade, rotated file ignored", std::nullopt, std::nullopt, {false, false, true}, "S1.jpg"},
        {"nothing on disk", std::nullopt, std::nullopt, {}, "S1.jpg"},
    };
    // Each case needs its own directory: the rotated file left by the first case would otherwise
    // win in the third, which has a rotation of 90 but expects S1.jpg.
    for (const auto& c : cases) {
        test::TempDir dir;
        Project project;
        project.filePath = (dir / "Shoot.qvdorvik").string();
        const fs::path thumbs = dir / ".qvdorvik-cache" / "subclip-thumbs";
        // The content is no image, so the choice can rest only on a file being there. The base
        // name is the last resort and is returned even when that file is missing.
        if (c.files.base) test::writeFile(thumbs / "S1.jpg", "x");
        if (c.files.color) test::writeFile(thumbs / "S1.color.jpg", "x");
        if (c.files.rotated) test::writeFile(thumbs / "S1.rotated.jpg", "x");
        VideoItem parent;
        parent.id = "C1";
        parent.manualRotationDegrees = c.rotation;
        if (c.gradeEnabled) {
            parent.colorAdjustment.emplace();
            parent.colorAdjustment->enabled = *c.gradeEnabled;
        }
        Subclip subclip;
        subclip.id = "S1";
        const auto location = subclip_thumbnail::locate(&project, parent, subclip);
        EXPECT_EQ(location.primary, thumbs / c.primary) << c.name;
    }
}

TEST(SubclipThumbnailLocation, FallbackIsTheParentsThumbnailAndNothingWithoutAProject) {
    test::TempDir dir;
    Project project;
    project.filePath = (dir / "Shoot.qvdorvik").string();
    VideoItem parent;
    parent.id = "C1";
    Subclip subclip;
    subclip.id = "S1";
    EXPECT_EQ(subclip_thumbnail::locate(&project, parent, subclip).fallback, std::nullopt);
    // The stored path is relative to the cache folder, not to the project file's directory.
    parent.thumbnailPath = "thumbnails/C1.jpg";
    EXPECT_EQ(subclip_thumbnail::locate(&project, parent, subclip).fallback,
              dir / ".qvdorvik-cache" / "thumbnails" / "C1.jpg");
    // The parent has a thumbnail path by now, yet without a project there is no folder to resolve
    // it against, so both paths stay empty.
    EXPECT_EQ(subclip_thumbnail::locate(nullptr, parent, subclip), subclip_thumbnail::Location{});
}
