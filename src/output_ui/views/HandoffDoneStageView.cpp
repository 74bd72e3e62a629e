/*
 * Turns one hand-off result into the done report. Each call of present starts a new report, adds
 * its rows from top to bottom (error, warnings, counts, package) and ends by filling the succeeded
 * and failed lists. The texts and conditions come from the handoff_done helpers; this code only
 * places them. The package folder is remembered between calls, because the panel's reveal button
 * reads it when pressed.
 */
#include "output_ui/views/HandoffDoneStageView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "output_ui/DoneRow.h"
#include "output_ui/HandoffDoneTexts.h"
#include "output_ui/views/OutputSheetParts.h"
#include "kit/views/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {

using namespace output_sheet;

HandoffDoneStageView::HandoffDoneStageView(TextScaler* scaler, QWidget* parent)
    : DoneStagePanel(QStringLiteral("Hand Off Again"), scaler, parent) {
    // Connected once for all results: the lambda looks up the folder at the time of the press, not
    // the one known now.
    connect(this, &DoneStagePanel::revealFolderPressed, this, [this] {
        if (packageFolder_) emit openFolderRequested(*packageFolder_);
    });
    present(nullptr);
}

void HandoffDoneStageView::present(const HandoffResult* result) {
    // Cleared before anything else, so a folder from an earlier result cannot be opened from the
    // new report.
    packageFolder_.reset();
    // A true canRevealPackage is taken to mean that packageFolder is set here and projectFilePath
    // further down; both are dereferenced on its word alone.
    if (result && handoff_done::canRevealPackage(*result)) packageFolder_ = *result->packageFolder;
    revealFolderButton()->setVisible(packageFolder_.has_value());
    // The button belonged to the previous report, so revealProjectButton must stop handing it out.
    revealProject_ = nullptr;
    QVBoxLayout* items = beginReport(handoff_done::headline(result));
    QWidget* content = items->parentWidget();
    // Without a result only the headline stays, and the lists are emptied.
    if (!result) return showLists({}, {}, {}, {});
    if (result->generalError) {
        QWidget* banner = warningRow(QString::fromStdString(*result->generalError), scaler_, content);
        banner->setObjectName(QStringLiteral("generalError"));
        items->addWidget(banner);
    }
    // Like the warnings further down, this row exists only if its helper returns a text.
    if (const auto gone = handoff_done::unreachablePackageWarning(*result)) {
        QWidget* warning = warningRow(*gone, scaler_, content);
        warning->setObjectName(QStringLiteral("unreachablePackage"));
        items->addWidget(warning);
    }
    items->addWidget(countsRow(handoff_done::summaryCounts(*result), scaler_, content));
    if (const auto dropped = handoff_done::droppedSidecarsWarning(*result)) {
        QWidget* warning = warningRow(*dropped, scaler_, content);
        warning->setObjectName(QStringLiteral("droppedSidecars"));
        items->addWidget(warning);
    }
    if (const auto dropped = handoff_done::droppedCacheFilesWarning(*result)) {
        QWidget* warning = warningRow(*dropped, scaler_, content);
        warning->setObjectName(QStringLiteral("droppedCacheFiles"));
        items->addWidget(warning);
    }
    if (const auto dropped = handoff_done::droppedLutsWarning(*result)) {
        QWidget* warning = warningRow(*dropped, scaler_, content);
        warning->setObjectName(QStringLiteral("droppedLuts"));
        items->addWidget(warning);
    }

    // The folder row and its button have separate conditions, so the path can be shown without a
    // button.
    if (const auto folder = handoff_done::packageRowFolder(*result)) {
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("packageRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(icon(QStringLiteral("shippingbox.fill"), style::appAccentColor(), row));
        layout->addWidget(pathText(QString::fromStdString(folder->string()), scaler_, row), 1);
        if (handoff_done::canRevealPackage(*result)) {
            revealProject_ = new QPushButton(QStringLiteral("Reveal in File Manager"), row);
            view_style::styleBorderedButton(revealProject_);
            // Copied for the lambda, since the result belongs to the caller and may be gone when
            // the button is clicked.
            const std::filesystem::path projectFile = *result->projectFilePath;
            connect(revealProject_, &QPushButton::clicked, this,
                    [this, projectFile] { emit revealRequested(projectFile); });
            layout->addWidget(revealProject_);
        }
        items->addWidget(row);
    }

    showLists(handoff_done::succeededTitle(*result), handoff_done::succeededRows(*result),
              handoff_done::failedTitle(*result), handoff_done::failedRows(*result));
}

}  // namespace dorvik
