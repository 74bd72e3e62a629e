// The headless side of the hand-off screens: configure captions, package preview, contents summary and
// clip lines; running position, fraction and phase texts; done headlines and badge counts.
#include "output_ui/HandoffConfigureTexts.h"
#include "output_ui/HandoffDoneTexts.h"
#include "output_ui/HandoffRunningTexts.h"

#include "output_ui/ExportRunningTexts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// Only the id and the two times are set; the other Subclip fields keep their defaults, which is
// enough for code that counts subclips and measures their length.
Subclip subclip(const std::string& id, double in, double out) {
    Subclip s;
    s.id = id;
    s.inSeconds = in;
    s.outSeconds = out;
    return s;
}

// The lengths matter for size estimates: the video lasts 10 seconds and each subclip spans 0 to 1,
// a tenth of it. Subclip ids grow from the clip id, so clip "a" with two subclips gets "as0" and
// "as1". A byte count of 0 leaves the file size at its default instead of storing a zero, which is
// how a clip of unknown size is made.
HandoffClip planClip(const std::string& id, bool whole, std::size_t subclips, int64_t bytes = 0) {
    HandoffClip clip;
    clip.video.id = id;
    clip.video.fileName = id + ".mov";
    clip.video.durationSeconds = 10;
    if (bytes) clip.video.fileSizeBytes = bytes;
    clip.isWholeClipSelected = whole;
    for (std::size_t i = 0; i < subclips; ++i) clip.standaloneSubclips.push_back(subclip(id + "s" + std::to_string(i), 0, 1));
    return clip;
}

// Takes the clips by value and moves them in, so callers can pass a temporary list. The rest of
// the plan stays at its defaults, so destination and name play no part in the tests that use it.
HandoffPlan planOf(std::vector<HandoffClip> clips) {
    HandoffPlan plan;
    plan.clips = std::move(clips);
    return plan;
}

// index counts from 0, so index 2 of 12 is the third row. Passing 0 for `of` stands for a row
// whose byte total is not known, and row then carries the progress instead. The file name is
// fixed, which is why the expected position texts end in "A001.mov".
HandoffProgress report(int index, int total, uint64_t done, uint64_t of, double row,
                       HandoffProgress::Phase phase = HandoffProgress::Phase::copyingMedia) {
    HandoffProgress p;
    p.index = index;
    p.total = total;
    p.currentFilename = "A001.mov";
    p.phase = phase;
    p.bytesDone = done;
    p.bytesTotal = of;
    p.rowProgress = row;
    return p;
}

// The flag decides both the marker and the error text, so a cancelled row and a failed row differ
// in the same two fields throughout these tests.
HandoffRowFailure failure(const std::string& id, bool cancelled) {
    HandoffRowFailure f;
    f.videoId = id;
    f.videoFileName = id + ".mov";
    f.error = cancelled ? "Cancelled" : "Disk full";
    f.cancelled = cancelled;
    return f;
}

// Fills the rows and derives cancelledCount from them, but leaves the run-wide cancelled flag
// alone. A test about a cancelled run has to set that flag itself, since a cancelled row does not
// imply it here.
HandoffResult resultOf(std::size_t succeeded, std::vector<HandoffRowFailure> failed) {
    HandoffResult r;
    for (std::size_t i = 0; i < succeeded; ++i) {
        HandoffRowOutcome o;
        o.videoId = "ok" + std::to_string(i);
        o.destinationPath = "/out/P/media/ok" + std::to_string(i) + ".mov";
        r.succeeded.push_back(o);
    }
    // This count has to come before the move below, which empties the parameter; counting
    // afterwards would find no rows.
    for (const HandoffRowFailure& f : failed) r.cancelledCount += f.cancelled ? 1 : 0;
    r.failed = std::move(failed);
    return r;
}

}  // namespace

