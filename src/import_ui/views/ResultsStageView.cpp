/*
 * Lays out the results stage of the import (mode, bulk speech boxes, preview list, Back and Begin
 * Import) and keeps it in step with ImportViewModel. Control goes round in a loop: a click or key
 * calls the model, the model's change signals call refreshMode(), refreshCounts() or
 * refreshRows(), and these read the values back into the widgets. The other two refreshes both run
 * refreshCounts(), so the summary, the bulk boxes and the Begin button are brought up to date with
 * either. The one piece of state outside the model is the focused switch, which the delegate holds
 * for the whole list.
 */
#include "import_ui/views/ResultsStageView.h"

#include "app/Styling.h"
#include "kit/views/SheetColumn.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "kit/views/WizardHeaderBar.h"
#include "import_ui/ImportPreviewTexts.h"
#include "import_ui/ImportViewModel.h"
#include "import_ui/ImportPreviewListModel.h"
#include "kit/views/InlineListView.h"
#include "kit/views/RoundedFill.h"
#include "import_ui/views/StageLayout.h"
#include "kit/views/ElidedLabel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvik {

namespace {

QLabel* heading(const QString& text, TextScaler* scaler, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    scaler->apply(label, 15, QFont::DemiBold);
    view_style::setTextColor(label, view_style::secondaryText());
    return label;
}

QLabel* quiet(const QString& text, double size, TextScaler* scaler, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    scaler->apply(label, size);
    view_style::setTextColor(label, view_style::secondaryText());
    return label;
}

QVBoxLayout* section(int spacing) {
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    return column;
}

}  // namespace

