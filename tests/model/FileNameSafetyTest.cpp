/*
 * Checks by tables of cases which identifiers and relative paths are accepted, when a path counts
 * as inside a root, and how rotations snap to quarter turns. The last test joins these rules in
 * the choice of a thumbnail: a rotated variant comes first, then a colour variant, then the stored
 * path, and an unsafe id or a stored path that leaves the cache gives no result. It needs real
 * files, since the variants are chosen by whether they exist.
 */
#include "support/Samples.h"

#include "model/FileNameSafety.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

using namespace dorvik;

TEST(FileNameSafety, Identifiers) {
    struct Case {
        std::string id;
        bool safe;
    };
    // Separators, NUL, the empty string and the two special names are refused; longer runs of dots
    // are ordinary names. The NUL case passes its length, because a plain literal would end after
    // the "a".
    const Case cases[] = {
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"/", false},
        {"a.b", true},
        {"...", true},
        {"C0FFEE-1", true},
        {std::string(500, 'x'), true},
    };
    for (const auto& c : cases) EXPECT_EQ(isSafeIdentifier(c.id), c.safe) << c.id;
}

TEST(FileNameSafety, RelativePaths) {
    struct Case {
        std::string path;
        bool safe;
    };
    // The limit counts the whole path, not its parts: 510 + 1 + 513 is 1024 and passes. Empty
    // parts are refused too, whether from a doubled or a trailing slash.
    const Case cases[] = {
        {"thumbnails/C1.jpg", true},
        {"a", true},
        {std::string(1024, 'a'), true},
        {std::string(1025, 'a'), false},
        {std::string(510, 'a') + "/" + std::string(513, 'b'), true},  // 1024 bytes in two parts
        {"", false},
        {"/abs/file", false},
        {"a/../b", false},
        {"../b", false},
        {"./b", false},
        {"a//b", false},
        {"a/b/", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"...", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isSafeRelativePath(c.path), c.safe) << c.path;
}

TEST(FileNameSafety, InsideRoot) {
    struct Case {
        const char* candidate;
        const char* root;
        bool inside;
    };
    // Dots are folded before comparing, so /x/b/../c/f becomes /x/c/f and is outside. The match
    // must end at a separator, which keeps /x/bc out of /x/b, and the root is not inside itself.
    const Case cases[] = {
        {"/x/b/f", "/x/b", true},
        {"/x/b/f", "/x/b/", true},
        {"/x/b", "/x/b", false},
        {"/x/b/", "/x/b", false},
        {"/x/b/.", "/x/b", false},
        {"/x/bc/f", "/x/b", false},
        {"/x/b/c/../f", "/x/b", true},
        {"/x/b/../b/f", "/x/b", true},
        {"/x/b/../c/f", "/x/b", false},
        {"/f", "/", true},
        {"/", "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPathInsideRoot(c.candidate, c.root), c.inside) << c.candidate << " in " << c.root;
}

TEST(FileNameSafety, RotationSnapsToQuarterTurns) {
    EXPECT_FALSE(snapRotationDegrees(std::nullopt));
    // After reduction to 0..359, 45 to 134 gives 90, 135 to 224 gives 180, 225 to 315 gives 270
    // and the rest 0. Note that 315 goes down although 45 goes up. For example, -1000 + 3 * 360 is
    // 80, so 90. INT64_MIN reduces to 352 and INT64_MAX to 7, both giving 0.
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 0},     {44, 0},    {45, 90},  {90, 90}, {134, 90},   {135, 180},     {224, 180},
        {225, 270}, {315, 270}, {316, 0},  {359, 0}, {360, 0},    {405, 90},      {-90, 270},
        {-45, 270}, {-44, 0},   {-360, 0}, {720, 0}, {-1000, 90}, {INT64_MIN, 0}, {INT64_MAX, 0},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(snapRotationDegrees(in), out) << in;
}

TEST(VideoItem, ThumbnailChoice) {
    test::TempDir dir;
    const auto cache = dir.path() / ".qvdorvik-cache";
    const auto thumbs = cache / "thumbnails";
    // No C1.jpg is written, yet cases below expect its path: unlike the variants, the stored path
    // is returned without the file having to exist.
    test::writeFile(thumbs / "C1.rotated.jpg", "r");
    test::writeFile(thumbs / "C1.color.jpg", "c");

    auto clip = test::sampleClip("C1");  // rotation 90, enabled grade, thumbnailPath "thumbnails/C1.jpg"
    EXPECT_EQ(clip.resolvedThumbnailPath(cache), thumbs / "C1.rotated.jpg");

    struct Case {
        const char* what;
        void (*change)(VideoItem&);
        std::optional<std::filesystem::path> expected;  // relative to the temporary folder
    };
    const std::filesystem::path rel = ".qvdorvik-cache/thumbnails";
    const Case cases[] = {
        {"rotation 0 skips the rotated variant", [](VideoItem& c) { c.manualRotationDegrees = 0; },
         rel / "C1.color.jpg"},
        {"disabled grade skips the colour variant",
         [](VideoItem& c) {
             c.manualRotationDegrees.reset();
             c.colorAdjustment->enabled = false;
         },
         rel / "C1.jpg"},
        {"an unsafe id gives nothing", [](VideoItem& c) { c.id = "../C1"; }, std::nullopt},
        {"a stored path climbing out",
         [](VideoItem& c) {
             c.manualRotationDegrees.reset();
             c.colorAdjustment.reset();
             // Taken from the cache folder this ends one level above it, at x.jpg in the temporary
             // folder.
             c.thumbnailPath = "thumbnails/../../x.jpg";
         },
         std::nullopt},
        {"a single dot is the cache itself",
         [](VideoItem& c) {
             c.manualRotationDegrees.reset();
             c.colorAdjustment.reset();
             c.thumbnailPath = ".";
         },
         std::nullopt},
        {"an empty stored path",
         [](VideoItem& c) {
             c.manualRotationDegrees.reset();
             c.colorAdjustment.reset();
             c.thumbnailPath = "";
         },
         std::nullopt},
        {"an absolute path outside",
         [](VideoItem& c) {
             c.manualRotationDegrees.reset();
             c.colorAdjustment.reset();
             c.thumbnailPath = "/etc/passwd";
         },
         std::nullopt},
        {"a stored path standardised",
         [](VideoItem& c) {
             c.manualRotationDegrees.reset();
             c.colorAdjustment.reset();
             c.thumbnailPath = "thumbnails/./x/../C9.jpg";
         },
         rel / "C9.jpg"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one change does not carry over into the next.
        auto v = clip;
        c.change(v);
        auto expected = c.expected ? std::optional(dir.path() / *c.expected) : std::nullopt;
        EXPECT_EQ(v.resolvedThumbnailPath(cache), expected) << c.what;
    }
    // An absolute stored path inside the cache is returned; an enabled grade without a colour file falls through.
    auto v = clip;
    // No variant files exist for C2, so its rotation and its grade are both passed over.
    v.id = "C2";
    v.thumbnailPath = (thumbs / "C2.jpg").string();
    EXPECT_EQ(v.resolvedThumbnailPath(cache), thumbs / "C2.jpg");
}
