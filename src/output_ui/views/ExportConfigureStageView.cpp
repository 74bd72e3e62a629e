#include "output_ui/views/ExportConfigureStageView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "kit/views/WizardHeaderBar.h"
#include "kit/views/RoundedFill.h"
#include "output_ui/ExportConfigureTexts.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/OutputModeToggle.h"
#include "output_ui/views/OutputSheetParts.h"
#include "output_ui/views/SegmentedPicker.h"
#include "kit/views/ElidedLabel.h"
#include "store/ProjectStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace dorvik {

using namespace output_sheet;

ExportConfigureStageView::ExportConfigureStageView(std::shared_ptr<ExportViewModel> vm, ProjectStore& store,
                                                   OutputSubMode outputMode, FolderChooser chooseFolder,
                                                   TextScaler* scaler, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)), store_(store), chooseFolder_(std::move(chooseFolder)), scaler_(scaler) {
    namespace ec = export_configure;
    const ConfigurePage page = buildConfigurePage(this, ec::kPageTitle, outputMode, QStringLiteral("Start Export"), scaler);
    connect(page.header, &WizardHeaderBar::backRequested, this, &ExportConfigureStageView::cancelRequested);
    toggle_ = page.toggle;
    connect(toggle_, &OutputModeToggle::modeAssigned, this, &ExportConfigureStageView::outputModeAssigned);
    QWidget* body = page.body;
    QVBoxLayout* sections = page.sections;

    // Output folder.
    auto* folderRow = new QHBoxLayout;
    folder_ = new ElidedLabel(1, Qt::ElideMiddle, body);
    if (scaler) scaler->apply(folder_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(folder_, view_style::secondaryText());
    view_style::setLook(folder_, view_style::Look::pathChip);
    choose_ = new QPushButton(QStringLiteral("Choose…"), body);
    view_style::styleBorderedButton(choose_);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose_);
    addSection(QStringLiteral("Output folder"), scaler, body, sections)->addLayout(folderRow);
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (!chooseFolder_) return;
        if (auto chosen = chooseFolder_(vm_->outputFolder())) vm_->setOutputFolder(std::move(chosen));
    });

    // Mode.
    mode_ = new SegmentedPicker(segmentsOf(ec::modeChoices()), scaler, 13, body);
    modeCaption_ = caption(scaler, body);
    warning_ = caption(scaler, body);
    QColor caution = style::cautionColor();
    caution.setAlphaF(0.85f);
    view_style::setTextColor(warning_, caution);
    QVBoxLayout* modeSection = addSection(QStringLiteral("Mode"), scaler, body, sections);
    modeSection->addWidget(mode_, 0, Qt::AlignLeft);
    modeSection->addWidget(modeCaption_);
    modeSection->addWidget(warning_);
    connect(mode_, &SegmentedPicker::pressed, this,
            [this](int i) { vm_->setMode(ec::modeChoices().at(static_cast<std::size_t>(i)).first); });

    // Output kinds.
    output_ = new SegmentedPicker(segmentsOf(ec::outputChoices()), scaler, 13, body);
    outputCaption_ = caption(scaler, body);
    QVBoxLayout* outputSection = addSection(QStringLiteral("Output"), scaler, body, sections);
    outputSection->addWidget(output_, 0, Qt::AlignLeft);
    outputSection->addWidget(outputCaption_);
    connect(output_, &SegmentedPicker::pressed, this,
            [this](int i) { vm_->setOutputMode(ec::outputChoices().at(static_cast<std::size_t>(i)).first); });

    // Include.
    QVBoxLayout* include = addSection(QStringLiteral("Include"), scaler, body, sections);
    wholeClips_ = new QuivaneCheckbox(QStringLiteral("Whole-clip selects"), scaler, body);
    subclips_ = new QuivaneCheckbox(QStringLiteral("Subclip selects"), scaler, body);
    newOnly_ = new QuivaneCheckbox(QStringLiteral("Export new only (skip already-exported)"), scaler, body);
    for (QuivaneCheckbox* box : {wholeClips_, subclips_, newOnly_}) {
        box->setCheckable(true);
        include->addWidget(box, 0, Qt::AlignLeft);
    }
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
    handles_ = new SegmentedPicker(segmentsOf(ec::handleChoices()), scaler, 13, body);
    QVBoxLayout* handles = addSection(QStringLiteral("Subclip handles"), scaler, body, sections);
    handles->addWidget(handles_, 0, Qt::AlignLeft);
    QLabel* handlesCaption = caption(scaler, body);
    handlesCaption->setText(ec::kHandlesCaption);
    handles->addWidget(handlesCaption);
    connect(handles_, &SegmentedPicker::pressed, this, [this](int i) {
        vm_->setSubclipHandleSeconds(ec::handleChoices().at(static_cast<std::size_t>(i)).first);
    });

    // Naming.
    ExportViewModel* model = vm_.get();
    naming_ = new NamingOptionsSection({[model] { return model->namingPreset(); },
                                        [model](NamingPreset p) { model->setNamingPreset(p); },
                                        [model] { return model->naming(); },
                                        [model](const ExportNamingOptions& n) { model->setNaming(n); }},
                                       scaler, body);
    sections->addWidget(naming_);

    // Manifest preview.
    auto* previewBox = new QWidget(body);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Manifest preview"), previewBox);
    if (scaler) scaler->apply(title, 15, QFont::DemiBold);
    view_style::setTextColor(title, view_style::secondaryText());
    summary_ = caption(scaler, previewBox);
    summary_->setWordWrap(false);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(summary_);
    previewLayout->addLayout(titleRow);
    preview_ = new QWidget(previewBox);
    previewRows_ = new QVBoxLayout(preview_);
    previewRows_->setContentsMargins(0, 0, 0, 0);
    previewRows_->setSpacing(0);
    previewLayout->addWidget(preview_);
    sections->addWidget(previewBox);
    sections->addStretch();

    start_ = page.primary;
    QPushButton* cancel = page.cancel;
    connect(cancel, &QPushButton::clicked, this, &ExportConfigureStageView::cancelRequested);
    connect(start_, &QPushButton::clicked, this, &ExportConfigureStageView::startExport);

    for (auto signal : {&ExportViewModel::outputFolderChanged, &ExportViewModel::modeChanged,
                        &ExportViewModel::outputModeChanged, &ExportViewModel::includeWholeVideoSelectsChanged,
                        &ExportViewModel::includeSubclipSelectsChanged, &ExportViewModel::subclipHandleSecondsChanged,
                        &ExportViewModel::namingPresetChanged, &ExportViewModel::namingChanged,
                        &ExportViewModel::exportNewOnlyChanged})
        connect(model, signal, this, &ExportConfigureStageView::refresh);
    connect(&store_, &ProjectStore::projectChanged, this, &ExportConfigureStageView::refresh);
    refresh();
}

