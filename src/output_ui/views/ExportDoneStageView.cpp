/*
 * Fills the shared done panel from an export's outcome. Each call of present rebuilds the top
 * block from the backup error, the counts and the manifest, then hands the lists their rows.
 * Reveal clicks in the footer, the manifest's row and the succeeded list all end in the one signal
 * revealRequested, which carries the path.
 */
#include "output_ui/views/ExportDoneStageView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "kit/views/RoundedFill.h"
#include "output_ui/DoneRow.h"
#include "output_ui/ExportDoneTexts.h"
#include "output_ui/views/DoneRowDelegate.h"
#include "output_ui/views/DoneRowsList.h"
#include "output_ui/views/OutputSheetParts.h"
#include "kit/views/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {

using namespace output_sheet;

ExportDoneStageView::ExportDoneStageView(TextScaler* scaler, QWidget* parent)
    : DoneStagePanel(QStringLiteral("Export Again"), scaler, parent) {
    connect(this, &DoneStagePanel::revealFolderPressed, this, [this] {
        if (outputFolder_) emit revealRequested(*outputFolder_);
    });
    connect(succeededList()->rowDelegate(), &DoneRowDelegate::revealRequested, this,
            &ExportDoneStageView::revealRequested);
    // Gives the panel a real header and hidden lists before the first result arrives, in place of
    // the blank widget it starts with.
    present(nullptr, std::nullopt, std::nullopt);
}

void ExportDoneStageView::present(const ExportBatchResult* result, const std::optional<std::string>& backupError,
                               const std::optional<std::filesystem::path>& outputFolder) {
    // Kept as a copy for the footer's button, which is pressed after this call has returned.
    outputFolder_ = outputFolder;
    revealFolderButton()->setVisible(outputFolder.has_value());
    QVBoxLayout* items = beginReport(export_done::headline(result));
    QWidget* content = items->parentWidget();

    // Not tied to a result: the warning shows even when result is null.
    if (backupError)
        items->addWidget(warningRow(export_done::backupWarning(QString::fromStdString(*backupError)), scaler_, content));
    if (result) {
        items->addWidget(countsRow(export_done::summaryCounts(*result), scaler_, content));

        // The path and the error are tested apart, so a result with both shows the row and the
        // warning.
        if (result->manifestSidecarPath) {
            auto* row = new QWidget(content);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(icon(QStringLiteral("doc.text"), view_style::secondaryText(), row));
            layout->addWidget(pathText(QString::fromStdString(*result->manifestSidecarPath), scaler_, row), 1);
            auto* reveal = new QPushButton(QStringLiteral("Reveal"), row);
            view_style::styleBorderedButton(reveal);
            // A copy for the click handler, as the result behind the pointer may be gone by then.
            const std::filesystem::path manifest = *result->manifestSidecarPath;
            connect(reveal, &QPushButton::clicked, this, [this, manifest] { emit revealRequested(manifest); });
            layout->addWidget(reveal);
            items->addWidget(row);
        }
        if (result->manifestError)
            items->addWidget(
                warningRow(export_done::manifestWarning(QString::fromStdString(*result->manifestError)), scaler_, content));
    }
    // Empty rows hide both sections; without a backup error the top block has no items and is
    // hidden too.
    if (!result) return showLists({}, {}, {}, {});
    showLists(export_done::succeededTitle(*result), export_done::succeededRows(*result), export_done::failedTitle(*result),
              export_done::failedRows(*result));
}

}  // namespace dorvik
