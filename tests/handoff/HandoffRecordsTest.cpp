/*
 * Checks the plain value types of a hand-off without running one: the plan's counts and size
 * estimate, the texts of its enumerations, the names in its failures, and equality with matching
 * hashes. Plans are built from compact table rows through planOf, so each case shows only the
 * numbers that affect the result. The hash checks matter because reports are also kept in
 * unordered sets, where values that compare equal must hash alike.
 */
#include "handoff/HandoffPlan.h"
#include "handoff/HandoffProgress.h"
#include "handoff/HandoffRowFailure.h"
#include "handoff/HandoffRowOutcome.h"
#include "support/HashFollowsEquality.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include <cmath>
#include <limits>

using namespace dorvik;

namespace {

// The table below fills this by position, so the order of the fields matters. An empty optional
// means the value is unknown, which the estimate treats differently from a known one.
struct ClipSpec {
    bool whole = false;
    std::optional<int64_t> fileSize;
    std::optional<int64_t> bitRate;
    double duration = 0;
    std::vector<std::pair<double, double>> subclips;  // in and out
};

// All clips share one id and the subclips have none, because the counts and the estimate are
// expected to depend only on sizes, rates and times.
HandoffPlan planOf(const std::vector<ClipSpec>& specs) {
    HandoffPlan plan;
    for (const auto& spec : specs) {
        HandoffClip clip;
        clip.video.id = "clip";
        clip.video.fileSizeBytes = spec.fileSize;
        clip.video.bitRateBps = spec.bitRate;
        clip.video.durationSeconds = spec.duration;
        clip.isWholeClipSelected = spec.whole;
        for (const auto& [in, out] : spec.subclips) {
            Subclip subclip;
            subclip.inSeconds = in;
            subclip.outSeconds = out;
            clip.standaloneSubclips.push_back(subclip);
        }
        plan.clips.push_back(clip);
    }
    return plan;
}

}  // namespace

