/*
 * Checks the functions that turn a clip's data into what its list row draws: the length text and
 * where it sits, the badges, the HD mark and the thumbnail's path. Most of the checks run down a
 * table of cases and print the case on failure. Real files in a temporary folder stand behind the
 * HD and thumbnail checks, because those answers depend on what is on disk.
 */
#include "workspace/ClipRowContent.h"

#include "support/Samples.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dorvik;
using clip_row::Badge;
namespace fs = std::filesystem;

// Fractions are cut, not rounded: 59.9 stays 0:59 and 3599.5 stays 59:59. Hours appear from 3600
// on, so 3725 = 3600 + 2 × 60 + 5 reads 1:02:05. Zero, negative and non-finite lengths give a
// dash, while 0.4 is a real length and gives 0:00.
TEST(ClipRowContent, DurationLabels) {
    const struct {
        double seconds;
        const char* label;
    } cases[] = {
        {0, "—"},
        {-1, "—"},
        {std::numeric_limits<double>::quiet_NaN(), "—"},
        {std::numeric_limits<double>::infinity(), "—"},
        {0.4, "0:00"},
        {59.9, "0:59"},
        {3599.5, "59:59"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {36000 + 61, "10:01:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(clip_row::formatClipDuration(c.seconds), c.label) << c.seconds;
}

TEST(ClipRowContent, DurationGoesUnderAThumbnailItWouldMostlyCover) {
    using clip_row::DurationPlace;
    // The width limit is twice the label's: 80 = 2 × 40 still holds it, 79 does not. Height counts
    // separately, as 96 × 30 fails although 96 is wide enough.
    const struct {
        double thumbWidth, thumbHeight, labelWidth, labelHeight;
        DurationPlace place;
    } cases[] = {
        {96, 54, 40, 19, DurationPlace::overThumbnail},   // the full-size thumbnail
        {80, 45, 40, 19, DurationPlace::overThumbnail},   // exactly half as wide
        {79, 44.4, 40, 19, DurationPlace::underThumbnail},
        {58, 32.6, 40, 19, DurationPlace::underThumbnail},  // the usual column's thumbnail
        {96, 30, 40, 19, DurationPlace::underThumbnail},    // too low, however wide
    };
    for (const auto& c : cases)
        EXPECT_EQ(clip_row::durationPlace(c.thumbWidth, c.thumbHeight, c.labelWidth, c.labelHeight), c.place)
            << c.thumbWidth << "×" << c.thumbHeight;
}

TEST(ClipRowContent, BadgesInRowOrderEachUnderItsCondition) {
    test::TempDir dir;
    // One byte is enough: the HD badge asks for a file at the path, not for playable media.
    test::writeFile(dir / "hd.mov", "x");
    using K = Badge::Kind;

    VideoItem plain = test::smallClip("a");
    EXPECT_TRUE(clip_row::clipBadges(plain).empty());

    VideoItem full = test::smallClip("b", 2);
    full.rating = 5;
    full.favorite = true;
    full.hasSpeech = true;
    // All three marks are set at once to show that none hides another: S, R and X each get a
    // letter.
    full.selectedForExport = full.reviewed = full.rejected = true;
    full.hdPath = (dir / "hd.mov").string();
    // Comparing whole vectors checks the order as well as the contents, so moving a badge in the
    // row fails here.
    EXPECT_EQ(clip_row::clipBadges(full),
              (std::vector<Badge>{{K::stars, "★★★★★"}, {K::favorite, ""}, {K::speech, ""}, {K::letter, "S"},
                                  {K::letter, "R"}, {K::letter, "X"}, {K::hd, "HD"}, {K::subclipCount, "2 subclips"}}));

    VideoItem some = test::smallClip("c", 1);
    some.rating = 2;
    // A clip known to have no speech gets no speech badge. One subclip also takes the singular
    // text.
    some.hasSpeech = false;
    some.reviewed = true;
    EXPECT_EQ(clip_row::clipBadges(some),
              (std::vector<Badge>{{K::stars, "★★"}, {K::letter, "R"}, {K::subclipCount, "1 subclip"}}));
}

// A file whose facts were read and held nothing (cut short, damaged, not media) leads the row with a
// warning; a clip whose facts have not been read yet, or that holds a picture or sound, shows none.
TEST(ClipRowContent, UnreadableFileLeadsTheBadgesWithAWarning) {
    using K = Badge::Kind;
    const auto clip = [](bool read, double seconds, std::optional<std::string> codec,
                         std::optional<std::string> audio) {
        VideoItem c = test::smallClip("a");
        // The rating gives each case a badge of its own, so the list is never empty and the
        // warning's place in front of it can be checked.
        c.rating = 2;
        // Having any value here, even unknown, is what marks the facts as read; left unset, the
        // clip counts as not read yet.
        if (read) c.detectedLogFormat = DetectedLogFormat::unknown;
        c.durationSeconds = seconds;
        c.codec = std::move(codec);
        c.audioCodec = std::move(audio);
        return c;
    };
    // The warning needs all three at once: facts read, no duration, no track. Each unwarned row
    // breaks at least one of these, and the last two show that a track or a duration alone is
    // enough.
    const struct {
        const char* what;
        VideoItem clip;
        bool warned;
    } cases[] = {
        {"read, nothing found", clip(true, 0, {}, {}), true},
        {"facts not read yet", clip(false, 0, {}, {}), false},
        {"video", clip(true, 2, "avc1", {}), false},
        {"sound only", clip(true, 2, {}, "aac "), false},
        {"a track but no duration", clip(true, 0, "avc1", {}), false},
        {"a duration from elsewhere but no track", clip(true, 3, {}, {}), false},
    };
    for (const auto& c : cases) {
        const std::vector<Badge> badges = clip_row::clipBadges(c.clip);
        // Stops before front() and back(), which are undefined on an empty vector.
        ASSERT_FALSE(badges.empty()) << c.what;
        EXPECT_EQ(badges.front().kind == K::unreadable, c.warned) << c.what;
        // The stars still close the list, so the warning is added to the other badges and does not
        // replace them.
        EXPECT_EQ(badges.back(), (Badge{K::stars, "★★"})) << c.what;
    }
}

TEST(ClipRowContent, HdBadgeOnlyForAFileThatIsThere) {
    test::TempDir dir;
    test::writeFile(dir / "hd.mov", "x");
    VideoItem clip = test::smallClip("a");
    const struct {
        std::optional<std::string> hdPath;
        bool shown;
    } cases[] = {
        {std::nullopt, false},
        {"", false},
        {(dir / "gone.mov").string(), false},
        {(dir / "hd.mov").string(), true},
    };
    // One clip is reused and only its path changes, so the path alone decides the answer.
    for (const auto& c : cases) {
        clip.hdPath = c.hdPath;
        EXPECT_EQ(clip_row::hasHDCopyOnDisk(clip), c.shown) << c.hdPath.value_or("<none>");
    }
}

TEST(ClipRowContent, ThumbnailPrefersRotatedThenGradedThenStoredInsideTheCache) {
    test::TempDir dir;
    Project project = test::smallProject(1);
    project.filePath = (dir / "shoot.qvdorvik").string();
    const fs::path cache = dir / ".qvdorvik-cache";
    // Only the turned and graded pictures are written. The stored c0.jpg is left out, so the later
    // check on it shows that its path is returned without the file being there.
    test::writeFile(cache / "thumbnails" / "c0.rotated.jpg", "r");
    test::writeFile(cache / "thumbnails" / "c0.color.jpg", "g");
    VideoItem clip = project.videos[0];
    clip.thumbnailPath = "thumbnails/c0.jpg";
    ColorAdjustment grade;
    grade.enabled = true;
    clip.colorAdjustment = grade;

    EXPECT_EQ(clip_row::rowThumbnailPath(nullptr, clip), std::nullopt) << "no project, placeholder";
    // The grade is still enabled and its picture exists, so this shows the turned picture winning
    // over the graded one.
    clip.manualRotationDegrees = 90;
    EXPECT_EQ(clip_row::rowThumbnailPath(&project, clip), cache / "thumbnails" / "c0.rotated.jpg");
    // Zero degrees counts as not turned, even with the turned picture still on disk.
    clip.manualRotationDegrees = 0;
    EXPECT_EQ(clip_row::rowThumbnailPath(&project, clip), cache / "thumbnails" / "c0.color.jpg");
    clip.colorAdjustment.reset();
    EXPECT_EQ(clip_row::rowThumbnailPath(&project, clip), cache / "thumbnails" / "c0.jpg");
    // A stored path must stay inside the cache: one climbs out with "..", the next is absolute,
    // and joining an absolute path to the cache folder would drop the folder.
    clip.thumbnailPath = "../elsewhere.jpg";
    EXPECT_EQ(clip_row::rowThumbnailPath(&project, clip), std::nullopt);
    clip.thumbnailPath = "/etc/passwd";
    EXPECT_EQ(clip_row::rowThumbnailPath(&project, clip), std::nullopt);
}
