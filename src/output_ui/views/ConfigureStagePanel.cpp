/*
 * Turns presses and keys on the shared page into a cancel signal or a run of the open project, and
 * store changes into redraws. A derived sheet constructs the page first, then adds its sections,
 * which append to one column in call order, and calls `followStore` last, because the first redraw
 * may touch those widgets. A picked value leaves through a callback; showing the resulting state
 * is left to the derived sheet's `refresh`.
 */
#include "output_ui/views/ConfigureStagePanel.h"

#include "app/Styling.h"
#include "kit/views/ElidedLabel.h"
#include "kit/views/InlineListView.h"
#include "kit/views/Style.h"
#include "kit/views/WizardHeaderBar.h"
#include "output_ui/ExportConfigureTexts.h"
#include "output_ui/OutputSheetModel.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/OutputModeToggle.h"
#include "store/ProjectStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {

using namespace output_sheet;

ConfigureStagePanel::ConfigureStagePanel(ProjectStore& store, FolderChooser chooseFolder, const QString& title,
                                         OutputSubMode outputMode, const QString& primaryText, TextScaler* scaler,
                                         QWidget* parent)
    : QWidget(parent), store_(store), chooseFolder_(std::move(chooseFolder)), scaler_(scaler) {
    // The page has to exist before any section is added: the section builders below parent their
    // widgets to `body_` and append to `sections_`.
    const ConfigurePage page = buildConfigurePage(this, title, outputMode, primaryText, scaler);
    connect(page.header, &WizardHeaderBar::backRequested, this, &ConfigureStagePanel::cancelRequested);
    toggle_ = page.toggle;
    connect(toggle_, &OutputModeToggle::modeAssigned, this, &ConfigureStagePanel::outputModeAssigned);
    body_ = page.body;
    sections_ = page.sections;
    cancel_ = page.cancel;
    primary_ = page.primary;
    connect(cancel_, &QPushButton::clicked, this, &ConfigureStagePanel::cancelRequested);
    connect(primary_, &QPushButton::clicked, this, [this] { start(); });
}

// The primary button and the Return key both end here. With no project open nothing starts, which
// is why `startRun` can take a reference.
void ConfigureStagePanel::start() {
    if (const Project* project = store_.project()) startRun(*project);
}

void ConfigureStagePanel::followStore() {
    connect(&store_, &ProjectStore::projectChanged, this, &ConfigureStagePanel::refreshIfShown);
    refreshIfShown();
}

// `isVisible` is also false while a parent is hidden, so three project changes behind a run set
// one flag and cost one redraw at the next show.
void ConfigureStagePanel::refreshIfShown() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    refresh();
}

void ConfigureStagePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt marks a widget visible before it sends the show event, so this call redraws instead of
    // setting the flag again.
    if (stale_) refreshIfShown();
}

void ConfigureStagePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // While the primary action is disabled the key is still consumed here, so it does not
        // travel on to the parent widget.
        if (primary_->isEnabled()) start();
    } else {
        QWidget::keyPressEvent(event);
    }
}

// Returns the section so that the caller can add more under the folder row. `choose_` holds the
// button made last, so a second folder section would change what `chooseButton` returns.
QVBoxLayout* ConfigureStagePanel::addFolderSection(const QString& title, ElidedLabel** chip, QWidget* extra,
                                                   int spacing,
                                                   std::function<std::optional<std::filesystem::path>()> current,
                                                   std::function<void(std::filesystem::path)> chosen) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    *chip = new ElidedLabel(1, Qt::ElideMiddle, body_);
    if (scaler_) scaler_->apply(*chip, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(*chip, view_style::secondaryText());
    view_style::setLook(*chip, view_style::Look::pathChip);
    choose_ = new QPushButton(QStringLiteral("Choose…"), body_);
    view_style::styleBorderedButton(choose_);
    // Both callbacks are copied into the connection because they run long after this call.
    // `current` is asked at each press, so the chooser starts from the folder set by then. Without
    // a chooser, or when the user cancels, `chosen` is not called.
    connect(choose_, &QPushButton::clicked, this, [this, current, chosen] {
        if (!chooseFolder_) return;
        if (auto folder = chooseFolder_(current())) chosen(std::move(*folder));
    });
    row->addWidget(*chip, 1);
    if (extra) row->addWidget(extra);
    row->addWidget(choose_);
    QVBoxLayout* section = addSection(title, scaler_, body_, sections_);
    section->addLayout(row);
    return section;
}

void ConfigureStagePanel::addPicker(QVBoxLayout* section, SegmentedPicker* picker, QLabel* caption) {
    section->addWidget(picker, 0, Qt::AlignLeft);
    section->addWidget(caption);
}

// The picker's callback keeps the raw model pointer, so the model must outlive the picker's
// presses. The same holds for the naming section below.
void ConfigureStagePanel::addHandlesSection(OutputSheetModel* model, const QString& captionText) {
    QLabel* handlesCaption;
    addPickerSection<double>(QStringLiteral("Subclip handles"), export_configure::handleChoices(), &handles_,
                             &handlesCaption, [model](double seconds) { model->setSubclipHandleSeconds(seconds); });
    handlesCaption->setText(captionText);
}

void ConfigureStagePanel::addNamingSection(OutputSheetModel* model) {
    naming_ = new NamingOptionsSection({[model] { return model->namingPreset(); },
                                        [model](NamingPreset p) { model->setNamingPreset(p); },
                                        [model] { return model->naming(); },
                                        [model](const ExportNamingOptions& n) { model->setNaming(n); }},
                                       scaler_, body_);
    sections_->addWidget(naming_);
}

ConfigureStagePanel::PreviewList ConfigureStagePanel::addPreviewList(QVBoxLayout* column, QWidget* parent,
                                                                     OutputPreviewDelegate::Detail detail,
                                                                     const QString& emptyText, const QString& name) {
    // The struct only points at its parts. Qt parents own them: the row model belongs to this
    // panel, the list to `parent` and the delegate to the list.
    PreviewList preview{};
    preview.nothing = caption(scaler_, parent);
    preview.nothing->setText(emptyText);
    preview.nothing->setContentsMargins(0, 12, 0, 12);
    column->addWidget(preview.nothing);
    preview.rows = new OutputPreviewModel(this);
    preview.list = new InlineListView(parent);
    preview.list->setObjectName(name);
    preview.list->setFocusPolicy(Qt::NoFocus);
    preview.list->setItemDelegate(new OutputPreviewDelegate(detail, scaler_, preview.list));
    preview.list->setModel(preview.rows);
    if (scaler_) connect(scaler_, &TextScaler::scaleChanged, preview.list, &InlineListView::refit);
    column->addWidget(preview.list);
    return preview;
}

// Emptiness is read before the rows are moved away; asking the vector afterwards would give no
// reliable answer.
void ConfigureStagePanel::showPreview(const PreviewList& preview, std::vector<OutputPreviewRow> rows) {
    preview.nothing->setVisible(rows.empty());
    preview.list->setVisible(!rows.empty());
    preview.rows->setRows(std::move(rows));
}

}  // namespace dorvik