TEST(HandoffConfigureTexts, ColorCaptionFollowsModeThenBaking) {
    namespace hc = handoff_configure;
    using Mode = ExportBatch::Mode;
    // Fast copy cannot bake, whatever the stored choice says; the checkbox is disabled but keeps its value.
    EXPECT_EQ(hc::colorCaption(Mode::fastCopy, true), hc::colorCaption(Mode::fastCopy, false));
    // Checking just the opening words leaves the rest of each caption free to be reworded without
    // touching this test.
    EXPECT_TRUE(hc::colorCaption(Mode::fastCopy, true).startsWith("Fast copy preserves source bytes"));
    EXPECT_TRUE(hc::colorCaption(Mode::accurateTranscode, true).startsWith("Color correction is baked"));
    EXPECT_TRUE(hc::colorCaption(Mode::accurateTranscode, false).startsWith("Color correction is NOT baked"));
    EXPECT_FALSE(hc::bakeEnabled(Mode::fastCopy));
    EXPECT_TRUE(hc::bakeEnabled(Mode::accurateTranscode));
    // The mode caption names the quality, not the encoder preset behind it.
    EXPECT_EQ(hc::modeCaption(Mode::accurateTranscode),
              "H.264/AAC re-encode at highest quality. Frame-accurate trims; output is .mp4 always.");
    // No HD-only choice in a hand-off.
    ASSERT_EQ(hc::outputChoices().size(), 2u);
    // With the size pinned to two above, checking the second entry is safe from an index past the
    // end, because ASSERT_EQ leaves the test on a mismatch.
    EXPECT_EQ(hc::outputChoices()[1].second, "Primary + HD");
}

// The caption shows the folder name after cleaning, so the user sees what will be made on disk.
// Surrounding spaces go, and so do slashes and colons: "a:b/c" becomes "abc". "///" is cleaned
// down to nothing and falls back to "Selects". Without a destination the placeholder text stands,
// even though the name is already usable.
TEST(HandoffConfigureTexts, PackageCaptionPreviewsTheCleanedName) {
    const struct {
        std::optional<fs::path> destination;
        std::string name;
        const char* text;
    } cases[] = {
        {std::nullopt, "Shoot - Selects", "The handoff package will be created at <destination>/<name>/."},
        {fs::path("/out"), "Shoot - Selects", "The handoff package will be created at /out/Shoot - Selects/."},
        {fs::path("/out"), "  Shoot  ", "The handoff package will be created at /out/Shoot/."},
        {fs::path("/out"), "///", "The handoff package will be created at /out/Selects/."},
        {fs::path("/out"), "a:b/c", "The handoff package will be created at /out/abc/."},
    };
    // The name is added to the failure message because the loop's cases share one expectation, and
    // a bare mismatch would not tell which input caused it.
    for (const auto& c : cases)
        EXPECT_EQ(handoff_configure::packageCaption(c.destination, c.name), QString::fromUtf8(c.text)) << c.name;
}