TEST(HandoffRecordsTest, PlanCounts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three ranges of this length at 8 bits per second, one byte per second, add up to 3e308. That
    // is beyond the largest double, about 1.8e308, so the sum becomes infinite and the estimate
    // must be 0.
    const double huge = 1e308;
    struct Case {
        const char* what;
        std::vector<ClipSpec> clips;
        int64_t wholeClips;
        int64_t rows;
        int64_t bytes;
    };
    // Without a bit rate, a subclip takes its share of the file: 1000 bytes over 10 s for 2 s
    // gives 200. With one, 8000 bits per second is 1000 bytes per second, so 2 s gives 2000
    // whatever the file size. In "clips add up", 100 + 50 + half of 50 makes 175. In the capped
    // case, 8e18 + 2e18 exceeds what int64_t can hold, about 9.22e18, so the result stops at 9e18.
    const Case cases[] = {
        {"no clips", {}, 0, 0, 0},
        {"subclips only", {{false, 1000, {}, 10, {{0, 1}, {2, 3}}}}, 0, 2, 200},
        {"whole clip at its file size", {{true, 5000, {}, 10, {}}}, 1, 1, 5000},
        {"negative file size counts 0", {{true, -5, {}, 10, {}}}, 1, 1, 0},
        {"no file size: subclips by bit rate", {{true, {}, 8000, 10, {{1, 3}}}}, 1, 2, 2000},
        {"bit rate wins over the file share", {{false, 1'000'000, 8000, 10, {{0, 2}}}}, 0, 1, 2000},
        {"bit rate 0 falls back to the file share", {{false, 1'000'000, 0, 10, {{0, 2}}}}, 0, 1, 200'000},
        {"out before in counts 0", {{false, 1'000'000, 8000, 10, {{5, 2}}}}, 0, 1, 0},
        {"NaN range counts 0", {{false, 1'000'000, 8000, 10, {{nan, 2}}}}, 0, 1, 0},
        {"no duration and no bit rate count nothing", {{false, 1'000'000, {}, 0, {{0, 2}}}}, 0, 1, 0},
        {"clips add up", {{true, 100, {}, 1, {}}, {true, 50, {}, 1, {{0, 0.5}}}}, 2, 3, 175},
        {"fraction truncated", {{false, 10, {}, 3, {{0, 1}}}}, 0, 1, 3},
        {"capped at 9e18", {{true, 8'000'000'000'000'000'000, {}, 1, {}}, {true, 2'000'000'000'000'000'000, {}, 1, {}}},
         2, 2, 9'000'000'000'000'000'000},
        {"not finite gives 0", {{false, {}, 8, 1, {{0, huge}, {0, huge}, {0, huge}}}}, 0, 3, 0},
    };
    for (const auto& c : cases) {
        const auto plan = planOf(c.clips);
        EXPECT_EQ(plan.wholeClipCount(), c.wholeClips) << c.what;
        // A subclip counts as a row even if its range adds no bytes, as in the reversed and NaN
        // cases.
        EXPECT_EQ(plan.rowCount(), c.rows) << c.what;
        EXPECT_EQ(plan.estimatedBytes(), c.bytes) << c.what;
    }
}

TEST(HandoffRecordsTest, EnumerationTexts) {
    EXPECT_EQ(toString(HandoffOutputMode::primaryOnly), "primary-only");
    EXPECT_EQ(toString(HandoffOutputMode::primaryAndHd), "primary-and-hd");
    EXPECT_EQ(enumFromString<HandoffOutputMode>("primary-and-hd"), HandoffOutputMode::primaryAndHd);
    // An unknown text gives an empty result, not a default mode.
    EXPECT_EQ(enumFromString<HandoffOutputMode>("hd-only"), std::nullopt);

    using Phase = HandoffProgress::Phase;
    // Phases are spelled like their enumerators, unlike the hyphenated output modes. The last two
    // entries show that matching is exact: a hyphenated form or a capital letter is not accepted.
    const std::pair<const char*, std::optional<Phase>> phases[] = {
        {"starting", Phase::starting},
        {"copyingMedia", Phase::copyingMedia},
        {"extractingSubclip", Phase::extractingSubclip},
        {"generatingThumbnail", Phase::generatingThumbnail},
        {"generatingFilmstrip", Phase::generatingFilmstrip},
        {"copyingHD", Phase::copyingHD},
        {"writingProject", Phase::writingProject},
        {"done", Phase::done},
        {"copying-media", std::nullopt},
        {"Done", std::nullopt},
    };
    for (const auto& [text, phase] : phases) {
        EXPECT_EQ(enumFromString<Phase>(text), phase) << text;
        // Only the valid texts are converted back, since the rejected ones have no phase to print.
        if (phase) {
            EXPECT_EQ(toString(*phase), text);
        }
    }
}

TEST(HandoffRecordsTest, ProgressEqualityComparesEveryField) {
    const HandoffProgress base{1, 4, "A001.mov", HandoffProgress::Phase::copyingMedia, 10, 100, 0.5};
    EXPECT_EQ(base, base);
    auto later = base;
    later.rowProgress = 0.6;
    EXPECT_NE(base, later);
    // The two zeros have different bit patterns but compare equal as numbers, so equality must not
    // work on raw bytes.
    auto negativeZero = base;
    negativeZero.rowProgress = -0.0;
    auto positiveZero = base;
    positiveZero.rowProgress = 0.0;
    EXPECT_EQ(negativeZero, positiveZero);
    auto otherBytes = base;
    otherBytes.bytesDone = 11;
    EXPECT_NE(base, otherBytes);
}

TEST(HandoffRecordsTest, FailuresNameTheirRow) {
    VideoItem clip;
    clip.id = "C1";
    clip.fileName = "A001.mov";
    EXPECT_EQ(HandoffRowFailure::forClip(clip, "Cancelled", true),
              (HandoffRowFailure{"C1", "A001.mov", "Cancelled", true}));

    Subclip subclip;
    subclip.id = "S3";
    subclip.creationIndex = 3;
    // Without a label, the creation index supplies the name. Once the label is set below, it
    // replaces that name entirely.
    EXPECT_EQ(HandoffRowFailure::forSubclip(subclip, "Cancelled", true).videoFileName, "Subclip 3");
    subclip.label = "Ending";
    EXPECT_EQ(HandoffRowFailure::forSubclip(subclip, "Broken", false),
              (HandoffRowFailure{"S3", "Ending", "Broken", false}));
}

TEST(HandoffRecordsTest, RecordsHashOverTheFieldsTheirEqualityCompares) {
    const HandoffProgress progress{1, 4, "A001.mov", HandoffProgress::Phase::copyingMedia, 10, 100, 0.5};
    const HandoffRowOutcome outcome{"C1", "/P/media/A001.mov", "/P/media/HD/A001.mp4"};
    const HandoffRowFailure failure{"S3", "Ending", "Cancelled", true};
    HandoffClip clip;
    clip.video.id = "C1";
    clip.video.fileName = "A001.mov";
    clip.isWholeClipSelected = true;
    // emplace_back returns the new element, so the id is set on the subclip inside the clip and
    // not on a copy.
    clip.standaloneSubclips.emplace_back().id = "S3";

    test::expectHashFollowsEquality(progress);
    test::expectHashFollowsEquality(outcome);
    test::expectHashFollowsEquality(failure);
    test::expectHashFollowsEquality(clip);

    // A repeated report is dropped by a set as by the screen's equality; 0.0 and -0.0 are one report.
    auto atZero = progress;
    atZero.rowProgress = 0.0;
    auto atNegativeZero = progress;
    atNegativeZero.rowProgress = -0.0;
    auto later = progress;
    later.rowProgress = 0.6;
    // Five values go in and three stay: progress is given twice, and the two zeros collapse into
    // one. That needs 0.0 and -0.0 to hash alike as well as compare equal.
    const std::unordered_set<HandoffProgress> reports{progress, atZero, atNegativeZero, later, progress};
    EXPECT_EQ(reports.size(), 3u);

    // The same text in another field is another value.
    const HandoffRowOutcome moved{"C1", "/P/media/HD/A001.mp4", "/P/media/A001.mov"};
    // The two paths are only swapped, so a hash that combined its fields without regard to order,
    // such as a plain XOR, would give the same result for both.
    EXPECT_NE(std::hash<HandoffRowOutcome>{}(moved), std::hash<HandoffRowOutcome>{}(outcome));
}
