/*
 * Shows one of three pages in a stack: a progress line, the empty state with the tier picker, or
 * an error with a retry button. The pages are built once in the constructor; after that refresh
 * asks the controls which content the focused clip calls for, fills in that page's texts and
 * switches to it. It runs on job and transcript changes. Both buttons lead to start, which hands
 * the focused clip to the controls, and the pane itself keeps no record of the job. Wrapped labels
 * have to be measured again after each change of text or text size, which is the work of
 * fitWrappedLabels.
 */
#include "transcript_ui/views/TranscriptionPaneView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TranscriptTexts.h"
#include "transcript_ui/TranscriptionControlTexts.h"
#include "transcript_ui/TranscriptionControls.h"
#include "transcript_ui/views/TranscriptTierPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace dorvik {
namespace {

namespace texts = transcription_texts;
using Pane = TranscriptionControls::PaneContent;

// Without a scaler the size and weight are not applied and the label keeps its default font.
QLabel* label(const QString& content, TextScaler* scaler, double size, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    auto* l = new QLabel(content, parent);
    if (scaler) scaler->apply(l, size, weight);
    return l;
}

QLabel* centredNote(const QString& content, TextScaler* scaler, int width, QWidget* parent) {
    QLabel* l = label(content, scaler, 12, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    // A fixed width lets the wrapped lines take the height they need.
    l->setFixedWidth(width);
    view_style::setTextColor(l, view_style::secondaryText());
    return l;
}

// A column centred in the pane, its rows centred across it.
QVBoxLayout* centredColumn(QWidget* page, int padding) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);
    // Only the upper half of the centring: the caller adds the matching stretch after its last
    // row, or the rows would sink to the bottom of the page.
    column->addStretch(1);
    return column;
}

// Wrapped lines of a fixed width take the height they need: a centred column's layout would only give them
// one line's.
void fitWrappedLabels(QWidget* root) {
    // Equal minimum and maximum widths are how a fixed width is recognised, so labels that are
    // free to grow are left alone. The search goes through all descendants and so reaches the tier
    // picker's texts too. The minimum height is set anew each time, so it also shrinks when a text
    // gets shorter.
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->wordWrap() && l->minimumWidth() == l->maximumWidth()) l->setMinimumHeight(l->heightForWidth(l->width()));
}

}  // namespace

