/*
 * Lays out the export settings in sections and ties them to the view model in a loop: a control
 * writes its value to the model, the model's change signal calls refreshIfShown, and refresh
 * writes the model's state back into the controls. The planned jobs are worked out afresh in each
 * refresh and feed the summary, the start button and the preview alike. The refreshing_ flag keeps
 * the checkboxes from writing to the model while refresh itself sets them.
 */
#include "output_ui/views/ExportConfigureStageView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "output_ui/ExportConfigureTexts.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/OutputSheetParts.h"
#include "output_ui/views/SegmentedPicker.h"
#include "kit/views/ElidedLabel.h"
#include "store/ProjectStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {

using namespace output_sheet;

ExportConfigureStageView::ExportConfigureStageView(std::shared_ptr<ExportViewModel> vm, ProjectStore& store,
                                                   OutputSubMode outputMode, FolderChooser chooseFolder,
                                                   TextScaler* scaler, QWidget* parent)
    : ConfigureStagePanel(store, std::move(chooseFolder), export_configure::kPageTitle, outputMode,
                          QStringLiteral("Start Export"), scaler, parent),
      vm_(std::move(vm)) {
    namespace ec = export_configure;
    // The callbacks below hold this plain pointer; vm_ shares ownership of the model, so the model
    // lasts as long as the view. The parameter vm has been moved from and is null here.
    ExportViewModel* model = vm_.get();

    QColor caution = style::cautionColor();
    caution.setAlphaF(0.85f);

    // Output folder, with why the project's own is not offered.
    QVBoxLayout* folderSection = addFolderSection(
        QStringLiteral("Output folder"), &folder_, nullptr, -1, [model] { return model->outputFolder(); },
        [model](std::filesystem::path folder) { model->setOutputFolder(std::move(folder)); });
    // refresh fills the notice and hides it when the model has none, so no empty line is left
    // under the folder.
    folderNotice_ = caption(scaler, body_);
    folderNotice_->setObjectName(QStringLiteral("folderNotice"));
    view_style::setTextColor(folderNotice_, caution);
    folderSection->addWidget(folderNotice_);

    // Mode, with the warning that it leaves the grade out.
    QVBoxLayout* modeSection = addPickerSection<ExportBatch::Mode>(
        QStringLiteral("Mode"), ec::modeChoices(), &mode_, &modeCaption_,
        [model](ExportBatch::Mode mode) { model->setMode(mode); });
    warning_ = caption(scaler, body_);
    view_style::setTextColor(warning_, caution);
    modeSection->addWidget(warning_);

    // Output kinds.
    addPickerSection<OutputMode>(QStringLiteral("Output"), ec::outputChoices(), &output_, &outputCaption_,
                                 [model](OutputMode mode) { model->setOutputMode(mode); });

    // Include.
    QVBoxLayout* include = addSection(QStringLiteral("Include"), scaler, body_, sections_);
    wholeClips_ = new QuivaneCheckbox(QStringLiteral("Whole-clip selects"), scaler, body_);
    subclips_ = new QuivaneCheckbox(QStringLiteral("Subclip selects"), scaler, body_);
    newOnly_ = new QuivaneCheckbox(QStringLiteral("Export new only (skip already-exported)"), scaler, body_);
    for (QuivaneCheckbox* box : {wholeClips_, subclips_, newOnly_}) {
        box->setCheckable(true);
        include->addWidget(box, 0, Qt::AlignLeft);
    }
    // setChecked in refresh can emit toggled as well; without the check, a refresh would write
    // into the model and could set off another one.
    connect(wholeClips_, &QuivaneCheckbox::toggled, this, [this](bool on) {
        if (!refreshing_) vm_->setIncludeWholeVideoSelects(on);
    });
    connect(subclips_, &QuivaneCheckbox::toggled, this, [this](bool on) {
        if (!refreshing_) vm_->setIncludeSubclipSelects(on);
    });
    connect(newOnly_, &QuivaneCheckbox::toggled, this, [this](bool on) {
        if (!refreshing_) vm_->setExportNewOnly(on);
    });

    // Subclip handles.
    addHandlesSection(model, ec::kHandlesCaption);

    // Naming.
    addNamingSection(model);

    // Manifest preview.
    auto* previewBox = new QWidget(body_);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Manifest preview"), previewBox);
    if (scaler) scaler->apply(title, 15, QFont::DemiBold);
    view_style::setTextColor(title, view_style::secondaryText());
    summary_ = caption(scaler, previewBox);
    // Kept to one line, as it shares its row with the title; the stretch between them pushes it to
    // the far edge.
    summary_->setWordWrap(false);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(summary_);
    previewLayout->addLayout(titleRow);
    preview_ = addPreviewList(previewLayout, previewBox, OutputPreviewDelegate::Detail::split, ec::kNothingToExport,
                              QStringLiteral("previewList"));
    sections_->addWidget(previewBox);
    sections_->addStretch();

    using Change = void (ExportViewModel::*)();
    // No setting has an update of its own: each of these signals leads to the same full refresh. A
    // new setting in the model needs its signal here, or the stage goes on showing the old value.
    for (Change change : {Change(&ExportViewModel::outputFolderChanged),
                          Change(&ExportViewModel::outputFolderNoticeChanged), Change(&ExportViewModel::modeChanged),
                          Change(&ExportViewModel::outputModeChanged), Change(&ExportViewModel::includeWholeVideoSelectsChanged),
                          Change(&ExportViewModel::includeSubclipSelectsChanged),
                          Change(&ExportViewModel::subclipHandleSecondsChanged), Change(&ExportViewModel::namingPresetChanged),
                          Change(&ExportViewModel::namingChanged), Change(&ExportViewModel::exportNewOnlyChanged)})
        connect(model, change, this, &ExportConfigureStageView::refreshIfShown);
    // Comes last, when the widgets that refresh writes to have been made.
    followStore();
}

