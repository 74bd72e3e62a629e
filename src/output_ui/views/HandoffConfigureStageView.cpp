/*
 * Builds the hand-off form once, section by section in display order, and then keeps it level with
 * the view model. An edit goes from a control into the model; the model's change signals come back
 * through refreshIfShown to refresh, which redraws the form from the model and the open project.
 * The refreshing_ flag marks that redraw, so that a checkbox set by it is not taken for an edit.
 * Generate ends in startRun, which hands the project and the store to the model.
 */
#include "output_ui/views/HandoffConfigureStageView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "output_ui/ExportConfigureTexts.h"
#include "output_ui/HandoffConfigureTexts.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/OutputSheetParts.h"
#include "kit/views/ElidedLabel.h"
#include "store/ProjectStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {

using namespace output_sheet;

HandoffConfigureStageView::HandoffConfigureStageView(std::shared_ptr<SelectsHandoffViewModel> vm, ProjectStore& store,
                                                     OutputSubMode outputMode, FolderChooser chooseFolder,
                                                     TextScaler* scaler, QWidget* parent)
    : ConfigureStagePanel(store, std::move(chooseFolder), handoff_configure::kPageTitle, outputMode,
                          QStringLiteral("Generate"), scaler, parent),
      vm_(std::move(vm)) {
    namespace hc = handoff_configure;
    // The constructor's vm parameter has been moved from by now, so the model is reached through
    // vm_, whose shared ownership keeps it alive for the lambdas that capture this raw pointer.
    SelectsHandoffViewModel* model = vm_.get();

    // Destination folder, with the remembered ones.
    recent_ = new QToolButton(body_);
    recent_->setText(QStringLiteral("Recent"));
    recent_->setIcon(symbols::icon(QStringLiteral("clock"), view_style::secondaryText()));
    recent_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has no action of its own: a click opens the menu at once.
    recent_->setPopupMode(QToolButton::InstantPopup);
    recent_->setAutoRaise(true);
    if (scaler) scaler->apply(recent_, 13);
    // setMenu does not take ownership, so the button is made the menu's parent. The menu starts
    // empty and is filled by refresh.
    recent_->setMenu(new QMenu(recent_));
    QVBoxLayout* destinationSection = addFolderSection(
        QStringLiteral("Destination folder"), &destination_, recent_, 8, [model] { return model->destinationFolder(); },
        [model](std::filesystem::path folder) { model->setDestinationFolder(std::move(folder)); });
    packageCaption_ = caption(scaler, body_);
    destinationSection->addWidget(packageCaption_);

    // Project name.
    name_ = new QLineEdit(body_);
    name_->setPlaceholderText(hc::kNamePlaceholder);
    name_->setMaximumWidth(360);
    view_style::setLook(name_, view_style::Look::textField);
    if (scaler) scaler->apply(name_, 13);
    QVBoxLayout* nameSection = addSection(QStringLiteral("Project name"), scaler, body_, sections_);
    nameSection->addWidget(name_);
    QLabel* nameCaption = caption(scaler, body_);
    nameCaption->setText(hc::kNameCaption);
    nameSection->addWidget(nameCaption);
    // textEdited is emitted for the user's typing only, not for the setText in refresh, so this
    // needs no refreshing_ test.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { vm_->setProjectName(text.toStdString()); });

    // Mode.
    addPickerSection<ExportBatch::Mode>(QStringLiteral("Mode"), hc::modeChoices(), &mode_, &modeCaption_,
                                        [model](ExportBatch::Mode mode) { model->setMode(mode); });

    // Output.
    addPickerSection<HandoffOutputMode>(QStringLiteral("Output"), hc::outputChoices(), &output_, &outputCaption_,
                                        [model](HandoffOutputMode mode) { model->setOutputMode(mode); });

    // Subclip handles: the export sheet's lengths.
    addHandlesSection(model, hc::kHandlesCaption);

    // Color correction.
    bake_ = new QuivaneCheckbox(hc::kBakeLabel, scaler, body_);
    bake_->setCheckable(true);
    colorCaption_ = caption(scaler, body_);
    QVBoxLayout* color = addSection(QStringLiteral("Color correction"), scaler, body_, sections_);
    color->addWidget(bake_, 0, Qt::AlignLeft);
    color->addWidget(colorCaption_);
    // Setting the box from refresh can raise this signal too; the test keeps that from being
    // written back to the model as if the user had clicked.
    connect(bake_, &QuivaneCheckbox::toggled, this, [this](bool on) {
        if (!refreshing_) vm_->setBakeColorIntoOutput(on);
    });

    // Naming.
    addNamingSection(model);

    // Contents.
    summary_ = new QLabel(body_);
    if (scaler) scaler->apply(summary_, 13);
    view_style::setTextColor(summary_, view_style::primaryText());
    addSection(QStringLiteral("Contents"), scaler, body_, sections_)->addWidget(summary_);

    // Included clips.
    QVBoxLayout* included = addSection(QStringLiteral("Included clips"), scaler, body_, sections_);
    clips_ = addPreviewList(included, body_, OutputPreviewDelegate::Detail::natural, hc::kNothingToHandOff,
                            QStringLiteral("clipList"));
    // Must follow the last section: the stretch takes up the spare height, so the sections stay
    // together at the top.
    sections_->addStretch();

    using Change = void (SelectsHandoffViewModel::*)();
    // The casts give the signals one pointer type, which the braced list needs for its deduction,
    // even if a signal is inherited from a base class. A property that gets shown in refresh needs
    // its signal here, or the form goes stale when it changes.
    for (Change change :
         {Change(&SelectsHandoffViewModel::destinationFolderChanged), Change(&SelectsHandoffViewModel::projectNameChanged),
          Change(&SelectsHandoffViewModel::modeChanged), Change(&SelectsHandoffViewModel::outputModeChanged),
          Change(&SelectsHandoffViewModel::subclipHandleSecondsChanged),
          Change(&SelectsHandoffViewModel::bakeColorIntoOutputChanged),
          Change(&SelectsHandoffViewModel::namingPresetChanged), Change(&SelectsHandoffViewModel::namingChanged),
          Change(&SelectsHandoffViewModel::recentDestinationsChanged)})
        connect(model, change, this, &HandoffConfigureStageView::refreshIfShown);
    // Comes after the controls have been created, because a refresh touches nearly all of them
    // without a null test.
    followStore();
}

