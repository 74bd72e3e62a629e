/*
 * Puts one import sheet at a time on a stacked widget and takes it off again. present() builds
 * model and view, hands the view its stage factories and remembers the page it covers; dismiss()
 * undoes that and clears the three guarded pointers. Project changes in the store lead to
 * followProject(), which renames the sheet or dismisses it.
 */
#include "import_ui/views/ImportSheetPresenter.h"

#include "import_ui/views/ImportView.h"
#include "import_ui/views/ResultsStageView.h"
#include "import_ui/views/SourcesStageView.h"
#include "model/Project.h"
#include "store/ProjectStore.h"

#include <QStackedWidget>

namespace dorvik {

ImportSheetPresenter::ImportSheetPresenter(ProjectStore& store, FilePanels& panels, ImportViewModel::Services services,
                                           std::weak_ptr<TranscriptionQueue> transcription, QObject* parent)
    : QObject(parent),
      store_(store),
      panels_(panels),
      services_(std::move(services)),
      transcription_(std::move(transcription)) {
    connect(&store_, &ProjectStore::projectChanged, this, &ImportSheetPresenter::followProject);
}

ImportSheetPresenter::~ImportSheetPresenter() { dismiss(); }

ImportView* ImportSheetPresenter::sheet() const { return sheet_.data(); }

ImportView* ImportSheetPresenter::present(QStackedWidget& host, TextScaler* scaler) {
    if (sheet_) return sheet_;
    const Project* project = store_.project();
    if (!project) return nullptr;
    projectFile_ = project->filePath;
    // Each opening gets its own model, so nothing carries over from the last sheet. The reference
    // is moved into the view, and the presenter keeps none.
    auto vm = std::make_shared<ImportViewModel>(&store_, transcription_, services_);
    auto* sheet = new ImportView(std::move(vm), scaler);
    sheet->setProjectName(QString::fromStdString(project->name));
    sheet->setSourcesStageFactory([this, scaler](ImportView& view) -> QWidget* {
        // The stage's callback holds a guarded pointer, so a call after the sheet's deletion does
        // nothing.
        QPointer<ImportView> owner(&view);
        return new SourcesStageView(view.model(), panels_, [owner] { if (owner) owner->dismiss(); }, scaler, &view);
    });
    sheet->setResultsStageFactory([scaler](ImportView& view) -> QWidget* {
        QPointer<ImportView> owner(&view);
        return new ResultsStageView(view.model(), [owner] { if (owner) owner->backToSources(); }, scaler, &view);
    });
    // Connected before present() returns, so on a dismissal this slot runs ahead of those the
    // caller connects to the same signal.
    connect(sheet, &ImportView::dismissRequested, this, &ImportSheetPresenter::dismiss);
    connect(sheet, &ImportView::closeProjectRequested, this, &ImportSheetPresenter::closeProjectRequested);
    sheet_ = sheet;
    host_ = &host;
    // Null when the host was empty; dismiss() then has no page to bring back.
    covered_ = host.currentWidget();
    host.addWidget(sheet);
    host.setCurrentWidget(sheet);
    sheet->setFocus();
    return sheet;
}

void ImportSheetPresenter::dismiss() {
    if (!sheet_) return;
    ImportView* sheet = sheet_;
    // Cleared before the host is touched, so a second dismiss() set off by the removal stops at
    // the check above.
    sheet_ = nullptr;
    if (host_) {
        host_->removeWidget(sheet);
        // The covered page may have been deleted, which nulls the pointer, or taken out of the
        // host, which makes indexOf() return -1; in both cases the host picks its own page.
        if (covered_ && host_->indexOf(covered_) >= 0) {
            host_->setCurrentWidget(covered_);
            covered_->setFocus();
        }
    }
    // The dismissal may come from a button of the sheet: it goes once that button is done.
    sheet->hide();
    sheet->deleteLater();
    host_ = nullptr;
    covered_ = nullptr;
}

void ImportSheetPresenter::followProject() {
    if (!sheet_) return;
    const Project* project = store_.project();
    // The sheet belongs to the project it was opened for; with that project gone it goes too.
    if (!project || project->filePath != projectFile_) {
        // A project is told apart by its file path, so a mere change of name keeps the sheet and
        // only updates the crumb.
        dismiss();
        return;
    }
    sheet_->setProjectName(QString::fromStdString(project->name));
}

}  // namespace dorvik
