// The headless side of the export screens: configure summaries and warnings, running progress texts and
// cancel labels, done headlines, chips and badges.
#include "output_ui/DoneRow.h"
#include "output_ui/ExportConfigureTexts.h"
#include "output_ui/ExportDoneTexts.h"
#include "output_ui/ExportRunningTexts.h"

#include "model/Project.h"
#include "support/Samples.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvik;

namespace {

// Two clips with one subclip each, nothing selected.
Project unselected() {
    // Only the subclips are deselected here, since the sample clips themselves already come
    // unselected; the zero count checked on this project below depends on that.
    Project p = test::smallProject(2, 1);
    for (const std::string id : {"c0", "c1"})
        p.videos.editById(id, [](VideoItem& c) { c.subclips.front().selectedForExport = false; });
    return p;
}

// Apart from the enabled flag all values stay at their defaults, which change nothing in the
// picture. A test sets one value on top to see whether that value alone counts.
ColorAdjustment grade(bool enabled) {
    ColorAdjustment a;
    a.enabled = enabled;
    return a;
}

}  // namespace

// When both counts agree the text shows just one number, and with fewer planned than selected it
// shows both, so 3 selected and 1 planned give "1 of 3 rows". No selection at all has its own
// wording, distinct from "0 of 2 rows", where there are selects but none is left to export.
TEST(ExportConfigureTexts, ManifestSummaryCountsPlannedAgainstSelected) {
    const struct {
        std::size_t selected, planned;
        const char* text;
    } cases[] = {
        {0, 0, "No selects"}, {1, 1, "1 row"},        {4, 4, "4 rows"},
        {2, 0, "0 of 2 rows"}, {3, 1, "1 of 3 rows"}, {5, 3, "3 of 5 rows"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(export_configure::manifestSummary(c.selected, c.planned), QString::fromUtf8(c.text))
            << c.selected << " " << c.planned;
}

TEST(ExportConfigureTexts, SelectedItemsCountClipsAndSubclipsIndependently) {
    // Without a project the count is 0, so a caller may ask before one is open.
    EXPECT_EQ(export_configure::selectedItemCount(nullptr), 0u);
    Project p = unselected();
    EXPECT_EQ(export_configure::selectedItemCount(&p), 0u);
    // A subclip counts even when its clip is not selected; an already exported clip still counts.
    p.videos.editById("c0", [](VideoItem& c) { c.subclips.front().selectedForExport = true; });
    p.videos.editById("c1", [](VideoItem& c) {
        c.selectedForExport = true;
        c.exportedAt = test::sampleDate();
    });
    // The two are the subclip of c0 and the clip c1. The planner leaves exported items out by
    // default while this count keeps them, and that is how the summary can come to show fewer
    // planned rows than selected ones.
    EXPECT_EQ(export_configure::selectedItemCount(&p), 2u);
}

// A grade counts only if it is enabled and differs from neutral, and the item that carries it must
// be exported. Exposure, a LUT or an input transform is each enough alone. A selected subclip
// warns through the grade of its clip, even when the clip itself is not selected.
TEST(ExportConfigureTexts, ColourWarningNeedsASelectWithAnEnabledNonNeutralGrade) {
    EXPECT_FALSE(export_configure::selectsHaveColorCorrection(nullptr));
    ColorAdjustment exposed = grade(true);
    exposed.exposure = 0.5;
    ColorAdjustment lutOnly = grade(true);
    lutOnly.lutId = "lut-1";
    ColorAdjustment transformOnly = grade(true);
    transformOnly.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    // Copied from the exposed grade, so the flag is the only difference between the case that
    // warns and the one that does not.
    ColorAdjustment disabled = exposed;
    disabled.enabled = false;
    const struct {
        const char* name;
        std::optional<ColorAdjustment> grade;
        bool clipSelected, subclipSelected, warns;
    } cases[] = {
        {"no grade", std::nullopt, true, false, false},
        {"disabled grade", disabled, true, false, false},
        {"enabled but neutral", grade(true), true, false, false},
        {"exposure on a selected clip", exposed, true, false, true},
        {"LUT only", lutOnly, true, false, true},
        {"input transform only", transformOnly, true, false, true},
        {"through a selected subclip of an unselected clip", exposed, false, true, true},
        {"graded but nothing selected", exposed, false, false, false},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh project and sets the grade and both selections on c1. The
        // other clip stays unselected and ungraded by the test, so the answer depends on c1 alone.
        Project p = unselected();
        p.videos.editById("c1", [&](VideoItem& clip) {
            clip.colorAdjustment = c.grade;
            clip.selectedForExport = c.clipSelected;
            clip.subclips.front().selectedForExport = c.subclipSelected;
        });
        EXPECT_EQ(export_configure::selectsHaveColorCorrection(&p), c.warns) << c.name;
    }
}

TEST(ExportConfigureTexts, CaptionsAndWarningFollowTheMode) {
    using M = ExportBatch::Mode;
    EXPECT_TRUE(export_configure::modeCaption(M::fastCopy).startsWith("Original: byte-faithful"));
    EXPECT_EQ(export_configure::modeCaption(M::accurateTranscode),
              "Processed: H.264/AAC re-encode at highest quality. Frame-accurate trims, .mp4 output. Color correction "
              "IS baked into clips that have it enabled.");
    EXPECT_TRUE(export_configure::colorWarning(M::fastCopy, true)->contains("Original mode will NOT bake color"));
    // Shown only where it adds to the caption: never in processed mode, never without a graded select.
    EXPECT_FALSE(export_configure::colorWarning(M::accurateTranscode, true));
    // The second argument says whether a selected item has a grade; without one there is no
    // warning even in the mode that leaves colour out.
    EXPECT_FALSE(export_configure::colorWarning(M::fastCopy, false));
    EXPECT_EQ(export_configure::outputCaption(OutputMode::primaryOnly), "Source-quality export only.");
    EXPECT_TRUE(export_configure::outputCaption(OutputMode::hdOnly).startsWith("1080p H.264 deliverable only"));
    EXPECT_EQ(export_configure::outputFolderText(std::nullopt), "(none chosen)");
    // Starting needs both a count above 0 and a true flag; the first two checks each take one of
    // them away.
    EXPECT_FALSE(export_configure::startEnabled(0, true));
    EXPECT_FALSE(export_configure::startEnabled(2, false));
    EXPECT_TRUE(export_configure::startEnabled(2, true));
}

// The preview lists the rows by output name as a file manager would, whatever the export order.
TEST(ExportConfigureTexts, PreviewListsRowsByOutputName) {
    // The names mix letter case and numbers of different length to tell this order from a plain
    // character sort. By character codes "B.mov" would come before "a2.mp4" and "clip10.mp4"
    // before "clip2.mp4"; here case is ignored and digits compare as a number, so 2 precedes 10.
    std::vector<ExportRowJob> jobs;
    for (const char* name : {"clip10.mp4", "B.mov", "clip2.mp4", "a2.mp4", "A.mov"}) {
        ExportRowJob job;
        // The id repeats the name, so the sorted ids can be compared directly with the expected
        // names.
        job.id = name;
        job.proposedName = name;
        jobs.push_back(job);
    }
    QStringList order;
    for (const ExportRowJob& job : export_configure::previewOrder(jobs)) order << QString::fromStdString(job.id);
    EXPECT_EQ(order, (QStringList{"A.mov", "a2.mp4", "B.mov", "clip2.mp4", "clip10.mp4"}));
}

// The overall fraction is finished rows plus the current row's share, divided by the total: (2 +
// 0.5) / 5 = 0.5. The row's share is first brought into the range 0 to 1, so 1.7 counts as 1 and
// gives (0 + 1) / 2 = 0.5, and NaN counts as 0. A total of 0 gives 0 and avoids the division.
// Percentages are cut, not rounded: 0.999 shows as 99%, so 100% does not appear before the work is
// done.
TEST(ExportRunningTexts, ProgressFractionsArePositionOverTotalAndTruncated) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int64_t index, total;
        double row;
        double fraction;
        const char *overall, *rowText;
    } cases[] = {
        {2, 5, 0.5, 0.5, "50%", "50% this row"},
        {0, 0, 0.5, 0.0, "0%", "50% this row"},
        {0, 1, 0.999, 0.999, "99%", "99% this row"},
        {0, 3, 1.0, 1.0 / 3, "33%", "100% this row"},
        {4, 4, 0.0, 1.0, "100%", "0% this row"},
        {0, 2, nan, 0.0, "0%", "0% this row"},
        {0, 2, 1.7, 0.5, "50%", "100% this row"},
    };
    for (const auto& c : cases) {
        ExportProgress p;
        p.index = c.index;
        p.total = c.total;
        p.rowProgress = c.row;
        // Compares with a tolerance of a few units in the last place, since a value such as 1/3
        // has no exact binary form.
        EXPECT_DOUBLE_EQ(export_running::overallFraction(p), c.fraction) << c.index << "/" << c.total;
        EXPECT_EQ(export_running::overallPercentText(p), c.overall) << c.index << "/" << c.total;
        EXPECT_EQ(export_running::rowPercentText(p), c.rowText) << c.row;
    }
    ExportProgress p;
    // The index counts from 0 and the text from 1, so index 2 reads "3 of 12".
    p.index = 2;
    p.total = 12;
    p.currentFilename = "A003.MOV";
    EXPECT_EQ(export_running::positionText(p), "3 of 12: A003.MOV");
    // The last row's done report carries index == total: it is still the last row, not one past it.
    p.index = 12;
    p.phase = ExportProgress::Phase::done;
    EXPECT_EQ(export_running::positionText(p), "12 of 12: A003.MOV");
}