void ExportConfigureStageView::startRun(const Project& project) { vm_->start(project, store_); }

// Sets the whole stage from the model and the project without asking which of them changed, so a
// second call with nothing changed shows the same.
void ExportConfigureStageView::refresh() {
    namespace ec = export_configure;
    refreshing_ = true;
    const Project* project = store_.project();
    // Planned once and used three times below, so the summary, the start button and the preview
    // agree. Without a project the list is empty and the count handed on is 0.
    const std::vector<ExportRowJob> jobs = project ? vm_->planJobs(*project) : std::vector<ExportRowJob>{};

    folder_->setFullText(ec::outputFolderText(vm_->outputFolder()));
    // A missing notice clears the text as well as hiding the label, so an earlier one does not
    // linger in it.
    folderNotice_->setText(vm_->outputFolderNotice().value_or(QString()));
    folderNotice_->setVisible(vm_->outputFolderNotice().has_value());
    showCurrent(mode_, ec::modeChoices(), vm_->mode());
    modeCaption_->setText(ec::modeCaption(vm_->mode()));
    // Depends on the mode and on whether the project's selects have color correction, so it is
    // worked out again even when only the project changed.
    const std::optional<QString> warning = ec::colorWarning(vm_->mode(), ec::selectsHaveColorCorrection(project));
    warning_->setText(warning.value_or(QString()));
    warning_->setVisible(warning.has_value());
    showCurrent(output_, ec::outputChoices(), vm_->outputMode());
    outputCaption_->setText(ec::outputCaption(vm_->outputMode()));
    wholeClips_->setChecked(vm_->includeWholeVideoSelects());
    subclips_->setChecked(vm_->includeSubclipSelects());
    newOnly_->setChecked(vm_->exportNewOnly());
    showCurrent(handles_, ec::handleChoices(), vm_->subclipHandleSeconds());
    naming_->refresh();
    summary_->setText(ec::manifestSummary(ec::selectedItemCount(project), jobs.size()));
    // The button hangs on two things, the number of planned jobs and whether a folder is set;
    // startEnabled weighs them.
    primary_->setEnabled(ec::startEnabled(jobs.size(), vm_->outputFolder().has_value()));

    showPreview(preview_, ec::previewRows(jobs));
    // Cleared last: an early return added above would leave it set, and the checkboxes would then
    // no longer reach the model.
    refreshing_ = false;
}

}  // namespace dorvik
