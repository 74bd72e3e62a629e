#include "export/ExportBatchResult.h"
#include "export/ExportProgress.h"

#include <gtest/gtest.h>

using namespace dorvik;

TEST(ExportRecordsTest, ProgressEqualityComparesEveryField) {
    const ExportProgress base{1, 4, "A001.MOV", "fast-copy", ExportRowKind::wholeClip,
                              ExportProgress::Phase::inProgress, 0, 0, 0.5};
    EXPECT_EQ(base, base);
    auto nearly = base;
    nearly.rowProgress = 0.5000001;
    EXPECT_NE(base, nearly);
    auto negativeZero = base;
    negativeZero.rowProgress = 0.0;
    auto positiveZero = negativeZero;
    negativeZero.rowProgress = -0.0;
    EXPECT_EQ(negativeZero, positiveZero);
    auto otherPhase = base;
    otherPhase.phase = ExportProgress::Phase::hdEncoding;
    EXPECT_NE(base, otherPhase);
}

TEST(ExportRecordsTest, PhaseTexts) {
    const std::pair<std::string, std::optional<ExportProgress::Phase>> cases[] = {
        {"starting", ExportProgress::Phase::starting}, {"in-progress", ExportProgress::Phase::inProgress},
        {"hd-encoding", ExportProgress::Phase::hdEncoding}, {"done", ExportProgress::Phase::done},
        {"in_progress", std::nullopt}, {"", std::nullopt}, {"Done", std::nullopt},
    };
    for (const auto& [text, phase] : cases) EXPECT_EQ(enumFromString<ExportProgress::Phase>(text), phase) << text;
}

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