// The view keeps a reference to vm, which must outlive it, and calls onBack_ without testing it,
// so onBack must not be empty. The refreshes at the end use the widgets made here, so a new widget
// they touch has to be created before them.
ResultsStageView::ResultsStageView(ImportViewModel& vm, std::function<void()> onBack, TextScaler* scaler,
                                   QWidget* parent)
    : ImportStageFrame(QStringLiteral("Import \u2014 Results"), scaler, parent),
      vm_(vm),
      onBack_(std::move(onBack)),
      scaler_(scaler) {
    setObjectName(QStringLiteral("resultsStageView"));
    connect(header(), &WizardHeaderBar::backRequested, this, [this] { onBack_(); });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(32, 14, 32, 20);
    auto* holder = new QWidget(page);
    auto* content = new QVBoxLayout(holder);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(22);
    view_style::centreSheetColumn(pageRow, holder, Qt::AlignTop);
    scroll->setWidget(page);
    // The stage lies on black under its scrolling content too.
    view_style::fillBackground(scroll->viewport(), style::canvas());
    view_style::fillBackground(page, style::canvas());
    setBody(scroll);

    summary_ = quiet(QString(), 14, scaler, holder);
    summary_->setObjectName(QStringLiteral("summary"));
    content->addWidget(summary_);

    // Mode.
    auto* mode = section(10);
    mode->addWidget(heading(QStringLiteral("Mode"), scaler, holder));
    inPlace_ = new QRadioButton(QStringLiteral("Use files in place"), holder);
    inPlace_->setObjectName(QStringLiteral("modeInPlace"));
    copied_ = new QRadioButton(QStringLiteral("Copy to project folder"), holder);
    copied_->setObjectName(QStringLiteral("modeCopied"));
    // The group is exclusive, so when refreshMode() checks one choice the other is unchecked with
    // it.
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* choice : {inPlace_, copied_}) {
        scaler->apply(choice, 13);
        modes->addButton(choice);
        mode->addWidget(choice);
    }
    // These listen to clicked, which setChecked() does not emit, so refreshMode() can set the
    // buttons without choosing a mode again.
    connect(inPlace_, &QRadioButton::clicked, this,
            [this] { import_stage::chooseMode(vm_, SourceImportMode::inPlace); });
    connect(copied_, &QRadioButton::clicked, this,
            [this] { import_stage::chooseMode(vm_, SourceImportMode::copied); });
    destination_ = new QWidget(holder);
    destination_->setObjectName(QStringLiteral("destination"));
    auto* destinationRow = new QHBoxLayout(destination_);
    destinationRow->setContentsMargins(22, 0, 0, 0);
    destinationRow->setSpacing(8);
    auto* folder = new QLabel(destination_);
    folder->setPixmap(symbols::icon(QStringLiteral("folder"), view_style::secondaryText()).pixmap(13, 13));
    destinationRow->addWidget(folder);
    destinationPath_ = new ElidedLabel(1, Qt::ElideMiddle, destination_);
    destinationPath_->setObjectName(QStringLiteral("destinationPath"));
    scaler->apply(destinationPath_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(destinationPath_, view_style::secondaryText());
    destinationRow->addWidget(destinationPath_, 1);
    destinationRow->addWidget(quiet(QStringLiteral("(created on import)"), 13, scaler, destination_));
    mode->addWidget(destination_);
    // Why the copy cannot go into the project's "media" folder, in place of the folder.
    destinationRefusal_ = quiet(QString(), 13, scaler, holder);
    destinationRefusal_->setObjectName(QStringLiteral("destinationRefusal"));
    destinationRefusal_->setWordWrap(true);
    destinationRefusal_->setContentsMargins(22, 0, 0, 0);
    QColor caution = style::cautionColor();
    caution.setAlphaF(0.85f);
    view_style::setTextColor(destinationRefusal_, caution);
    mode->addWidget(destinationRefusal_);
    content->addLayout(mode);
    content->addWidget(view_style::divider(holder));

    // Speech and transcript, in bulk.
    auto* speech = section(10);
    speech->addWidget(heading(QStringLiteral("Speech and transcript"), scaler, holder));
    auto* bulk = new QHBoxLayout;
    bulk->setSpacing(16);
    bulkSpeech_ = new QuivaneCheckbox(QStringLiteral("Contains speech (apply to all)"), scaler, holder);
    bulkSpeech_->setObjectName(QStringLiteral("bulkSpeech"));
    bulkAuto_ = new QuivaneCheckbox(QStringLiteral("Auto-transcribe after import (apply to all)"), scaler, holder);
    bulkAuto_->setObjectName(QStringLiteral("bulkAutoTranscribe"));
    for (QAbstractButton* box : {bulkSpeech_, bulkAuto_}) {
        box->setCheckable(true);
        bulk->addWidget(box);
    }
    bulk->addStretch();
    // The box has toggled before clicked is emitted, so `on` is the state the user asked for, not
    // the one the model had.
    connect(bulkSpeech_, &QAbstractButton::clicked, this, [this](bool on) {
        vm_.setHasSpeechForIncluded(on);
        refreshCounts();  // shows the model's state even when nothing changed
    });
    connect(bulkAuto_, &QAbstractButton::clicked, this, [this](bool on) {
        vm_.setAutoTranscribeForIncluded(on);
        refreshCounts();
    });
    speech->addLayout(bulk);
    auto* note = quiet(QStringLiteral("These bulk fields update every included row below. You can override "
                                      "individual clips after applying."),
                       13, scaler, holder);
    note->setWordWrap(true);
    speech->addWidget(note);
    content->addLayout(speech);
    content->addWidget(view_style::divider(holder));

    // Preview.
    auto* preview = section(8);
    auto* previewHeading = new QHBoxLayout;
    previewHeading->addWidget(heading(QStringLiteral("Preview"), scaler, holder));
    previewHeading->addStretch();
    includedCount_ = quiet(QString(), 13, scaler, holder);
    includedCount_->setObjectName(QStringLiteral("includedCount"));
    previewHeading->addWidget(includedCount_);
    preview->addLayout(previewHeading);
    auto* listFill = new RoundedFill(style::veil(8), 6, holder);
    auto* listColumn = new QVBoxLayout(listFill);
    listColumn->setContentsMargins(0, 0, 0, 0);
    rows_ = new ImportPreviewListModel(this);
    delegate_ = new PreviewRowDelegate(scaler, this);
    list_ = new InlineListView(listFill);
    list_->setObjectName(QStringLiteral("previewList"));
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->setItemDelegate(delegate_);
    list_->setModel(rows_);
    // The filter sees the list's key presses before the list does, which lets eventFilter() take
    // Left and Right for the switches.
    list_->installEventFilter(this);
    listColumn->addWidget(list_);
    preview->addWidget(listFill);
    // The delegate reports only a row number and a switch; flip() turns the number into the row's
    // id for the model.
    connect(delegate_, &PreviewRowDelegate::flipped, this, [this](int row, PreviewRowDelegate::Switch which) {
        flip(row, which);
    });
    // The delegate draws its lines with this same scaler, so the list has to be fitted again when
    // the scale changes.
    connect(scaler, &TextScaler::scaleChanged, list_, &InlineListView::refit);
    content->addLayout(preview);
    content->addStretch();

    QHBoxLayout* footer = this->footer();
    auto* back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("back"));
    // In a QDialog push buttons are auto-default, and Return would press Back while it has the
    // focus. Turning that off leaves Return to the shortcuts below.
    back->setAutoDefault(false);
    scaler->apply(back, 13);
    connect(back, &QPushButton::clicked, this, [this] { onBack_(); });
    footer->addWidget(back);
    footer->addStretch();
    begin_ = new QPushButton(QStringLiteral("Begin Import"), this);
    begin_->setObjectName(QStringLiteral("beginImport"));
    view_style::styleAccentButton(begin_, true);
    scaler->apply(begin_, 13);
    connect(begin_, &QPushButton::clicked, this, [this] { vm_.beginImport(); });
    footer->addWidget(begin_);

    // Return begins the import wherever the focus is inside the stage, while the button is enabled.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* accept = new QShortcut(QKeySequence(key), this);
        accept->setContext(Qt::WidgetWithChildrenShortcut);
        connect(accept, &QShortcut::activated, this, [this] {
            // The shortcut is not tied to the button and fires while it is disabled too, so the
            // button's state, set by refreshCounts(), is checked here.
            if (begin_->isEnabled()) vm_.beginImport();
        });
    }

    connect(&vm_, &ImportViewModel::scannedVideosChanged, this, &ResultsStageView::refreshCounts);
    connect(&vm_, &ImportViewModel::previewRowsChanged, this, &ResultsStageView::refreshRows);
    connect(&vm_, &ImportViewModel::modeChanged, this, &ResultsStageView::refreshMode);
    connect(&vm_, &ImportViewModel::destinationFolderChanged, this, &ResultsStageView::refreshMode);
    connect(&vm_, &ImportViewModel::destinationRefusalChanged, this, &ResultsStageView::refreshMode);
    // The signals report later changes only, so the first values are read here.
    refreshMode();
    refreshRows();
}