// Escape is the cancel action and Return the start action, wherever the focus is on the screen.
void ExportConfigureStageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (start_->isEnabled()) startExport();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ExportConfigureStageView::startExport() {
    if (const Project* project = store_.project()) vm_->start(*project, store_);
}

void ExportConfigureStageView::refresh() {
    namespace ec = export_configure;
    refreshing_ = true;
    const Project* project = store_.project();
    const std::vector<ExportRowJob> jobs = project ? vm_->planJobs(*project) : std::vector<ExportRowJob>{};

    folder_->setFullText(ec::outputFolderText(vm_->outputFolder()));
    showCurrent(mode_, ec::modeChoices(), vm_->mode());
    modeCaption_->setText(ec::modeCaption(vm_->mode()));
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
    start_->setEnabled(ec::startEnabled(jobs.size(), vm_->outputFolder().has_value()));

    while (QLayoutItem* item = previewRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (jobs.empty()) {
        QLabel* empty = caption(scaler_, preview_);
        empty->setText(ec::kNothingToExport);
        empty->setContentsMargins(0, 12, 0, 12);
        previewRows_->addWidget(empty);
    }
    for (const ExportRowJob& job : ec::previewOrder(jobs)) {
        auto* row = new RoundedFill(style::veil(10), 4, preview_);
        row->setObjectName(QStringLiteral("previewRow"));
        row->setProperty("rowId", QString::fromStdString(job.id));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 6, 10, 6);
        layout->setSpacing(8);
        auto* kind = new QLabel(row);
        kind->setFixedWidth(16);
        kind->setPixmap(symbols::icon(job.kind == ExportRowKind::subclip ? QStringLiteral("scissors")
                                                                         : QStringLiteral("film"),
                                      view_style::secondaryText())
                            .pixmap(13, 13));
        auto* name = new ElidedLabel(1, Qt::ElideMiddle, row);
        name->setFullText(QString::fromStdString(job.proposedName));
        if (scaler_) scaler_->apply(name, 13, QFont::Normal, FontDesign::monospaced);
        view_style::setTextColor(name, view_style::primaryText());
        auto* original = new ElidedLabel(1, Qt::ElideMiddle, row);
        original->setFullText(QString::fromStdString(job.originalFilename));
        original->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (scaler_) scaler_->apply(original, 13);
        view_style::setTextColor(original, view_style::secondaryText());
        layout->addWidget(kind);
        layout->addWidget(name, 1);
        layout->addWidget(original, 1);
        auto* holder = new QWidget(preview_);
        auto* spaced = new QVBoxLayout(holder);
        spaced->setContentsMargins(0, 0, 0, 3);
        spaced->addWidget(row);
        previewRows_->addWidget(holder);
    }
    refreshing_ = false;
}

}  // namespace dorvik
