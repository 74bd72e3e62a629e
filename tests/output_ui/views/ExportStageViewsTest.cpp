// The running and done stages of the export sheet, fed as the sheet feeds them.
#include "output_ui/views/ExportDoneStageView.h"
#include "output_ui/views/ExportRunningStageView.h"

#include "kit/views/Style.h"
#include "review_ui/views/ShotHelpers.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace dorvik;

namespace {
QStringList visibleTexts(const QWidget& root) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty()) texts << label->text();
    return texts;
}
}  // namespace

TEST(ExportRunningStageView, IndeterminateUntilTheFirstReportThenProgressAndCancelLabels) {
    TextScaler scaler;
    ExportRunningStageView view(&scaler);
    view.resize(760, 420);
    review_test::render(view, "export-running-waiting");
    EXPECT_FALSE(view.progressBlock()->isVisibleTo(&view));
    EXPECT_EQ(view.cancelButton()->text(), "Cancel");

    ExportProgress progress;
    progress.index = 2;
    progress.total = 5;
    progress.rowProgress = 0.5;
    progress.currentFilename = "A003_C012_0812AB.MOV";
    progress.currentMode = "hd";
    progress.phase = ExportProgress::Phase::inProgress;
    view.present(progress, CancelStage::graceful);
    review_test::render(view, "export-running");
    EXPECT_TRUE(view.progressBlock()->isVisibleTo(&view));
    EXPECT_EQ(view.overallBar()->value(), view.overallBar()->maximum() / 2);
    const QStringList texts = visibleTexts(view);
    for (const char* expected : {"50%", "Encoding HD…", "50% this row"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << texts.join("|").toStdString();
    EXPECT_EQ(view.cancelButton()->text(), "Force Cancel");

    int presses = 0;
    QObject::connect(&view, &ExportRunningStageView::cancelPressed, [&] { ++presses; });
    view.present(progress, CancelStage::hard);
    EXPECT_EQ(view.cancelButton()->text(), "Cancelling…");
    EXPECT_TRUE(view.cancelButton()->isEnabled());
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

namespace {
ExportBatchResult mixedResult() {
    ExportRowOutcome withHd{"whole:c0", "c0", std::nullopt, "/out/selects/A001.MOV", "/out/selects/HD/A001.mp4", {}, {}};
    ExportRowOutcome hdSkipped{"sub:c0:s1", "c0", "s1", "/out/selects/A001_sub1.MOV", {}, "encoder failed", {}};
    ExportRowFailure failed{"whole:c1", "c1", std::nullopt, "/out/selects/A002.MOV", "The source file is missing.", false, {}};
    ExportRowFailure cancelled{"whole:c2", "c2", std::nullopt, "/out/selects/A003.MOV", "Cancelled", true, {}};
    return ExportBatchResult::make({withHd, hdSkipped}, {failed, cancelled, cancelled}, "/out/selects/manifest.json",
                                   std::nullopt);
}
}  // namespace

TEST(ExportDoneStageView, ShowsHeadlineWarningsChipsAndRowsOfTheResult) {
    TextScaler scaler;
    ExportDoneStageView view(&scaler);
    view.resize(760, 620);
    const ExportBatchResult result = mixedResult();
    view.present(&result, std::string("No space left on device"), std::filesystem::path("/out/selects"));
    review_test::render(view, "export-done");
    EXPECT_EQ(view.headline(), "Export cancelled");
    const QStringList texts = visibleTexts(view);
    for (const char* expected : {"Backup warning: No space left on device", "Succeeded: 2", "Failed: 1", "Cancelled: 2",
                                 "Succeeded (2)", "Failed / Cancelled (3)", "(+ HD)", "(HD skipped)"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << " in " << texts.join("|").toStdString();
    EXPECT_TRUE(view.revealFolderButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.doneButton()->isDefault());

    std::vector<std::filesystem::path> revealed;
    QObject::connect(&view, &ExportDoneStageView::revealRequested,
                     [&](const std::filesystem::path& p) { revealed.push_back(p); });
    QTest::mouseClick(view.revealFolderButton(), Qt::LeftButton);
    for (QPushButton* button : view.contentColumn()->findChildren<QPushButton*>())
        if (button->text() == "Reveal") QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(revealed, (std::vector<std::filesystem::path>{"/out/selects", "/out/selects/manifest.json",
                                                           "/out/selects/A001.MOV", "/out/selects/A001_sub1.MOV"}));

    int dismissed = 0;
    QObject::connect(&view, &ExportDoneStageView::dismissRequested, [&] { ++dismissed; });
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(dismissed, 1) << "Done is the default action";
}

TEST(ExportDoneStageView, WithoutResultOrFolderOnlyTheFooterAndAnyBackupWarning) {
    TextScaler scaler;
    ExportDoneStageView view(&scaler);
    view.present(nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(view.headline(), "Export complete");
    EXPECT_FALSE(view.revealFolderButton()->isVisibleTo(&view));
    EXPECT_TRUE(visibleTexts(*view.contentColumn()).isEmpty());

    const std::optional<std::string> noManifest;
    const auto empty = ExportBatchResult::make({}, {}, noManifest, "Permission denied");
    view.present(&empty, std::nullopt, std::nullopt);
    const QStringList texts = visibleTexts(*view.contentColumn());
    EXPECT_EQ(texts, (QStringList{"Succeeded: 0", "Manifest: Permission denied"}));
}
