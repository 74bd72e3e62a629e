// The running and done stages of the export sheet, fed as the sheet feeds them.
#include "output_ui/views/ExportDoneStageView.h"
#include "output_ui/views/ExportRunningStageView.h"

#include "output_ui/DoneRowsModel.h"
#include "output_ui/views/DoneRowDelegate.h"
#include "output_ui/views/DoneRowsList.h"

#include "kit/views/Style.h"
#include "review_ui/views/ShotHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace dorvik;

namespace {
// Works on a view that was never shown: isVisibleTo asks whether the label would appear if root
// did, so only labels inside a hidden section drop out. Only QLabel text is gathered; button
// captions and rows painted by a delegate are not, which is why the tests read those through
// cancelButton() or column().
QStringList visibleTexts(const QWidget& root) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

// A role of every row of a done list, as text.
QStringList column(const DoneRowsList* list, int role) {
    // Reads the model rather than the painted list, so rows scrolled out of view count too.
    // QVariant's toString turns a bool into "true" or "false", the form the cancelled marks are
    // compared in.
    QStringList values;
    for (int row = 0; row < list->rows()->rowCount(); ++row)
        values << list->rows()->data(list->rows()->index(row), role).toString();
    return values;
}

// Clicks the Reveal button painted on every row of the list, as the pointer would.
void clickEveryReveal(DoneRowsList* list) {
    // The button is paint and not a widget, so there is nothing to find by type. The helper
    // rebuilds the style option the delegate lays itself out with, asks it for the button's
    // rectangle and clicks its centre. Nothing scrolls here, so the rows have to lie within the
    // viewport.
    for (int row = 0; row < list->rows()->rowCount(); ++row) {
        const QModelIndex index = list->rows()->index(row);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(index);
        option.widget = list;
        // visualRect answers in viewport coordinates, and so does the rectangle derived from it.
        // The click must therefore go to the viewport, not to the list around it.
        const QRect button = list->rowDelegate()->revealRect(option, index);
        // A fatal assertion leaves only this helper; the calling test carries on and fails as well
        // on the paths it did not collect.
        ASSERT_FALSE(button.isEmpty()) << row;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    }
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
    // The index counts the rows before the current one: (2 + 0.5) / 5 = 50% overall. Counting from
    // one would give (1 + 0.5) / 5 = 30%, so the expected texts below pin the base down.
    progress.index = 2;
    progress.total = 5;
    progress.rowProgress = 0.5;
    progress.currentFilename = "A003_C012_0812AB.MOV";
    progress.currentMode = "hd";
    progress.phase = ExportProgress::Phase::inProgress;
    // The button names what the next press does: once a graceful cancel is under way, what is left
    // is to force it.
    view.present(progress, CancelStage::graceful);
    review_test::render(view, "export-running");
    EXPECT_TRUE(view.progressBlock()->isVisibleTo(&view));
    // Compared with the bar's own maximum, so the test does not depend on the scale the bar uses.
    EXPECT_EQ(view.overallBar()->value(), view.overallBar()->maximum() / 2);
    const QStringList texts = visibleTexts(view);
    // contains() matches a whole label, so "50%" is not satisfied by "50% this row"; both labels
    // must be there. fromUtf8 is needed for the ellipsis.
    for (const char* expected : {"50%", "Encoding HD…", "50% this row"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << texts.join("|").toStdString();
    EXPECT_EQ(view.cancelButton()->text(), "Force Cancel");

    int presses = 0;
    QObject::connect(&view, &ExportRunningStageView::cancelPressed, [&] { ++presses; });
    // At the last cancel stage the caption changes but the button stays enabled and still reports
    // its press.
    view.present(progress, CancelStage::hard);
    EXPECT_EQ(view.cancelButton()->text(), "Cancelling…");
    EXPECT_TRUE(view.cancelButton()->isEnabled());
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

namespace {
// One row of each kind the done stage tells apart: written with its HD copy, written without it
// and carrying notes, failed, and cancelled. The bool in a failure row marks it as cancelled. The
// cancelled row is passed twice under one id, so the lists must keep both rows and not merge them
// by id.
ExportBatchResult mixedResult() {
    ExportRowOutcome withHd{"whole:c0", "c0", std::nullopt, "/out/selects/A001.MOV", "/out/selects/HD/A001.mp4", {}, {}};
    ExportRowOutcome hdSkipped{"sub:c0:s1", "c0", "s1", "/out/selects/A001_sub1.MOV", {}, "encoder failed", {}};
    hdSkipped.notes = {"37 of the 87 pictures of A001.MOV in this range were left out: its pictures before the first "
                       "keyframe cannot be decoded.",
                       "The hexagonal sound of A001.MOV was mixed to 5.1: AAC cannot name its layout."};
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
    view.show();
    const ExportBatchResult result = mixedResult();
    view.present(&result, std::string("No space left on device"), std::filesystem::path("/out/selects"));
    review_test::render(view, "export-done");
    // Cancelled rows decide the headline even though two files were written and one failed
    // outright.
    EXPECT_EQ(view.headline(), "Export cancelled");
    const QStringList texts = visibleTexts(view);
    // Each count appears twice, in a chip with a colon and in a section heading with brackets. The
    // second heading adds up both kinds: 1 failed + 2 cancelled = 3.
    for (const char* expected : {"Backup warning: No space left on device", "Succeeded: 2", "Failed: 1", "Cancelled: 2",
                                 "Succeeded (2)", "Failed / Cancelled (3)"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << " in " << texts.join("|").toStdString();
    // The rows, by their ids, in the result's order: names, HD badges, errors and the cancelled marks.
    const DoneRowsList* succeeded = view.succeededList();
    const DoneRowsList* failed = view.failedList();
    EXPECT_EQ(column(succeeded, DoneRowsModel::rowIdRole), (QStringList{"whole:c0", "sub:c0:s1"}));
    EXPECT_EQ(column(succeeded, Qt::DisplayRole), (QStringList{"A001.MOV", "A001_sub1.MOV"}));
    EXPECT_EQ(column(succeeded, DoneRowsModel::badgeRole), (QStringList{"(+ HD)", "(HD skipped)"}));
    // Why the HD copy is missing and what a written file left out stand under its name, its sentences joined; the row
    // grows to hold them.
    EXPECT_EQ(column(succeeded, DoneRowsModel::noteRole),
              (QStringList{"", "The HD copy was not made: encoder failed. 37 of the 87 pictures of A001.MOV in this range were left out: its pictures before "
                               "the first keyframe cannot be decoded. The hexagonal sound of A001.MOV was mixed to "
                               "5.1: AAC cannot name its layout."}));
    const QAbstractItemModel* rows = succeeded->rows();
    EXPECT_GT(succeeded->visualRect(rows->index(1, 0)).height(), succeeded->visualRect(rows->index(0, 0)).height());
    EXPECT_EQ(column(failed, DoneRowsModel::rowIdRole), (QStringList{"whole:c1", "whole:c2", "whole:c2"}));
    EXPECT_EQ(column(failed, DoneRowsModel::errorRole),
              (QStringList{"The source file is missing.", "Cancelled", "Cancelled"}));
    EXPECT_EQ(column(failed, DoneRowsModel::cancelledRole), (QStringList{"false", "true", "true"}));
    EXPECT_TRUE(view.revealFolderButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.doneButton()->isDefault());

    std::vector<std::filesystem::path> revealed;
    QObject::connect(&view, &ExportDoneStageView::revealRequested,
                     [&](const std::filesystem::path& p) { revealed.push_back(p); });
    // The order of the clicks is the order of the expected paths: the folder, then the manifest,
    // whose Reveal is a real button in the content column, then the two written files, whose
    // buttons are painted.
    QTest::mouseClick(view.revealFolderButton(), Qt::LeftButton);
    for (QPushButton* button : view.contentColumn()->findChildren<QPushButton*>())
        if (button->text() == "Reveal") QTest::mouseClick(button, Qt::LeftButton);
    clickEveryReveal(view.succeededList());
    EXPECT_EQ(revealed, (std::vector<std::filesystem::path>{"/out/selects", "/out/selects/manifest.json",
                                                           "/out/selects/A001.MOV", "/out/selects/A001_sub1.MOV"}));
    // From the keyboard: the list takes the focus, the arrows move along it and Space presses the row's Reveal.
    revealed.clear();
    EXPECT_EQ(view.succeededList()->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(view.failedList()->focusPolicy(), Qt::NoFocus) << "failed rows have no action";
    // Starting on the first row makes the Down key matter: if it did not move the current row,
    // Space would reveal A001.MOV instead.
    view.succeededList()->setCurrentIndex(view.succeededList()->rows()->index(0));
    QTest::keyClick(view.succeededList(), Qt::Key_Down);
    QTest::keyClick(view.succeededList(), Qt::Key_Space);
    EXPECT_EQ(revealed, (std::vector<std::filesystem::path>{"/out/selects/A001_sub1.MOV"}));

    int dismissed = 0;
    QObject::connect(&view, &ExportDoneStageView::dismissRequested, [&] { ++dismissed; });
    // The key goes to the view and not to the Done button, so it has to work without that button
    // holding the focus.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(dismissed, 1) << "Done is the default action";
}

TEST(ExportDoneStageView, WithoutResultOrFolderOnlyTheFooterAndAnyBackupWarning) {
    TextScaler scaler;
    ExportDoneStageView view(&scaler);
    // A null result, no backup error and no folder: the content column must stay empty, and the
    // folder button hidden.
    view.present(nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(view.headline(), "Export complete");
    EXPECT_FALSE(view.revealFolderButton()->isVisibleTo(&view));
    EXPECT_TRUE(visibleTexts(*view.contentColumn()).isEmpty());

    const std::optional<std::string> noManifest;
    const auto empty = ExportBatchResult::make({}, {}, noManifest, "Permission denied");
    view.present(&empty, std::nullopt, std::nullopt);
    const QStringList texts = visibleTexts(*view.contentColumn());
    // The whole list is compared, so it also proves what is absent: the succeeded chip stays at
    // zero, while the failed and cancelled chips and both section headings go.
    EXPECT_EQ(texts, (QStringList{"Succeeded: 0", "Manifest: Permission denied"}));
    EXPECT_FALSE(view.succeededList()->isVisibleTo(&view));
    EXPECT_FALSE(view.failedList()->isVisibleTo(&view));
}

namespace {
// Includes one failed row whatever the size, so both sections are in use for 2 files and for 500
// and the widget counts can be compared.
ExportBatchResult batchOf(int files) {
    std::vector<ExportRowOutcome> written;
    for (int i = 0; i < files; ++i) {
        const std::string id = "whole:c" + std::to_string(i);
        written.push_back({id, "c" + std::to_string(i), std::nullopt, "/out/selects/A" + std::to_string(1000 + i) + ".MOV",
                           {}, {}, {}});
    }
    ExportRowFailure failed{"whole:x", "x", std::nullopt, "/out/selects/X.MOV", "The source file is missing.", false, {}};
    return ExportBatchResult::make(written, {failed}, "/out/selects/manifest.json", std::nullopt);
}

// How many widgets the done stage holds once it shows `result`.
qsizetype widgetsShowing(ExportDoneStageView& view, const ExportBatchResult& result) {
    view.present(&result, std::nullopt, std::filesystem::path("/out/selects"));
    QApplication::processEvents();
    // processEvents does not carry out deleteLater calls made outside a running event loop.
    // Without this step, widgets already discarded would still be counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view.findChildren<QWidget*>().size();
}
}  // namespace

// The end of a long export must not stall the window: the done stage holds as many widgets for 500 files as
// for 2.
TEST(ExportDoneStageView, BuildsNoWidgetPerFile) {
    TextScaler scaler;
    ExportDoneStageView view(&scaler);
    view.resize(760, 620);
    view.show();
    // Measured in its own statement because the same view is then filled again; the larger batch
    // replaces the smaller one.
    const qsizetype few = widgetsShowing(view, batchOf(2));
    EXPECT_EQ(widgetsShowing(view, batchOf(500)), few);
}

namespace {
// Counts the rows it paints.
class CountingDelegate : public DoneRowDelegate {
public:
    using DoneRowDelegate::DoneRowDelegate;
    // Mutable because paint() is const.
    mutable int painted = 0;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++painted;
        DoneRowDelegate::paint(painter, option, index);
    }
};
}  // namespace

// The sheet draws the done stage on the result, on the stage and on the backup error: each file's row is
// touched once, when it first comes, and only the rows in view are painted.
TEST(ExportDoneStageView, TouchesOneRowPerFileAndPaintsOnlyTheRowsInView) {
    TextScaler scaler;
    ExportDoneStageView view(&scaler);
    view.resize(760, 620);
    view.show();
    DoneRowsModel* rows = view.succeededList()->rows();
    // Sums the rows named by the three signals a model can announce content with. Ranges are
    // inclusive, hence the + 1: rows 0 to 499 make 500. A reset counts as touching all rows, so
    // refilling the model on each of the three draws would give 1500.
    int touched = 0;
    QObject::connect(rows, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { touched += last - first + 1; });
    QObject::connect(rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { touched += to.row() - from.row() + 1; });
    QObject::connect(rows, &QAbstractItemModel::modelReset, [&] { touched += rows->rowCount(); });
    // The list is given as parent and so deletes the delegate; setItemDelegate does not take
    // ownership.
    auto* counting = new CountingDelegate(&scaler, view.succeededList());
    view.succeededList()->setItemDelegate(counting);

    const ExportBatchResult result = batchOf(500);
    // The first draw brings the rows, the second repeats it unchanged and the third differs only
    // in the backup error, so the last two must leave the rows alone.
    for (int draw = 0; draw < 3; ++draw)
        view.present(&result, draw == 2 ? std::optional<std::string>("Disk full") : std::nullopt,
                     std::filesystem::path("/out/selects"));
    EXPECT_EQ(touched, 500);
    EXPECT_EQ(rows->rowCount(), 500);

    // Pending layout and paint events are let through first and the counter is then cleared, so
    // only the painting done by grab() is counted.
    QApplication::processEvents();
    counting->painted = 0;
    view.grab();
    const int rowHeight = view.succeededList()->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    EXPECT_GT(counting->painted, 0);
    // The list cannot be taller than the 620 pixel view, and the 2 allows for rows cut off at the
    // top and bottom. With rows 31 pixels high, for example, the limit would be 620 / 31 + 2 = 22
    // of the 500.
    EXPECT_LE(counting->painted, 620 / rowHeight + 2) << "rows out of view were painted";
}
