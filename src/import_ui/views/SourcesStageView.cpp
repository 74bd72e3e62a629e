#include "import_ui/views/SourcesStageView.h"

#include "app/FilePanels.h"
#include "app/Styling.h"
#include "kit/views/SheetColumn.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "kit/views/WizardHeaderBar.h"
#include "import_ui/ImportPreviewTexts.h"
#include "import_ui/ImportViewModel.h"
#include "kit/views/RoundedFill.h"
#include "import_ui/views/StageLayout.h"
#include "kit/views/ElidedLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {

namespace {

QLabel* symbolLabel(const char* symbol, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbols::icon(QString::fromLatin1(symbol), view_style::secondaryText()).pixmap(14, 14));
    label->setObjectName(QStringLiteral("symbol_") + QString::fromLatin1(symbol));
    return label;
}

}  // namespace

SourcesStageView::SourcesStageView(ImportViewModel& vm, FilePanels& panels, std::function<void()> onCancel,
                                   TextScaler* scaler, QWidget* parent)
    : ImportStageFrame(QStringLiteral("Import Footage"), scaler, parent),
      vm_(vm),
      panels_(panels),
      onCancel_(std::move(onCancel)),
      scaler_(scaler) {
    setObjectName(QStringLiteral("sourcesStageView"));
    connect(header(), &WizardHeaderBar::backRequested, this, [this] { onCancel_(); });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget(scroll);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(32, 14, 32, 20);
    auto* contentHolder = new QWidget(page);
    auto* content = new QVBoxLayout(contentHolder);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    view_style::centreSheetColumn(pageRow, contentHolder);
    scroll->setWidget(page);
    // The stage lies on black under its scrolling content too.
    view_style::fillBackground(scroll->viewport(), style::canvas());
    view_style::fillBackground(page, style::canvas());
    setBody(scroll);

    auto* heading = new QLabel(QStringLiteral("Sources"), contentHolder);
    scaler->apply(heading, 15, QFont::DemiBold);
    view_style::setTextColor(heading, view_style::secondaryText());
    content->addWidget(heading);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* folders = new QPushButton(symbols::icon(QStringLiteral("folder.badge.plus")),
                                    QStringLiteral("Choose Folder\u2026"), contentHolder);
    folders->setObjectName(QStringLiteral("chooseFolders"));
    auto* files = new QPushButton(symbols::icon(QStringLiteral("doc.badge.plus")),
                                  QStringLiteral("Choose Files\u2026"), contentHolder);
    files->setObjectName(QStringLiteral("chooseFiles"));
    for (QPushButton* b : {folders, files}) {
        view_style::styleBorderedButton(b);
        b->setAutoDefault(false);
        scaler->apply(b, 13);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    connect(folders, &QPushButton::clicked, this, &SourcesStageView::chooseFolders);
    connect(files, &QPushButton::clicked, this, &SourcesStageView::chooseFiles);
    content->addLayout(buttons);

    sourceList_ = new QVBoxLayout;
    sourceList_->setSpacing(0);
    content->addLayout(sourceList_);

    recursive_ = new QuivaneCheckbox(QStringLiteral("Scan subfolders recursively"), scaler, contentHolder);
    recursive_->setObjectName(QStringLiteral("recursive"));
    recursive_->setCheckable(true);
    auto* recursiveRow = new QVBoxLayout;
    recursiveRow->setContentsMargins(0, 4, 0, 0);
    recursiveRow->addWidget(recursive_, 0, Qt::AlignLeft);
    content->addLayout(recursiveRow);
    content->addStretch();
    connect(recursive_, &QAbstractButton::toggled, this, [this](bool on) { vm_.setRecursive(on); });

    QHBoxLayout* footer = this->footer();
    footer->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    scaler->apply(cancel, 13);
    connect(cancel, &QPushButton::clicked, this, [this] { onCancel_(); });
    footer->addWidget(cancel);
    scan_ = new QPushButton(QStringLiteral("Scan"), this);
    scan_->setObjectName(QStringLiteral("scan"));
    view_style::styleAccentButton(scan_, true);
    scaler->apply(scan_, 13);
    connect(scan_, &QPushButton::clicked, this, &SourcesStageView::scanIfEnabled);
    footer->addWidget(scan_);

    // Escape cancels and Return scans wherever the focus is inside the stage.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { onCancel_(); });
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* accept = new QShortcut(QKeySequence(key), this);
        accept->setContext(Qt::WidgetWithChildrenShortcut);
        connect(accept, &QShortcut::activated, this, &SourcesStageView::scanIfEnabled);
    }

    connect(&vm_, &ImportViewModel::sourceURLsChanged, this, &SourcesStageView::rebuildSources);
    connect(&vm_, &ImportViewModel::recursiveChanged, this, [this] {
        const QSignalBlocker block(recursive_);
        recursive_->setChecked(vm_.recursive());
    });
    recursive_->setChecked(vm_.recursive());
    rebuildSources();
}

void SourcesStageView::chooseFolders() {
    for (const auto& source : panels_.chooseItemsToOpen(OpenPanelItems::folders)) vm_.addSource(source);
}

void SourcesStageView::chooseFiles() {
    for (const auto& source : panels_.chooseItemsToOpen(OpenPanelItems::mediaFiles)) vm_.addSource(source);
}

void SourcesStageView::scanIfEnabled() {
    if (import_stage::scanEnabled(vm_.sourcePaths())) vm_.startScan();
}

void SourcesStageView::rebuildSources() {
    clearLayout(*sourceList_);
    QWidget* holder = sourceList_->parentWidget();
    scan_->setEnabled(import_stage::scanEnabled(vm_.sourcePaths()));
    if (vm_.sourcePaths().empty()) {
        auto* empty = new QLabel(QStringLiteral("No sources yet. Use Choose Folder or Choose Files to add some."),
                                 holder);
        empty->setObjectName(QStringLiteral("emptySources"));
        empty->setContentsMargins(0, 16, 0, 16);
        scaler_->apply(empty, 13);
        view_style::setTextColor(empty, view_style::secondaryText());
        sourceList_->addWidget(empty);
        return;
    }
    for (const auto& source : vm_.sourcePaths()) {
        auto* row = new RoundedFill(style::veil(10), 4, holder);
        row->setObjectName(QStringLiteral("sourceRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->addWidget(symbolLabel(import_stage::sourceSymbol(source), row));
        auto* path = new ElidedLabel(1, Qt::ElideMiddle, row);
        path->setObjectName(QStringLiteral("sourcePath"));
        path->setFullText(QString::fromStdString(source.string()));
        scaler_->apply(path, 13, QFont::Normal, FontDesign::monospaced);
        line->addWidget(path, 1);
        QToolButton* remove = view_style::symbolButton(QStringLiteral("xmark.circle.fill"), 13, QString(), row);
        remove->setObjectName(QStringLiteral("removeSource"));
        connect(remove, &QToolButton::clicked, this, [this, source] { vm_.removeSource(source); });
        line->addWidget(remove);
        auto* spaced = new QWidget(holder);
        auto* wrap = new QVBoxLayout(spaced);
        wrap->setContentsMargins(0, 0, 0, 4);
        wrap->addWidget(row);
        sourceList_->addWidget(spaced);
    }
}

}  // namespace dorvik