TEST(ExportRunningTexts, PhaseAndCancelLabels) {
    using P = ExportProgress::Phase;
    // The mode matters only while a row is in progress: "hd" then reads as encoding HD, and the
    // other two modes share one label. In the HD phase the HD label shows although the mode is
    // "accurate-transcode", and a finished row reads "Row done" even in the mode "hd".
    const struct {
        P phase;
        const char* mode;
        const char* label;
    } cases[] = {
        {P::starting, "fast-copy", "Starting…"},
        {P::inProgress, "fast-copy", "Copying / encoding…"},
        {P::inProgress, "accurate-transcode", "Copying / encoding…"},
        {P::inProgress, "hd", "Encoding HD…"},
        {P::hdEncoding, "accurate-transcode", "Encoding HD…"},
        {P::done, "hd", "Row done"},
    };
    for (const auto& c : cases) {
        ExportProgress p;
        p.phase = c.phase;
        p.currentMode = c.mode;
        EXPECT_EQ(export_running::phaseLabel(p), QString::fromUtf8(c.label)) << c.mode;
    }
    // Three presses of the button: each label follows the token's stage, the third press changes nothing.
    CancelToken token;
    // The label is read once before the first press, so three presses give four entries. The first
    // press offers to force the cancel, and the second ends the choices.
    QStringList labels{export_running::cancelLabel(token.stage())};
    for (int press = 0; press < 3; ++press) {
        token.requestCancel();
        labels << export_running::cancelLabel(token.stage());
    }
    EXPECT_EQ(labels, (QStringList{"Cancel", "Force Cancel", "Cancelling…", "Cancelling…"}));
}

