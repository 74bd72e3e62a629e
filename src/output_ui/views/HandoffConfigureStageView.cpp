#include "output_ui/views/HandoffConfigureStageView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "kit/views/WizardHeaderBar.h"
#include "output_ui/ExportConfigureTexts.h"
#include "output_ui/HandoffConfigureTexts.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/OutputModeToggle.h"
#include "output_ui/views/OutputSheetParts.h"
#include "kit/views/ElidedLabel.h"
#include "store/ProjectStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {

using namespace output_sheet;

HandoffConfigureStageView::HandoffConfigureStageView(std::shared_ptr<SelectsHandoffViewModel> vm, ProjectStore& store,
                                                     OutputSubMode outputMode, FolderChooser chooseFolder,
                                                     TextScaler* scaler, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)), store_(store), chooseFolder_(std::move(chooseFolder)), scaler_(scaler) {
    namespace hc = handoff_configure;
    const ConfigurePage page = buildConfigurePage(this, hc::kPageTitle, outputMode, QStringLiteral("Generate"), scaler);
    connect(page.header, &WizardHeaderBar::backRequested, this, &HandoffConfigureStageView::cancelRequested);
    toggle_ = page.toggle;
    connect(toggle_, &OutputModeToggle::modeAssigned, this, &HandoffConfigureStageView::outputModeAssigned);
    QWidget* body = page.body;
    QVBoxLayout* sections = page.sections;
    SelectsHandoffViewModel* model = vm_.get();

    // Destination folder.
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    destination_ = new ElidedLabel(1, Qt::ElideMiddle, body);
    if (scaler) scaler->apply(destination_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(destination_, view_style::secondaryText());
    view_style::setLook(destination_, view_style::Look::pathChip);
    recent_ = new QToolButton(body);
    recent_->setText(QStringLiteral("Recent"));
    recent_->setIcon(symbols::icon(QStringLiteral("clock"), view_style::secondaryText()));
    recent_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    recent_->setPopupMode(QToolButton::InstantPopup);
    recent_->setAutoRaise(true);
    if (scaler) scaler->apply(recent_, 13);
    recent_->setMenu(new QMenu(recent_));
    choose_ = new QPushButton(QStringLiteral("Choose…"), body);
    view_style::styleBorderedButton(choose_);
    folderRow->addWidget(destination_, 1);
    folderRow->addWidget(recent_);
    folderRow->addWidget(choose_);
    QVBoxLayout* destinationSection = addSection(QStringLiteral("Destination folder"), scaler, body, sections);
    destinationSection->addLayout(folderRow);
    packageCaption_ = caption(scaler, body);
    destinationSection->addWidget(packageCaption_);
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (!chooseFolder_) return;
        if (auto chosen = chooseFolder_(vm_->destinationFolder())) vm_->setDestinationFolder(std::move(chosen));
    });

    // Project name.
    name_ = new QLineEdit(body);
    name_->setPlaceholderText(hc::kNamePlaceholder);
    name_->setMaximumWidth(360);
    view_style::setLook(name_, view_style::Look::textField);
    if (scaler) scaler->apply(name_, 13);
    QVBoxLayout* nameSection = addSection(QStringLiteral("Project name"), scaler, body, sections);
    nameSection->addWidget(name_);
    QLabel* nameCaption = caption(scaler, body);
    nameCaption->setText(hc::kNameCaption);
    nameSection->addWidget(nameCaption);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { vm_->setProjectName(text.toStdString()); });

    // Mode.
    mode_ = new SegmentedPicker(segmentsOf(hc::modeChoices()), scaler, 13, body);
    modeCaption_ = caption(scaler, body);
    QVBoxLayout* modeSection = addSection(QStringLiteral("Mode"), scaler, body, sections);
    modeSection->addWidget(mode_, 0, Qt::AlignLeft);
    modeSection->addWidget(modeCaption_);
    connect(mode_, &SegmentedPicker::pressed, this,
            [this](int i) { vm_->setMode(handoff_configure::modeChoices().at(static_cast<std::size_t>(i)).first); });

    // Output.
    output_ = new SegmentedPicker(segmentsOf(hc::outputChoices()), scaler, 13, body);
    outputCaption_ = caption(scaler, body);
    QVBoxLayout* outputSection = addSection(QStringLiteral("Output"), scaler, body, sections);
    outputSection->addWidget(output_, 0, Qt::AlignLeft);
    outputSection->addWidget(outputCaption_);
    connect(output_, &SegmentedPicker::pressed, this, [this](int i) {
        vm_->setOutputMode(handoff_configure::outputChoices().at(static_cast<std::size_t>(i)).first);
    });

    // Subclip handles: the export sheet's lengths.
    handles_ = new SegmentedPicker(segmentsOf(export_configure::handleChoices()), scaler, 13, body);
    QVBoxLayout* handles = addSection(QStringLiteral("Subclip handles"), scaler, body, sections);
    handles->addWidget(handles_, 0, Qt::AlignLeft);
    QLabel* handlesCaption = caption(scaler, body);
    handlesCaption->setText(hc::kHandlesCaption);
    handles->addWidget(handlesCaption);
    connect(handles_, &SegmentedPicker::pressed, this, [this](int i) {
        vm_->setSubclipHandleSeconds(export_configure::handleChoices().at(static_cast<std::size_t>(i)).first);
    });

    // Color correction.
    bake_ = new QuivaneCheckbox(hc::kBakeLabel, scaler, body);
    bake_->setCheckable(true);
    colorCaption_ = caption(scaler, body);
    QVBoxLayout* color = addSection(QStringLiteral("Color correction"), scaler, body, sections);
    color->addWidget(bake_, 0, Qt::AlignLeft);
    color->addWidget(colorCaption_);
    connect(bake_, &QuivaneCheckbox::toggled, this, [this](bool on) {
        if (!refreshing_) vm_->setBakeColorIntoOutput(on);
    });

    // Naming.
    naming_ = new NamingOptionsSection({[model] { return model->namingPreset(); },
                                        [model](NamingPreset p) { model->setNamingPreset(p); },
                                        [model] { return model->naming(); },
                                        [model](const ExportNamingOptions& n) { model->setNaming(n); }},
                                       scaler, body);
    sections->addWidget(naming_);

    // Contents.
    summary_ = new QLabel(body);
    if (scaler) scaler->apply(summary_, 13);
    view_style::setTextColor(summary_, view_style::primaryText());
    addSection(QStringLiteral("Contents"), scaler, body, sections)->addWidget(summary_);

    // Included clips.
    clips_ = new QWidget(body);
    clipRows_ = new QVBoxLayout(clips_);
    clipRows_->setContentsMargins(0, 0, 0, 0);
    clipRows_->setSpacing(0);
    addSection(QStringLiteral("Included clips"), scaler, body, sections)->addWidget(clips_);
    sections->addStretch();

    generate_ = page.primary;
    QPushButton* cancel = page.cancel;
    connect(cancel, &QPushButton::clicked, this, &HandoffConfigureStageView::cancelRequested);
    connect(generate_, &QPushButton::clicked, this, &HandoffConfigureStageView::generate);

    for (auto signal :
         {&SelectsHandoffViewModel::destinationFolderChanged, &SelectsHandoffViewModel::projectNameChanged,
          &SelectsHandoffViewModel::modeChanged, &SelectsHandoffViewModel::outputModeChanged,
          &SelectsHandoffViewModel::subclipHandleSecondsChanged, &SelectsHandoffViewModel::bakeColorIntoOutputChanged,
          &SelectsHandoffViewModel::namingPresetChanged, &SelectsHandoffViewModel::namingChanged,
          &SelectsHandoffViewModel::recentDestinationsChanged})
        connect(model, signal, this, &HandoffConfigureStageView::refresh);
    connect(&store_, &ProjectStore::projectChanged, this, &HandoffConfigureStageView::refresh);
    refresh();
}

