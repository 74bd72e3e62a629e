/*
 * Checks the value records that describe an export: its progress, a row's job, outcome and
 * failure, and the input and result of a batch. The tests cover equality, hashes that agree with
 * that equality, the text form of the progress phases, and the cancel totals that a batch result
 * derives from its failures.
 */
#include "export/ExportBatchInput.h"
#include "export/ExportBatchResult.h"
#include "export/ExportProgress.h"
#include "export/ExportRowJob.h"
#include "support/HashFollowsEquality.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace dorvik;

TEST(ExportRecordsTest, ProgressEqualityComparesEveryField) {
    const ExportProgress base{1, 4, "A001.MOV", "fast-copy", ExportRowKind::wholeClip,
                              ExportProgress::Phase::inProgress, 0, 0, 0.5};
    EXPECT_EQ(base, base);
    auto nearly = base;
    // Differs from 0.5 by 0.0000001, so a comparison with a tolerance would wrongly call the two
    // equal.
    nearly.rowProgress = 0.5000001;
    EXPECT_NE(base, nearly);
    auto negativeZero = base;
    negativeZero.rowProgress = 0.0;
    // Copied while the value is still 0.0; the next line then changes the sign of the other one
    // alone. Comparing bytes instead of numbers would tell the two zeros apart.
    auto positiveZero = negativeZero;
    negativeZero.rowProgress = -0.0;
    EXPECT_EQ(negativeZero, positiveZero);
    auto otherPhase = base;
    otherPhase.phase = ExportProgress::Phase::hdEncoding;
    EXPECT_NE(base, otherPhase);
}

TEST(ExportRecordsTest, PhaseTexts) {
    // An underscore, an empty text or a capital letter gives no phase rather than a nearby match.
    const std::pair<std::string, std::optional<ExportProgress::Phase>> cases[] = {
        {"starting", ExportProgress::Phase::starting}, {"in-progress", ExportProgress::Phase::inProgress},
        {"hd-encoding", ExportProgress::Phase::hdEncoding}, {"done", ExportProgress::Phase::done},
        {"in_progress", std::nullopt}, {"", std::nullopt}, {"Done", std::nullopt},
    };
    for (const auto& [text, phase] : cases) EXPECT_EQ(enumFromString<ExportProgress::Phase>(text), phase) << text;
}

// Cancelled rows arrive in the same list as failed ones. The result counts them separately, and a
// single cancelled row is enough to mark the whole batch as cancelled.
TEST(ExportRecordsTest, ResultCountsOnlyCancelledFailures) {
    const ExportRowFailure failedRow{"whole:1", "1", {}, "/out/a.mov", "Refused", false, {}};
    auto cancelledRow = failedRow;
    cancelledRow.rowId = "whole:2";
    cancelledRow.error = "Cancelled";
    cancelledRow.cancelled = true;

    const auto onlyFailed = ExportBatchResult::make({}, {failedRow, failedRow}, {}, {});
    EXPECT_EQ(onlyFailed.cancelledCount, 0);
    EXPECT_FALSE(onlyFailed.cancelled);

    const auto mixed = ExportBatchResult::make({}, {failedRow, cancelledRow}, "/out/manifest-X.json", {});
    EXPECT_EQ(mixed.cancelledCount, 1);
    EXPECT_TRUE(mixed.cancelled);
}

TEST(ExportRecordsTest, RecordsHashOverTheFieldsTheirEqualityCompares) {
    const ExportProgress progress{3, 9, "A001.MOV", "accurate-transcode", ExportRowKind::subclip,
                                  ExportProgress::Phase::hdEncoding, 10, 100, 0.5};
    const ExportRowOutcome outcome{"sub:1:2", "1", "2", "/out/A001.mp4", "/out/HD/A001.mp4", std::nullopt,
                                   "/out/HD/A001.mp4"};
    const ExportRowFailure failure{"whole:1", "1", std::nullopt, "/out/A001.MOV", "Cancelled", true, "/out/HD/A001.mp4"};
    ExportRowJob job;
    job.id = "sub:1:2";
    job.kind = ExportRowKind::subclip;
    job.sourcePath = "/card/A001.MOV";
    job.destinationPath = "/out/A001_sub.mp4";
    job.inSeconds = 1.5;
    job.parentVideoId = "1";
    // Holds default values but is present, so the job is not tested with an empty optional here.
    job.colorAdjustment = ColorAdjustment{};
    ExportBatchInput input;
    input.batch.id = "B1";
    input.batch.outputFolder = "/out";
    input.batch.subclipHandleSeconds = 0.5;
    const ExportBatchResult result = ExportBatchResult::make({outcome}, {failure}, "/out/manifest.json", {});

    test::expectHashFollowsEquality(progress);
    test::expectHashFollowsEquality(outcome);
    test::expectHashFollowsEquality(failure);
    test::expectHashFollowsEquality(job);
    test::expectHashFollowsEquality(input);
    test::expectHashFollowsEquality(result);

    // Equal by numeric equality, so equal by hash: 0.0 and -0.0, and the same texts in fresh strings.
    auto atZero = progress;
    atZero.rowProgress = 0.0;
    auto atNegativeZero = progress;
    atNegativeZero.rowProgress = -0.0;
    auto rebuilt = atZero;
    rebuilt.currentFilename = std::string("A001") + ".MOV";
    // Four insertions leave two elements: the three reports at zero collapse into one, and the
    // original with 0.5 is the other.
    const std::unordered_set<ExportProgress> reports{atZero, atNegativeZero, rebuilt, progress};
    EXPECT_EQ(reports.size(), 2u);

    // The same texts in other fields are other values.
    auto swapped = outcome;
    // Moves the path into the error field and leaves the output path empty. A hash that mixes the
    // fields without regard to their position would not notice. The standard allows unequal values
    // to share a hash, so this asks for more than the usual contract.
    std::swap(swapped.hdOutputPath, swapped.hdError);
    EXPECT_NE(std::hash<ExportRowOutcome>{}(swapped), std::hash<ExportRowOutcome>{}(outcome));
}