// Clips counts whole-clip selections, so a clip with two subclips and no whole selection reads "0
// clips, 2 subclips". Outputs are the two counts added, 3 + 2 = 5 in the last case. Its size is
// 700 MB + 500 MB for the whole clips, plus two subclips of "b" at 1 of 10 seconds, 50 MB apiece:
// 1.3 GB. Clip "c" has no size and adds nothing.
TEST(HandoffConfigureTexts, ContentsSummaryCountsClipsSubclipsAndOutputs) {
    const struct {
        std::vector<HandoffClip> clips;
        const char* text;
    } cases[] = {
        {{}, "0 clips, 0 subclips → 0 outputs, ~0 bytes"},
        {{planClip("a", true, 1)}, "1 clip, 1 subclip → 2 outputs, ~0 bytes"},
        {{planClip("a", false, 2)}, "0 clips, 2 subclips → 2 outputs, ~0 bytes"},
        {{planClip("a", true, 0, 3'000)}, "1 clip, 0 subclips → 1 output, ~3 KB"},
        {{planClip("a", true, 0, 700'000'000), planClip("b", true, 2, 500'000'000), planClip("c", true, 0)},
         "3 clips, 2 subclips → 5 outputs, ~1.3 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(handoff_configure::contentsSummary(planOf(c.clips)), QString::fromUtf8(c.text));
    // No plan at all is told apart from an empty plan: the first gives a dash, the second a line
    // of zeros.
    EXPECT_EQ(handoff_configure::contentsSummary(std::nullopt), QString::fromUtf8("—"));
}

// The whole clip is named first and the subclips are appended with their own singular or plural.
// The icon follows the whole-clip flag alone, so adding subclips does not change it.
TEST(HandoffConfigureTexts, ClipLinesDescribeWholeClipsAndSubclips) {
    const struct {
        bool whole;
        std::size_t subclips;
        const char* text;
    } cases[] = {
        {true, 0, "clip"}, {true, 1, "clip + 1 subclip"}, {true, 3, "clip + 3 subclips"},
        {false, 1, "1 subclip"}, {false, 2, "2 subclips"},
    };
    for (const auto& c : cases) {
        const HandoffClip clip = planClip("a", c.whole, c.subclips);
        EXPECT_EQ(handoff_configure::clipDescription(clip), QString::fromUtf8(c.text));
        EXPECT_EQ(handoff_configure::showsWholeClipIcon(clip), c.whole);
    }
}

// The first argument carries the start conditions, which are decided elsewhere; the plan must
// additionally hold a clip. The three refusals each take away one thing from the accepted case, so
// a failing line points at the condition that was lost. An empty plan and a missing plan are both
// refused.
TEST(HandoffConfigureTexts, GenerateNeedsTheStartConditionsAndAClip) {
    const HandoffPlan some = planOf({planClip("a", true, 0)});
    EXPECT_TRUE(handoff_configure::generateEnabled(true, some));
    EXPECT_FALSE(handoff_configure::generateEnabled(false, some));
    EXPECT_FALSE(handoff_configure::generateEnabled(true, planOf({})));
    EXPECT_FALSE(handoff_configure::generateEnabled(true, std::nullopt));
}

// The fraction is finished rows plus the share of the current row, divided by the total. With 50
// of 100 bytes in row 0 of 2 that is 0.5 / 2 = 0.25, whereas the row progress of 0.9 would have
// given 0.45. The share is capped at a full row, so 300 of 100 bytes in row 1 of 2 gives (1 + 1) /
// 2 = 1. For 2 of 12 the result is 0.1666, cut to 16%.
TEST(HandoffRunningTexts, PositionFractionAndPercent) {
    const struct {
        HandoffProgress progress;
        const char* position;
        double fraction;
        const char* percent;
    } cases[] = {
        {report(2, 12, 0, 0, 0), "3 of 12: A001.mov", 2.0 / 12, "16%"},
        {report(0, 0, 0, 0, 0.5), "0 of 0: A001.mov", 0, "0%"},  // no rows: nothing done
        {report(4, 4, 0, 0, 0), "4 of 4: A001.mov", 1, "100%"},  // the row number stops at the total
        {report(0, 2, 50, 100, 0.9), "1 of 2: A001.mov", 0.25, "25%"},  // bytes win over the row progress
        {report(1, 2, 300, 100, 0), "2 of 2: A001.mov", 1, "100%"},     // more bytes than announced: row complete
        {report(0, 1, 0, 0, 0.999), "1 of 1: A001.mov", 0.999, "99%"},  // truncated, not rounded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handoff_running::positionText(c.progress), QString::fromUtf8(c.position));
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so the order in which the code
        // adds and divides does not matter.
        EXPECT_DOUBLE_EQ(handoff_running::overallFraction(c.progress), c.fraction) << c.position;
        EXPECT_EQ(handoff_running::percentText(c.progress), QString::fromUtf8(c.percent)) << c.position;
    }
}

TEST(HandoffRunningTexts, PhaseLabelsAndByteCounts) {
    using Phase = HandoffProgress::Phase;
    // The phase names and the words shown differ in places: copyingHD reads "Encoding HD copy".
    // The texts are therefore listed in full and not derived from the names.
    const std::pair<Phase, const char*> labels[] = {
        {Phase::starting, "Starting…"},
        {Phase::copyingMedia, "Copying media"},
        {Phase::extractingSubclip, "Extracting subclip"},
        {Phase::generatingThumbnail, "Generating thumbnail"},
        {Phase::generatingFilmstrip, "Generating filmstrip"},
        {Phase::copyingHD, "Encoding HD copy"},
        {Phase::writingProject, "Writing project file"},
        {Phase::done, "Row done"},
    };
    for (const auto& [phase, label] : labels) EXPECT_EQ(handoff_running::phaseLabel(phase), QString::fromUtf8(label));
    // A byte total of 0 gives no text at all, even with 5 bytes done, because there is nothing to
    // measure them against.
    EXPECT_FALSE(handoff_running::bytesText(report(0, 1, 5, 0, 0)));
    EXPECT_EQ(handoff_running::bytesText(report(0, 1, 1'500'000, 3'000'000, 0)), QStringLiteral("1.5 MB / 3 MB"));
    // The counts are shown as reported. Going past the total is capped in the overall fraction but
    // not here.
    EXPECT_EQ(handoff_running::bytesText(report(0, 1, 150, 100, 0)), QStringLiteral("150 bytes / 100 bytes"));
    // Kilobytes are shown as whole numbers, so 1,500 bytes reads "2 KB", while megabytes keep a
    // decimal, as in "1.5 MB" above.
    EXPECT_EQ(handoff_running::bytesText(report(0, 1, 1'500, 3'000, 0)), QStringLiteral("2 KB / 3 KB"));
}

// The order of precedence is general error, cancelled run, unreachable package, rows with issues,
// then plain completion. Several results below satisfy more than one of these on purpose, so that
// swapping two checks in the headline breaks a case. Cancelled rows count as issues: one failed
// and one cancelled row make "2 issues".
TEST(HandoffDoneTexts, HeadlineTakesTheFirstMatch) {
    HandoffResult general = resultOf(1, {failure("x", true)});
    general.generalError = "The package folder could not be created.";
    general.cancelled = true;
    HandoffResult cancelled = resultOf(1, {failure("x", false)});
    cancelled.cancelled = true;
    HandoffResult gone = resultOf(2, {failure("x", false)});
    gone.packageFolder = "/media/card/Trip";
    gone.packageFolderUnreachable = true;
    // Here the flag is set without a package folder. With no folder to be missing, the headline
    // must ignore the flag and report completion.
    HandoffResult noFolder = resultOf(2, {});
    noFolder.packageFolderUnreachable = true;
    const struct {
        std::optional<HandoffResult> result;
        const char* headline;
    } cases[] = {
        {std::nullopt, "Handoff complete"},
        {general, "Handoff failed"},  // a general error wins over cancellation
        {cancelled, "Handoff cancelled"},  // cancellation wins over failed rows
        {resultOf(3, {failure("x", false), failure("y", true)}), "Handoff finished with 2 issues"},
        {resultOf(0, {failure("x", false)}), "Handoff finished with 1 issue"},
        {resultOf(2, {}), "Handoff complete"},
        {gone, "Handoff finished, but the package is no longer reachable"},  // wins over failed rows
        {noFolder, "Handoff complete"},
    };
    // A missing result is passed as a null pointer, which the headline has to accept; it then
    // gives the plain completion text.
    for (const auto& c : cases)
        EXPECT_EQ(handoff_done::headline(c.result ? &*c.result : nullptr), QString::fromUtf8(c.headline));
    EXPECT_FALSE(handoff_done::canRevealPackage(gone));
    EXPECT_FALSE(handoff_done::canRevealPackage(noFolder));
    // Only the flag changes between the two checks on this result. The test does not create the
    // folder, so the answer comes from the recorded result and not from looking at the disk.
    gone.packageFolderUnreachable = false;
    EXPECT_TRUE(handoff_done::canRevealPackage(gone));
}

TEST(HandoffDoneTexts, BadgesSplitFailedFromCancelledAndThePackageRowNeedsTheProjectFile) {
    HandoffResult r = resultOf(3, {failure("x", false), failure("y", true)});
    // The failed list holds both kinds of row, two in this result. The badges split it into 1
    // failed and 1 cancelled, while the section title further down counts the list as a whole,
    // hence its "(2)".
    const auto counts = handoff_done::summaryCounts(r);
    EXPECT_EQ(counts.succeeded, 3);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.cancelled, 1);
    EXPECT_EQ(handoff_done::succeededTitle(r), "Succeeded (3)");
    EXPECT_EQ(handoff_done::failedTitle(r), "Failed / Cancelled (2)");

    r.packageFolder = "/out/P";
    // A folder without a project file is not offered as a package: a run can have made the folder
    // and stopped before the project was written.
    EXPECT_FALSE(handoff_done::packageRowFolder(r));
    r.projectFilePath = "/out/P/P.qvdorvik";
    EXPECT_EQ(handoff_done::packageRowFolder(r), fs::path("/out/P"));
}

// No dropped sidecars means no warning text, not an empty one, so callers can test for its
// presence. The noun and the verb both follow the count, and the entries are joined by line breaks
// with none after the last.
TEST(HandoffDoneTexts, DroppedSidecarsAreListedOnePerLine) {
    HandoffResult r;
    EXPECT_FALSE(handoff_done::droppedSidecarsWarning(r));
    r.droppedSidecars = {"C0002M01.XML: its name does not belong to the clip"};
    EXPECT_EQ(handoff_done::droppedSidecarsWarning(r),
              "1 camera sidecar was left out of the package:\nC0002M01.XML: its name does not belong to the clip");
    r.droppedSidecars.push_back("C0003.xml: it could not be copied");
    EXPECT_EQ(handoff_done::droppedSidecarsWarning(r),
              "2 camera sidecars were left out of the package:\nC0002M01.XML: its name does not belong to the "
              "clip\nC0003.xml: it could not be copied");
}

// The count in the first line is of files, not clips: 1 for the first clip plus 4 for the second
// gives 5. Within a clip's line, files are named by kind, so the long id in their paths does not
// reach the user.
TEST(HandoffDoneTexts, CacheFilesLeftOutAreCountedWithTheirClipNamed) {
    HandoffResult r;
    EXPECT_FALSE(handoff_done::droppedCacheFilesWarning(r));
    const std::string id = "5F0C2A9E-31B4-4C8E-9D2A-7E1B6C3F4A80";
    const std::string refused = "Operation not permitted";
    r.droppedCacheFiles = {{"C0001.MP4", {{"thumbnails/" + id + ".jpg", refused}}}};
    EXPECT_EQ(handoff_done::droppedCacheFilesWarning(r),
              "1 cache file was left out of the package:\nC0001.MP4: thumbnail: Operation not permitted");
    DroppedCacheFiles second{"C0002.MP4", {}};
    // Two frames with the same kind and reason must merge into "2 filmstrip frames" instead of
    // being listed one by one.
    for (int frame = 0; frame < 2; ++frame)
        second.files.push_back({id + "/filmstrip/frame-0" + std::to_string(frame) + ".jpg", refused});
    second.files.push_back({"thumbnails/" + id + ".color.jpg", refused});
    // This file has a different reason from the other three. Reasons are listed after the kinds
    // and are not repeated, so the refusal shared by three files appears once and this one follows
    // it.
    second.files.push_back({"transcripts/" + id + ".json", "another file already has its name in the package"});
    r.droppedCacheFiles.push_back(second);
    EXPECT_EQ(handoff_done::droppedCacheFilesWarning(r),
              "5 cache files were left out of the package:\nC0001.MP4: thumbnail: Operation not permitted\nC0002.MP4: "
              "2 filmstrip frames, graded thumbnail, transcript: Operation not permitted; another file already has its "
              "name in the package");
}

TEST(HandoffDoneTexts, LutsLeftOutAndAPackageNoLongerWhereItWasMadeAreTold) {
    HandoffResult r;
    EXPECT_FALSE(handoff_done::droppedLutsWarning(r));
    EXPECT_FALSE(handoff_done::unreachablePackageWarning(r));
    r.droppedLuts = {"Warm.cube: Failed to write /out/P/luts: it is a link to /home/u/looks"};
    EXPECT_EQ(handoff_done::droppedLutsWarning(r),
              "1 LUT was left out of the package:\nWarm.cube: Failed to write /out/P/luts: it is a link to "
              "/home/u/looks");
    r.droppedLuts.push_back("Cool.cube: Failed to write /out/P/luts: it is a link to /home/u/looks");
    // Only the heading is compared, since the layout of the entries was checked with one LUT; what
    // changes with two is the plural.
    EXPECT_EQ(handoff_done::droppedLutsWarning(r)->section(QLatin1Char('\n'), 0, 0),
              "2 LUTs were left out of the package:");

    // The flag alone gives no warning, in line with the headline, which also needs a folder before
    // it speaks of one being out of reach.
    r.packageFolderUnreachable = true;
    EXPECT_FALSE(handoff_done::unreachablePackageWarning(r)) << "no package folder to speak of";
    r.packageFolder = "/media/card/Trip";
    EXPECT_EQ(handoff_done::unreachablePackageWarning(r),
              "The package folder \u201C/media/card/Trip\u201D is no longer reachable where it was made: its drive "
              "was removed, or it or a folder above it was moved.");
}

// Truncating keeps "100%" from showing while work remains, so 0.999 reads 99%. Values outside 0 to
// 1 are clamped. NaN needs an answer of its own, as comparisons with it are false and converting
// it to an integer is undefined.
TEST(ExportRunningTexts, PercentTextTruncatesAndStaysInRange) {
    const std::pair<double, const char*> cases[] = {{0.999, "99%"}, {1.5, "100%"}, {-0.2, "0%"},
                                                    {std::numeric_limits<double>::quiet_NaN(), "0%"}};
    for (const auto& [fraction, text] : cases) EXPECT_EQ(export_running::percentText(fraction), QString::fromUtf8(text));
}
