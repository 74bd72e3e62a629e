/*
 * Shows one view at a time for the model's stage and swaps it when the model reports a change.
 * Control runs from the model's stageChanged to showStage(), which retires the old view and asks
 * makeStage() for the next one. Stages are built here or by factories set after construction, and
 * their signals are passed on as the sheet's own. Shared ownership of the model lets it outlive
 * the sheet if something else holds it too.
 */
#include "import_ui/views/ImportView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/WizardHeaderBar.h"
#include "import_ui/ImportViewModel.h"
#include "import_ui/views/DoneStageView.h"
#include "import_ui/views/ImportStageFrame.h"
#include "import_ui/views/ImportingStageView.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace dorvik {

ImportView::ImportView(std::shared_ptr<ImportViewModel> vm, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)), scaler_(scaler) {
    setObjectName(QStringLiteral("importView"));
    view_style::fillBackground(this, style::canvas());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(vm_.get(), &ImportViewModel::stageChanged, this, &ImportView::showStage);
    // No factory is set yet at this point, so a model in the sources stage first gets a
    // placeholder.
    showStage();
}

ImportView::~ImportView() {
    // The stage views read the model: they go before it.
    delete current_;
}

void ImportView::setSourcesStageFactory(StageFactory factory) {
    sources_ = std::move(factory);
    // Rebuilds only when the stage in question is on show, which replaces the placeholder made by
    // the constructor; otherwise the factory waits for its stage.
    if (vm_->stage() == ImportViewModel::Stage::sources) showStage();
}

void ImportView::setResultsStageFactory(StageFactory factory) {
    results_ = std::move(factory);
    if (vm_->stage() == ImportViewModel::Stage::results) showStage();
}

void ImportView::setProjectName(const std::optional<QString>& name) {
    projectName_ = name;
    // The name is kept for stages still to be built, and the one on show is updated directly. A
    // view that is not an ImportStageFrame, such as a placeholder, makes the cast null and is left
    // alone.
    if (auto* frame = qobject_cast<ImportStageFrame*>(current_)) frame->header()->setProjectName(name);
}

void ImportView::backToSources() {
    // Only the stage is set here; the model's stageChanged then brings the new view, so there is
    // no call to showStage().
    if (vm_->stage() != ImportViewModel::Stage::sources) vm_->setStage(ImportViewModel::Stage::sources);
}

void ImportView::dismiss() { emit dismissRequested(); }

void ImportView::dismissToReview() {
    // Sent first, so the workspace is already switched when the dismissal uncovers it.
    emit reviewRequested();
    dismiss();
}

void ImportView::showStage() {
    // The keys of a stage (Return, Escape) answer only while the focus is inside it. When the sheet held the
    // focus, the new stage takes it; otherwise hiding the old one would hand it to a widget outside the sheet.
    const QWidget* focused = QApplication::focusWidget();
    // Must be read before the old view is hidden, as hiding moves the focus. No focus at all
    // counts as the sheet's, so the new stage's keys work then too; focus in a widget outside the
    // sheet is left where it is.
    const bool sheetHadFocus = !focused || focused == this || isAncestorOf(focused);
    // The old view may be the sender of what changed the stage (a button of it): let it finish first.
    if (current_) {
        current_->hide();
        // The old view lives on until the event loop deletes it, so it has to leave the layout now
        // or it would share the column with its successor.
        layout()->removeWidget(current_);
        current_->deleteLater();
    }
    current_ = makeStage();
    layout()->addWidget(current_);
    current_->show();
    if (sheetHadFocus && current_) current_->setFocus(Qt::OtherFocusReason);
}

// Makes a new view on each call, so nothing kept in a view's widgets survives a change of stage;
// what must last belongs in the model.
QWidget* ImportView::makeStage() {
    switch (vm_->stage()) {
    case ImportViewModel::Stage::sources: return fromFactory(sources_, "sourcesPlaceholder");
    case ImportViewModel::Stage::scanning: return makeScanning();
    case ImportViewModel::Stage::results: return fromFactory(results_, "resultsPlaceholder");
    case ImportViewModel::Stage::importing: {
        auto* view = new ImportingStageView(vm_.get(), scaler_, this);
        connect(view, &ImportingStageView::dismissRequested, this, &ImportView::dismiss);
        followHeader(view);
        return view;
    }
    case ImportViewModel::Stage::done: {
        auto* view = new DoneStageView(*vm_, scaler_, this);
        connect(view, &DoneStageView::dismissRequested, this, &ImportView::dismiss);
        connect(view, &DoneStageView::reviewRequested, this, &ImportView::dismissToReview);
        connect(view, &DoneStageView::importMoreRequested, this, [this] { vm_->reset(); });
        followHeader(view);
        return view;
    }
    }
    // showStage() uses the result without a null check, so a new Stage value needs its own case
    // above.
    return nullptr;
}

QWidget* ImportView::makeScanning() {
    auto* frame = new ImportStageFrame(QStringLiteral("Import — Scanning"), scaler_, this);
    frame->setObjectName(QStringLiteral("scanningStage"));
    // Going back during a scan only closes the sheet; the scan is not cancelled from here.
    connect(frame->header(), &WizardHeaderBar::backRequested, this, &ImportView::dismiss);
    followHeader(frame);
    auto* body = new QWidget(frame);
    auto* stack = new QVBoxLayout(body);
    stack->setSpacing(16);
    stack->addStretch();
    QProgressBar* spinner = ImportStageFrame::activityIndicator(QStringLiteral("largeSpinner"), 160, body);
    stack->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Scanning sources…"), body);
    text->setObjectName(QStringLiteral("scanningText"));
    scaler_->apply(text, 14);
    view_style::setTextColor(text, view_style::secondaryText());
    stack->addWidget(text, 0, Qt::AlignHCenter);
    stack->addStretch();
    frame->setBody(body);
    return frame;
}

// Gives the factory's view, or an empty named widget while no factory is set, so that the sheet
// has something to show in either case.
QWidget* ImportView::fromFactory(const StageFactory& factory, const char* placeholderName) {
    if (factory) {
        QWidget* stage = factory(*this);
        // A stage drawn in the shared frame shows the project crumb and closes the project like the others.
        if (auto* frame = qobject_cast<ImportStageFrame*>(stage)) followHeader(frame);
        return stage;
    }
    auto* placeholder = new QWidget(this);
    placeholder->setObjectName(QString::fromLatin1(placeholderName));
    return placeholder;
}

// A template because it needs nothing but a header() from the view; being private, it can be
// defined down here after its uses.
template <class Frame>
void ImportView::followHeader(Frame* frame) {
    frame->header()->setProjectName(projectName_);
    connect(frame->header(), &WizardHeaderBar::closeProjectRequested, this, &ImportView::closeProjectRequested);
}

}  // namespace dorvik