TranscriptionPaneView::TranscriptionPaneView(TranscriptionControls& controls, TranscriptScreenModel& model,
                                             TextScaler* scaler, QWidget* parent)
    : QWidget(parent), controls_(controls), model_(model) {
    setObjectName(QStringLiteral("transcriptionPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    statusPage_ = buildStatusLine(scaler);
    emptyPage_ = buildEmptyState(scaler);
    errorPage_ = buildErrorView(scaler);
    pages_->addWidget(statusPage_);
    // The empty state is taller than a small window leaves the pane: it scrolls rather than squeezes.
    auto* emptyScroll = new QScrollArea(pages_);
    emptyScroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the viewport, which gives its stretches room to centre the rows;
    // when the viewport is smaller than the page's minimum, it scrolls.
    emptyScroll->setWidgetResizable(true);
    emptyScroll->viewport()->setAutoFillBackground(false);
    emptyPage_->setAutoFillBackground(false);
    view_style::setLook(emptyScroll, view_style::Look::slimScrollList);
    emptyScroll->setWidget(emptyPage_);
    // The stack holds the scroll area, not the page inside it, so switching to the empty state has
    // to name emptyScroll_.
    emptyScroll_ = emptyScroll;
    pages_->addWidget(emptyScroll);
    pages_->addWidget(errorPage_);
    column->addWidget(pages_);
    connect(&controls_, &TranscriptionControls::jobsChanged, this, &TranscriptionPaneView::refresh);
    connect(&model_, &TranscriptScreenModel::transcriptChanged, this, &TranscriptionPaneView::refresh);
    // Measures the labels of all three pages, hidden ones included, so that a page shown later
    // already fits the new text size.
    if (scaler) connect(scaler, &TextScaler::scaleChanged, this, [this] { fitWrappedLabels(this); });
    refresh();
}

QWidget* TranscriptionPaneView::buildStatusLine(TextScaler* scaler) {
    auto* page = new QWidget(pages_);
    QVBoxLayout* column = centredColumn(page, 0);
    auto* spinner = new QProgressBar(page);
    // An empty range makes the bar a busy indicator, with no progress value to keep up to date.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 4);
    view_style::setLook(spinner, view_style::Look::progressBar);
    // Starts empty; refresh fills it in before it switches to this page.
    status_ = label(QString(), scaler, 12, page);
    status_->setObjectName(QStringLiteral("transcriptionStatus"));
    status_->setAlignment(Qt::AlignCenter);
    view_style::setTextColor(status_, view_style::secondaryText());
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addWidget(status_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* TranscriptionPaneView::buildEmptyState(TextScaler* scaler) {
    auto* page = new QWidget(pages_);
    QVBoxLayout* column = centredColumn(page, 20);
    auto* symbol = new QLabel(page);
    symbol->setPixmap(symbols::icon(texts::kEmptySymbol, view_style::secondaryText()).pixmap(36, 36));
    QLabel* title = label(transcript_texts::kNoTranscriptTitle, scaler, 14, page, QFont::Medium);
    picker_ = new TranscriptTierPicker(controls_, scaler, page);
    transcribe_ = new QPushButton(texts::kTranscribe, page);
    transcribe_->setObjectName(QStringLiteral("transcriptTranscribe"));
    transcribe_->setToolTip(texts::kTranscribeHelp);
    view_style::styleAccentButton(transcribe_, true);
    if (scaler) scaler->apply(transcribe_, 13);
    // The tier is not passed along: the picker has already given it to the controls, which start
    // works through.
    connect(transcribe_, &QPushButton::clicked, this, &TranscriptionPaneView::start);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(centredNote(texts::kEmptyExplanation, scaler, 420, page), 0, Qt::AlignHCenter);
    column->addWidget(picker_, 0, Qt::AlignHCenter);
    column->addWidget(transcribe_, 0, Qt::AlignHCenter);
    column->addWidget(centredNote(texts::kFootnote, scaler, 420, page), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* TranscriptionPaneView::buildErrorView(TextScaler* scaler) {
    auto* page = new QWidget(pages_);
    QVBoxLayout* column = centredColumn(page, 20);
    auto* message = new QWidget(page);
    // Holds the row exactly: 14 for the symbol, 6 of spacing and 360 for the text make 380.
    message->setFixedWidth(380);
    auto* row = new QHBoxLayout(message);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* symbol = new QLabel(message);
    symbol->setPixmap(symbols::icon(texts::kErrorSymbol, style::errorColor()).pixmap(14, 14));
    error_ = label(QString(), scaler, 12, message);
    error_->setObjectName(QStringLiteral("transcriptionError"));
    error_->setWordWrap(true);
    error_->setFixedWidth(360);
    error_->setAlignment(Qt::AlignCenter);
    // Lets the user select the message with the mouse, to copy it elsewhere.
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view_style::setTextColor(error_, style::errorColor());
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(error_, 1);
    retry_ = new QPushButton(texts::kRetry, page);
    retry_->setObjectName(QStringLiteral("transcriptRetry"));
    view_style::styleAccentButton(retry_, true);
    if (scaler) scaler->apply(retry_, 13);
    connect(retry_, &QPushButton::clicked, this, &TranscriptionPaneView::start);
    column->addWidget(message, 0, Qt::AlignHCenter);
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Serves both Transcribe and Retry. The clip is read at the click, so it is the one focused at
// that moment; with none focused nothing happens.
void TranscriptionPaneView::start() {
    if (const auto clip = model_.focusedClip()) controls_.startTranscription(*clip);
}

// Gives the empty state's own page in place of the scroll area around it, so callers can compare
// pages without knowing about the scrolling.
QWidget* TranscriptionPaneView::currentPage() const {
    return pages_->currentWidget() == emptyScroll_ ? emptyPage_ : pages_->currentWidget();
}

void TranscriptionPaneView::refresh() {
    const auto clip = model_.focusedClip();
    // With no clip focused there is nothing to ask about, and the pane keeps the page it last
    // showed.
    if (!clip) return;
    switch (controls_.paneContent(*clip)) {
        case Pane::statusLine:
            status_->setText(controls_.transcriptionStatusText(*clip));
            pages_->setCurrentWidget(statusPage_);
            break;
        case Pane::errorView:
            // A missing error text leaves the label empty rather than showing the message of an
            // earlier failure.
            error_->setText(controls_.errorText(*clip).value_or(QString()));
            // Comes after the text, because the height is measured from it, and before the switch,
            // so the page appears already fitted.
            fitWrappedLabels(errorPage_);
            pages_->setCurrentWidget(errorPage_);
            break;
        case Pane::emptyState:
        // The pane has no page for a finished text, so this case shares the empty state's.
        case Pane::text:
            // The picker writes its tier's description and model first, so that the fitting below
            // measures the current texts.
            picker_->refresh();
            fitWrappedLabels(emptyPage_);
            pages_->setCurrentWidget(emptyScroll_);
            break;
    }
}

}  // namespace dorvik