namespace {
// The flag and the message are set together, so a cancelled row also reads as cancelled. Cancelled
// rows travel in the same list as failed ones and only the flag tells them apart.
ExportRowFailure failure(const std::string& id, bool cancelled) {
    return {id, "c0", std::nullopt, "/out/" + id + ".mov", cancelled ? "Cancelled" : "Disk full", cancelled, {}};
}
// The target folder is fixed and the file is named after the id, which later checks use to predict
// paths. The last three values are left empty, so a row starts with no HD result until a test
// fills one in.
ExportRowOutcome outcome(const std::string& id) { return {id, "c0", std::nullopt, "/out/sel/" + id + ".mov", {}, {}, {}}; }
}  // namespace

// A single cancelled row decides the headline, however many others failed. Otherwise the failures
// are counted, with "issue" in the singular for 1. The chips keep the two kinds apart: one failed
// and two cancelled rows give 1 and 2.
TEST(ExportDoneTexts, HeadlineChipsAndTitles) {
    const struct {
        const char* name;
        int succeeded;
        std::vector<bool> failedCancelled;  // one entry per failed row: whether it was cancelled
        const char* headline;
        int64_t failedChip, cancelledChip;
    } cases[] = {
        {"clean", 3, {}, "Export complete", 0, 0},
        {"one issue", 2, {false}, "Export finished with 1 issue", 1, 0},
        {"two issues", 0, {false, false}, "Export finished with 2 issues", 2, 0},
        {"cancelled wins over failures", 1, {false, true, true}, "Export cancelled", 1, 2},
        {"nothing succeeded", 0, {true}, "Export cancelled", 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<ExportRowOutcome> ok;
        for (int i = 0; i < c.succeeded; ++i) ok.push_back(outcome("ok" + std::to_string(i)));
        std::vector<ExportRowFailure> bad;
        for (std::size_t i = 0; i < c.failedCancelled.size(); ++i)
            bad.push_back(failure("bad" + std::to_string(i), c.failedCancelled[i]));
        const auto result = ExportBatchResult::make(ok, bad, std::nullopt, std::nullopt);
        EXPECT_EQ(export_done::headline(&result), QString::fromUtf8(c.headline)) << c.name;
        const auto counts = export_done::summaryCounts(result);
        EXPECT_EQ(counts.succeeded, c.succeeded) << c.name;
        EXPECT_EQ(counts.failed, c.failedChip) << c.name;
        // A chip is shown only from a count of 1 upwards, so a clean run has neither of these two.
        EXPECT_EQ(counts.showsFailed(), c.failedChip >= 1) << c.name;
        EXPECT_EQ(counts.cancelled, c.cancelledChip) << c.name;
        EXPECT_EQ(counts.showsCancelled(), c.cancelledChip >= 1) << c.name;
        // The section title counts both kinds together, unlike the chips: the case with one failed
        // and two cancelled rows has the title number 3.
        EXPECT_EQ(export_done::failedTitle(result),
                  QStringLiteral("Failed / Cancelled (%1)").arg(c.failedCancelled.size()))
            << c.name;
    }
    // With no result at hand the headline falls back to the same text as a clean run.
    EXPECT_EQ(export_done::headline(nullptr), "Export complete");
    EXPECT_EQ(export_done::chipText(export_done::kSucceededChip, 12), "Succeeded: 12");
    EXPECT_EQ(export_done::succeededTitle(ExportBatchResult::make({outcome("a")}, {}, {}, {})), "Succeeded (1)");
}

TEST(ExportDoneTexts, HdBadgeAndRowNames) {
    ExportRowOutcome row = outcome("a");
    EXPECT_EQ(export_done::hdBadge(row), export_done::HdBadge::none);
    row.hdError = "encoder failed";
    EXPECT_EQ(export_done::hdBadgeText(export_done::hdBadge(row)), "(HD skipped)");
    // The error set above stays in place on purpose of the check: once an HD path exists it wins,
    // and the badge changes from skipped to written.
    row.hdOutputPath = "/out/sel/HD/a.mp4";
    EXPECT_EQ(export_done::hdBadgeText(export_done::hdBadge(row)), "(+ HD)");
    // A skipped HD copy says why on its row; a written one has nothing to say.
    ExportRowOutcome skipped = outcome("b");
    // The message starts with "Export failed: " and has no full stop. The note below drops that
    // opening, puts its own sentence before the rest and ends it with a full stop, so the row,
    // which did succeed, does not read as failed.
    skipped.hdError = "Export failed: Cannot write b.mp4: the destination folder \u201C/out/sel/HD\u201D is no longer "
                      "reachable; the unfinished file \u201C.tmp.1.x.mp4\u201D could not be removed from the folder";
    const std::vector<DoneRow> rows = export_done::succeededRows(ExportBatchResult::make({row, skipped}, {}, {}, {}));
    ASSERT_EQ(rows.size(), 2u);
    // This row still carries "encoder failed" beside its HD path, so the empty note shows that the
    // path decides here as well.
    EXPECT_EQ(rows[0].note, "");
    EXPECT_EQ(rows[1].badge, export_done::HdBadge::skipped);
    EXPECT_EQ(rows[1].note, "The HD copy was not made: Cannot write b.mp4: the destination folder \u201C/out/sel/HD\u201D "
                            "is no longer reachable; the unfinished file \u201C.tmp.1.x.mp4\u201D could not be removed "
                            "from the folder.");
    EXPECT_EQ(export_done::fileName(row.destinationPath), "a.mov");
    EXPECT_EQ(export_done::backupWarning("No space left"), "Backup warning: No space left");
    EXPECT_EQ(export_done::manifestWarning("Read-only"), "Manifest: Read-only");
}

// A written row, and the footer's Reveal Folder, reveal while the output folder is where the run left it, and not once
// it is gone (a run refused at its start, with no row written, included).
TEST(ExportDoneTexts, AWrittenRowAndTheFolderAreRevealedOnlyWhileTheFolderIsReachable) {
    // This test creates no folders. The same paths are asked for before and after the flag on the
    // result changes, so the flag alone accounts for the different answers.
    const std::filesystem::path folder = "/exports";
    ExportBatchResult result = ExportBatchResult::make({outcome("a")}, {}, {}, {});
    EXPECT_EQ(export_done::succeededRows(result).at(0).reveal, std::filesystem::path(outcome("a").destinationPath));
    EXPECT_EQ(export_done::revealableFolder(&result, folder), folder);
    // Without a result nothing says the folder is gone, so it is still offered.
    EXPECT_EQ(export_done::revealableFolder(nullptr, folder), folder);
    result.outputFolderUnreachable = true;
    EXPECT_EQ(export_done::succeededRows(result).at(0).reveal, std::nullopt);
    EXPECT_EQ(export_done::revealableFolder(&result, folder), std::nullopt);
    // With neither written nor failed rows, the flag is the only thing that tells this result from
    // an empty one, and it has to withhold the folder without help from a row.
    ExportBatchResult refused = ExportBatchResult::make({}, {}, {}, {});
    refused.outputFolderUnreachable = true;
    EXPECT_EQ(export_done::revealableFolder(&refused, folder), std::nullopt);
}