// Shows the model's mode and either the destination folder or the reason it is refused. The folder
// line needs copy mode, a known folder and no refusal, while the refusal line depends on
// copyRefused() alone, so the two cannot show together. For example, copy mode with a folder shows
// the path; once the copy is refused, the path is hidden and the reason takes its place.
void ResultsStageView::refreshMode() {
    const bool copied = vm_.mode() == SourceImportMode::copied;
    (copied ? copied_ : inPlace_)->setChecked(true);
    const auto& folder = vm_.destinationFolder();
    destination_->setVisible(copied && folder.has_value() && !vm_.copyRefused());
    destinationPath_->setFullText(folder ? QString::fromStdString(folder->string()) : QString());
    destinationRefusal_->setText(QString::fromStdString(vm_.destinationRefusal().value_or(std::string())));
    destinationRefusal_->setVisible(vm_.copyRefused());
    // The Begin button also depends on copyRefused(), so a change in the refusal has to reach
    // refreshCounts().
    refreshCounts();
}

// Derives the totals afresh from the scanned videos and preview rows at each call, so no count is
// stored that could go stale. Setting the bulk boxes does not emit clicked, so showing the model's
// state does not write it back to the rows.
void ResultsStageView::refreshCounts() {
    const auto counts = import_stage::ResultsCounts::of(vm_.scannedVideos().size(), vm_.previewRows());
    summary_->setText(QString::fromStdString(import_stage::summaryLine(counts)));
    includedCount_->setText(QString::fromStdString(import_stage::includedCountText(counts)));
    bulkSpeech_->setChecked(counts.bulkSpeech);
    bulkAuto_->setChecked(counts.bulkAutoTranscribe);
    // With no speech among the included rows the box is disabled, though it still shows the
    // model's value; the tooltip is chosen from the same counts.
    bulkAuto_->setEnabled(counts.anyIncludedSpeech);
    bulkAuto_->setToolTip(QString::fromStdString(import_stage::bulkAutoTranscribeToolTip(counts)));
    // Both conditions must hold. The Return and Enter shortcuts read this enabled state, so it
    // guards them as well as the button.
    begin_->setEnabled(import_stage::beginImportEnabled(counts) && !vm_.copyRefused());
}

void ResultsStageView::refreshRows() {
    refreshCounts();
    // The list gets its rows from here; the counts above are read from the model directly and do
    // not depend on rows_.
    rows_->setRows(vm_.previewRows());
}

// Passes one flip to the model by row id. Nothing is changed in rows_ here: the new values come
// back through previewRowsChanged and refreshRows(). A row number outside the list is ignored, so
// with three rows only 0 to 2 are accepted.
void ResultsStageView::flip(int row, PreviewRowDelegate::Switch which) {
    if (row < 0 || row >= rows_->rowCount()) return;
    // The id is copied because the toggle can lead to refreshRows(), which gives rows_ new rows
    // while the call is still running; a reference into the old row might not survive that.
    const std::string id = rows_->rowAt(row).id;
    switch (which) {
    case PreviewRowDelegate::Switch::include: vm_.toggleIncluded(id); break;
    case PreviewRowDelegate::Switch::speech: vm_.toggleHasSpeech(id); break;
    case PreviewRowDelegate::Switch::autoTranscribe: vm_.toggleAutoTranscribe(id); break;
    }
}

bool ResultsStageView::eventFilter(QObject* watched, QEvent* event) {
    // Left and Right move between the current line's switches; Space flips the one ringed.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // Relies on the enum's values running 0, 1, 2 in the order of its declaration. From
            // speech (1) Right gives 2, a further Right gives 3 and is clamped to 2, and Left from
            // include gives -1 and is clamped to 0. A switch added to the enum needs the upper
            // bound raised.
            const int at = int(delegate_->focusedSwitch()) + (key == Qt::Key_Right ? 1 : -1);
            delegate_->setFocusedSwitch(PreviewRowDelegate::Switch(std::clamp(at, 0, 2)));
            // The ring is drawn in the current line, so without one the first line is made
            // current. That same key press has already moved the switch.
            if (!list_->currentIndex().isValid() && rows_->rowCount() > 0) list_->setCurrentIndex(rows_->index(0));
            // setFocusedSwitch() only stores the value, so the repaint that moves the ring must be
            // asked for here.
            list_->viewport()->update();
            // Ends the key press here, even when the switch was already at its end, so the list
            // does not act on the arrow as well.
            return true;
        }
    }
    return ImportStageFrame::eventFilter(watched, event);
}

}  // namespace dorvik