void HandoffConfigureStageView::startRun(const Project& project) { vm_->start(project, store_); }

// Redraws the whole form rather than the one value that changed, since several texts depend on
// more than one property: the package caption on folder and name, the colour caption on mode and
// baking.
void HandoffConfigureStageView::refresh() {
    namespace hc = handoff_configure;
    // Stays set until the last line. An early return added in between would leave it set, and
    // clicks on the bake box would then be ignored.
    refreshing_ = true;
    // With no project open the plan is an empty optional, and the summary, the Generate button and
    // the clip list are each worked out from that.
    const Project* project = store_.project();
    // Flagged clips are listed before a destination is chosen; Generate waits for one.
    const std::optional<HandoffPlan> plan = project ? std::optional(vm_->previewPlan(*project)) : std::nullopt;

    destination_->setFullText(export_configure::outputFolderText(vm_->destinationFolder()));
    QMenu* menu = recent_->menu();
    // The menu is rebuilt from scratch; clear() also deletes the old actions, which the menu owns,
    // and their connections go with them.
    menu->clear();
    for (const std::filesystem::path& folder : vm_->recentDestinations()) {
        // The item shows only the last part of the path: /media/a/Selects reads "Selects". The
        // full path is kept in the item's data.
        QAction* item = menu->addAction(QString::fromStdString(folder.filename().string()));
        item->setData(QString::fromStdString(folder.string()));
        // Captures a copy of the folder, because the loop's reference means nothing by the time
        // the item is clicked.
        connect(item, &QAction::triggered, this, [this, folder] { vm_->setDestinationFolder(folder); });
    }
    recent_->setVisible(!vm_->recentDestinations().empty());
    packageCaption_->setText(hc::packageCaption(vm_->destinationFolder(), vm_->projectName()));
    const QString typed = QString::fromStdString(vm_->projectName());
    // setText would move the cursor to the end. While the user types, the field already equals the
    // model's name and is left alone.
    if (name_->text() != typed) name_->setText(typed);
    showCurrent(mode_, hc::modeChoices(), vm_->mode());
    modeCaption_->setText(hc::modeCaption(vm_->mode()));
    showCurrent(output_, hc::outputChoices(), vm_->outputMode());
    outputCaption_->setText(hc::outputCaption(vm_->outputMode()));
    showCurrent(handles_, export_configure::handleChoices(), vm_->subclipHandleSeconds());
    bake_->setChecked(vm_->bakeColorIntoOutput());
    // The mode decides whether the box can be changed; a disabled box still shows the model's
    // value.
    bake_->setEnabled(hc::bakeEnabled(vm_->mode()));
    colorCaption_->setText(hc::colorCaption(vm_->mode(), vm_->bakeColorIntoOutput()));
    naming_->refresh();
    summary_->setText(hc::contentsSummary(plan));
    // Takes both the model's readiness and the plan, so a change in either can switch the button.
    primary_->setEnabled(hc::generateEnabled(vm_->canStart(), plan));

    showPreview(clips_, hc::clipRows(plan));
    refreshing_ = false;
}

}  // namespace dorvik