// Escape is the cancel action and Return the default one (Generate, while it is enabled), wherever the
// focus is on the screen.
void HandoffConfigureStageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (generate_->isEnabled()) generate();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void HandoffConfigureStageView::generate() {
    if (const Project* project = store_.project()) vm_->start(*project, store_);
}

void HandoffConfigureStageView::refresh() {
    namespace hc = handoff_configure;
    refreshing_ = true;
    const Project* project = store_.project();
    const std::optional<HandoffPlan> plan = project ? vm_->makePlan(*project) : std::nullopt;

    destination_->setFullText(export_configure::outputFolderText(vm_->destinationFolder()));
    QMenu* menu = recent_->menu();
    menu->clear();
    for (const std::filesystem::path& folder : vm_->recentDestinations()) {
        QAction* item = menu->addAction(QString::fromStdString(folder.filename().string()));
        item->setData(QString::fromStdString(folder.string()));
        connect(item, &QAction::triggered, this, [this, folder] { vm_->setDestinationFolder(folder); });
    }
    recent_->setVisible(!vm_->recentDestinations().empty());
    packageCaption_->setText(hc::packageCaption(vm_->destinationFolder(), vm_->projectName()));
    const QString typed = QString::fromStdString(vm_->projectName());
    if (name_->text() != typed) name_->setText(typed);
    showCurrent(mode_, hc::modeChoices(), vm_->mode());
    modeCaption_->setText(hc::modeCaption(vm_->mode()));
    showCurrent(output_, hc::outputChoices(), vm_->outputMode());
    outputCaption_->setText(hc::outputCaption(vm_->outputMode()));
    showCurrent(handles_, export_configure::handleChoices(), vm_->subclipHandleSeconds());
    bake_->setChecked(vm_->bakeColorIntoOutput());
    bake_->setEnabled(hc::bakeEnabled(vm_->mode()));
    colorCaption_->setText(hc::colorCaption(vm_->mode(), vm_->bakeColorIntoOutput()));
    naming_->refresh();
    summary_->setText(hc::contentsSummary(plan));
    generate_->setEnabled(hc::generateEnabled(vm_->canStart(), plan));

    while (QLayoutItem* item = clipRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!plan || plan->clips.empty()) {
        QLabel* empty = caption(scaler_, clips_);
        empty->setText(hc::kNothingToHandOff);
        empty->setContentsMargins(0, 12, 0, 12);
        clipRows_->addWidget(empty);
    } else {
        for (const HandoffClip& clip : plan->clips) {
            QHBoxLayout* layout;
            QWidget* row = rowBox(clips_, style::veil(10), 6, &layout);
            row->setObjectName(QStringLiteral("clipRow"));
            row->setProperty("videoId", QString::fromStdString(clip.video.id));
            const bool whole = hc::showsWholeClipIcon(clip);
            QLabel* kind = icon(whole ? QStringLiteral("film.fill") : QStringLiteral("scissors"),
                                whole ? style::appAccentColor() : view_style::secondaryText(), row);
            kind->setFixedWidth(16);
            layout->addWidget(kind);
            layout->addWidget(pathText(QString::fromStdString(clip.video.fileName), scaler_, row), 1);
            QLabel* description = text(hc::clipDescription(clip), scaler_, row);
            description->setObjectName(QStringLiteral("clipDescription"));
            view_style::setTextColor(description, view_style::secondaryText());
            layout->addWidget(description);
            auto* holder = new QWidget(clips_);
            auto* spaced = new QVBoxLayout(holder);
            spaced->setContentsMargins(0, 0, 0, 3);
            spaced->addWidget(row);
            clipRows_->addWidget(holder);
        }
    }
    refreshing_ = false;
}

}  // namespace dorvik
