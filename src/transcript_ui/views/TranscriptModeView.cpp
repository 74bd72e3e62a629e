/*
 * Lays out the transcript screen and keeps its widgets in step with the models behind it. The
 * constructor makes the models first, then the widgets that refer to them, then the connections.
 * Input goes to a model, and the signals that follow lead to refresh methods, which read the state
 * anew and write it into the widgets. refreshTranscript stores the displayed transcript in shown_,
 * and pushInputs hands it to the text view, also as the playing time moves. While the screen is on
 * view, an event filter on the whole application catches its keys.
 */
#include "transcript_ui/views/TranscriptModeView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "platform/Background.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "store/ProjectStore.h"
#include "transcript_ui/SpeakersPanelModel.h"
#include "transcript_ui/SubclipListTexts.h"
#include "transcript_ui/TranscribeAll.h"
#include "transcript_ui/TranscriptSubclips.h"
#include "transcript_ui/TranscriptTexts.h"
#include "transcript_ui/TranscriptionControlTexts.h"
#include "transcript_ui/TranscriptionControls.h"
#include "transcript_ui/views/QtTranscriptDialogs.h"
#include "transcript_ui/views/SpeakerFilterBar.h"
#include "transcript_ui/views/SpeakerMenus.h"
#include "transcript_ui/views/SpeakersPanel.h"
#include "transcript_ui/views/TranscriptSubclipListView.h"
#include "transcript_ui/views/TranscriptTextView.h"
#include "transcript_ui/views/TranscriptTransportView.h"
#include "transcript_ui/views/TranscriptionPaneView.h"
#include "transcript_ui/views/TranscriptionToolbarControls.h"
#include "transcript_ui/views/TrimEditorBar.h"
#include "workspace/SubclipThumbnails.h"
#include "workspace/views/QtKeyStrokes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvik {
namespace {

// Picker actions built per turn of the event loop: a few milliseconds' work.
constexpr std::size_t kPickerSlice = 200;

// Without a scaler the label keeps Qt's default font, and size, weight and design have no effect.
QLabel* label(const QString& text, TextScaler* scaler, double size, QWidget* parent, QFont::Weight weight = QFont::Normal,
              FontDesign design = FontDesign::default_) {
    auto* l = new QLabel(text, parent);
    if (scaler) scaler->apply(l, size, weight, design);
    return l;
}

}  // namespace

TranscriptModeView::TranscriptModeView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("transcriptWorkspace"));
    TranscriptDialogs* dialogs = services_.dialogs;
    // The dialogs must exist before the models below, which are given a reference to them. The
    // view makes and owns its own set only when the services bring none.
    if (!dialogs) {
        ownDialogs_ = std::make_unique<QtTranscriptDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    model_ = std::make_unique<TranscriptScreenModel>(services_.store, services_.review, services_.engine, *dialogs,
                                                     services_.tier, services_.transcription);
    model_->setClipLoader(services_.loadClip);
    // Subclips made from text get their thumbnails as the review's do: grabbed and written on the pool.
    model_->subclips().setPadding(services_.padding);
    model_->subclips().setThumbnailStarter([](const Subclip& subclip, const std::filesystem::path& source,
                                              const std::filesystem::path& cache, double seconds) {
        background::detach(SubclipThumbnails::generateSubclipThumbnail(subclip, source, cache, seconds), "transcript");
    });
    // SpeakersPanelModel and TranscriptionControls are both built on *model_, so model_ has to
    // come first.
    speakers_ = std::make_unique<SpeakersPanelModel>(*model_, services_.store, *dialogs);
    // Turn subclips are padded and get their thumbnails as subclips made from selected words do.
    speakers_->setPaddingSource([this] {
        // Lead and tail are read at each call and not copied once, so a changed padding counts for
        // the next turn subclips.
        const TextToSubclipPadding& padding = model_->subclips().padding();
        return turn_subclips::Padding{padding.lead(), padding.tail()};
    });
    speakers_->setThumbnailMaker([](const VideoItem& clip, const Subclip& subclip, const std::filesystem::path& cache) {
        // The grab time is the subclip's in point here, whereas the starter above is handed its
        // time by the caller.
        background::detach(SubclipThumbnails::generateSubclipThumbnail(subclip, clip.sourcePath, cache, subclip.inSeconds),
                           "transcript");
    });
    controls_ = std::make_unique<TranscriptionControls>(*model_, services_.store, services_.transcription,
                                                        services_.preferences);

    view_style::fillBackground(this, style::transcriptScreenGround());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_);
    // The pages are built after speakers_ and controls_, because the builders dereference both for
    // the panels and the toolbar.
    placeholder_ = buildPlaceholder();
    split_ = buildSplit();
    pages_->addWidget(placeholder_);
    pages_->addWidget(split_);

    // Ctrl+F while the screen (or anything in it) has the focus.
    auto* focusSearch = new QShortcut(QKeySequence(transcript_texts::kFocusSearchKey), this);
    focusSearch->setContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut only asks the model; the field itself takes the focus in the
    // searchFieldFocusRequested handler below, so other callers of the model can use the same
    // route.
    connect(focusSearch, &QShortcut::activated, this, [this] { model_->focusSearchField(); });

    // These connections wait until the pages are built, since the handlers use the picker, the
    // search field and the text view without checking for null.
    TranscriptScreenModel* model = model_.get();
    connect(model, &TranscriptScreenModel::focusedClipChanged, this, &TranscriptModeView::refresh);
    connect(model, &TranscriptScreenModel::transcriptChanged, this, &TranscriptModeView::refreshTranscript);
    connect(model, &TranscriptScreenModel::speakerFilterChanged, this, &TranscriptModeView::refreshTranscript);
    // A new query changes the search row and the text view's inputs but not which transcript is
    // displayed, so the full refreshTranscript is not needed.
    connect(model, &TranscriptScreenModel::searchChanged, this, [this] {
        refreshSearchRow();
        pushInputs();
    });
    connect(model, &TranscriptScreenModel::subclipChanged, this, &TranscriptModeView::pushInputs);
    connect(model, &TranscriptScreenModel::searchFieldFocusRequested, this, [this] {
        searchField_->setFocus(Qt::ShortcutFocusReason);
        searchField_->selectAll();
    });
    connect(&services_.engine, &PlayerEngine::currentTimeChanged, this, &TranscriptModeView::pushInputs);
    connect(&services_.store, &ProjectStore::projectChanged, this, &TranscriptModeView::refresh);
    connect(&services_.store, &ProjectStore::projectChanged, this, &TranscriptModeView::refreshTranscribeAll);
    connect(controls_.get(), &TranscriptionControls::jobsChanged, this, &TranscriptModeView::refreshTranscribeAll);
    // This signal only displays the count. Going through refreshTranscribeAll would ask for
    // another count each time one changed.
    connect(controls_.get(), &TranscriptionControls::needingCountChanged, this, &TranscriptModeView::showTranscribeAll);
    connect(controls_.get(), &TranscriptionControls::jobsChanged, this, &TranscriptModeView::refreshFailureBeside);
    // Nothing has been signalled to the view yet, so the first state is fetched by hand.
    refresh();
    refreshTranscribeAll();
}

// The view may be destroyed while still on view. The filter comes off before the members it reads
// are gone; removing one that is not installed does nothing.
TranscriptModeView::~TranscriptModeView() { qApp->removeEventFilter(this); }

bool TranscriptModeView::showsPlaceholder() const { return pages_->currentWidget() == placeholder_; }

// The equal stretches above and below hold the two texts in the middle of the page, and the width
// limit makes the longer one wrap.
QWidget* TranscriptModeView::buildPlaceholder() {
    auto* page = new QWidget(this);
    view_style::fillBackground(page, style::transcriptScreenGround());
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch(1);
    auto* title = label(transcript_texts::kPlaceholderTitle, services_.scaler, 15, page);
    title->setAlignment(Qt::AlignCenter);
    view_style::setTextColor(title, view_style::secondaryText());
    auto* body = label(transcript_texts::kPlaceholderBody, services_.scaler, 12, page);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setMaximumWidth(380);
    view_style::setTextColor(body, view_style::secondaryText());
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(body, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* TranscriptModeView::buildSplit() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    QWidget* left = buildLeftPane(splitter);
    QWidget* right = buildRightPane(splitter);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // The factors go by index, so they follow the two addWidget calls. With 0 and 1, extra window
    // width goes to the right pane while the left one keeps its size.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({380, 900});
    return splitter;
}

// Stacks the clip header, the transport and the subclip list. leftPane_ is set at the start
// because fitLeftPane, called at the end, sizes the pane through it, and it needs transport_ as
// well.
QWidget* TranscriptModeView::buildLeftPane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("transcriptLeftPane"));
    leftPane_ = pane;
    view_style::fillBackground(pane, style::transcriptLeftPane());
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(pane);
    view_style::fillBackground(header, style::transcriptClipHeader());
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    picker_ = new QToolButton(header);
    picker_->setObjectName(QStringLiteral("transcriptClipPicker"));
    picker_->setPopupMode(QToolButton::InstantPopup);
    picker_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    picker_->setAutoRaise(true);
    picker_->setFocusPolicy(Qt::NoFocus);
    // setMenu does not take ownership, so the menu gets the picker as its parent.
    picker_->setMenu(new QMenu(picker_));
    // An interval of 0 fires once per turn of the event loop, so painting and input get their
    // chance between two slices of picker actions.
    pickerSlices_ = new QTimer(this);
    pickerSlices_->setInterval(0);
    connect(pickerSlices_, &QTimer::timeout, this, [this] { buildPickerActions(kPickerSlice); });
    // A menu about to open cannot wait for the timer. Asking for as many actions as there are
    // entries builds whatever is still left.
    connect(picker_->menu(), &QMenu::aboutToShow, this, [this] { buildPickerActions(pickerEntries_.size()); });
    // One connection serves all the actions, because each carries its clip's id as data. File
    // names would not do as keys, since two clips may share one.
    connect(picker_->menu(), &QMenu::triggered, this,
            [this](QAction* action) { model_->chooseClip(action->data().toString().toStdString()); });
    if (services_.scaler) services_.scaler->apply(picker_, 12, QFont::Medium);
    position_ = label(QString(), services_.scaler, 12, header, QFont::Normal, FontDesign::monospaced);
    position_->setObjectName(QStringLiteral("transcriptPosition"));
    view_style::setTextColor(position_, view_style::secondaryText());
    row->addWidget(picker_, 1, Qt::AlignLeft);
    transcribeAll_ = new QPushButton(header);
    transcribeAll_->setObjectName(QStringLiteral("transcriptTranscribeAll"));
    transcribeAll_->setIcon(symbols::icon(QStringLiteral("waveform")));
    transcribeAll_->setFocusPolicy(Qt::NoFocus);
    view_style::styleBorderedButton(transcribeAll_);
    view_style::tightenBorderedButton(transcribeAll_, true);
    if (services_.scaler) services_.scaler->apply(transcribeAll_, 12);
    connect(transcribeAll_, &QPushButton::clicked, this, [this] { controls_->transcribeAll(); });
    row->addWidget(transcribeAll_);
    // The clip's name is elided to the room the button leaves it.
    header->installEventFilter(this);
    row->addWidget(position_);
    column->addWidget(header);
    column->addWidget(view_style::divider(pane));

    transport_ = new TranscriptTransportView(*model_, services_.engine, services_.scaler, pane);
    column->addWidget(transport_);
    // A change in what the transport needs, such as a larger text size, reaches it as a
    // LayoutRequest, and eventFilter answers that with fitLeftPane.
    transport_->installEventFilter(this);
    // The trim editor sits at the top of the transport while a subclip is edited; the list fills the rest.
    trimEditor_ = new TrimEditorBar(*model_, services_.store, services_.scaler, pane);
    transport_->setTrimEditorBar(trimEditor_);
    TranscriptSubclips& subclips = model_->subclips();
    // The callbacks are given in order: leaving the subclip, a new in point, a new out point. Only
    // the out point needs the focused clip, and it is dropped when there is none.
    transport_->setCallbacks({[&subclips] { subclips.exitSubclip(); },
                              [&subclips](double seconds) { subclips.setTrimDraftIn(seconds); },
                              [this, &subclips](double seconds) {
                                  if (const auto clip = model_->focusedClip()) subclips.setTrimDraftOut(*clip, seconds);
                              }});
    column->addWidget(view_style::divider(pane));
    subclipList_ = new TranscriptSubclipListView(*model_, services_.store, services_.scaler, pane);
    column->addWidget(subclipList_, 1);
    fitLeftPane();
    return pane;
}

void TranscriptModeView::fitLeftPane() {
    // The pane keeps its usual bounds, and grows past them as far as the player's controls need at a larger text
    // size: the steps, "Exit subclip" and the clock stay whole.
    constexpr int kMinimum = 320;
    constexpr int kMaximum = 460;
    // A hint of 300 gives bounds of 320 to 460. A hint of 500 raises both bounds to 500, so the
    // minimum never exceeds the maximum.
    const int needed = std::max(kMinimum, transport_->minimumSizeHint().width());
    if (leftPane_->minimumWidth() != needed) leftPane_->setMinimumWidth(needed);
    if (leftPane_->maximumWidth() != std::max(kMaximum, needed)) leftPane_->setMaximumWidth(std::max(kMaximum, needed));
}

// Stacks a header, made of the toolbar, the speaker rows and the search row, above content_, which
// holds the text page and the transcription pane. Most of the header's visibility is left to
// refreshTranscript and refreshSearchRow.
QWidget* TranscriptModeView::buildRightPane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("transcriptPane"));
    pane->setMinimumWidth(480);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(pane);
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);

    auto* toolbar = new QHBoxLayout;
    auto* info = new QVBoxLayout;
    info->setSpacing(2);
    clipName_ = label(QString(), services_.scaler, 13, header, QFont::Medium);
    clipName_->setObjectName(QStringLiteral("transcriptClipName"));
    clipInfo_ = label(QString(), services_.scaler, 12, header);
    clipInfo_->setObjectName(QStringLiteral("transcriptClipInfo"));
    view_style::setTextColor(clipInfo_, view_style::secondaryText());
    info->addWidget(clipName_);
    info->addWidget(clipInfo_);
    toolbar->addLayout(info, 1);
    export_ = new QPushButton(transcript_texts::kExportButton, header);
    export_->setObjectName(QStringLiteral("transcriptExport"));
    export_->setToolTip(transcript_texts::kExportHelp);
    export_->setFocusPolicy(Qt::NoFocus);
    view_style::styleBorderedButton(export_);
    if (services_.scaler) services_.scaler->apply(export_, 12);
    // The clip is looked up at the click and not captured when the button is built, as the focus
    // may have moved since. Without a clip the click does nothing.
    connect(export_, &QPushButton::clicked, this, [this] {
        if (const auto clip = model_->focusedClip()) background::detach(model_->exportTranscript(*clip), "transcript");
    });
    toolbar->addWidget(export_);
    assign_ = speaker_menus::assignButton(*speakers_, services_.scaler, header);
    toolbar->addWidget(assign_);
    makeSubclip_ = new QPushButton(transcript_texts::kMakeSubclip, header);
    makeSubclip_->setObjectName(QStringLiteral("transcriptMakeSubclip"));
    makeSubclip_->setFocusPolicy(Qt::NoFocus);
    view_style::styleBorderedButton(makeSubclip_);
    if (services_.scaler) services_.scaler->apply(makeSubclip_, 12);
    // The tooltip changes along with the enabled state, so a disabled button says why it is
    // disabled. The lambda runs once now and then on each selection change.
    const auto refreshMakeSubclip = [this] {
        const bool can = model_->subclips().canMakeSubclip();
        makeSubclip_->setEnabled(can);
        makeSubclip_->setToolTip(can ? subclip_list_texts::kMakeSubclipHelp : subclip_list_texts::kNoWordTimingHelp);
    };
    refreshMakeSubclip();
    connect(model_.get(), &TranscriptScreenModel::selectionChanged, makeSubclip_, refreshMakeSubclip);
    connect(makeSubclip_, &QPushButton::clicked, this, [this] {
        if (const auto clip = model_->focusedClip()) model_->subclips().makeSubclipFromSelection(*clip);
    });
    auto* makeSubclipKey = new QShortcut(QKeySequence(subclip_list_texts::kMakeSubclipKey), this);
    makeSubclipKey->setContext(Qt::WidgetWithChildrenShortcut);
    // The key goes through the button's click(), which does nothing on a disabled button, so the
    // shortcut obeys canMakeSubclip too.
    connect(makeSubclipKey, &QShortcut::activated, makeSubclip_, &QPushButton::click);
    toolbar->addWidget(makeSubclip_);
    jobControls_ = new TranscriptionToolbarControls(*controls_, *model_, services_.scaler, header);
    toolbar->addWidget(jobControls_);
    stack->addLayout(toolbar);
    speakersPanel_ = new SpeakersPanel(*speakers_, services_.scaler, header);
    filterBar_ = new SpeakerFilterBar(*speakers_, services_.scaler, header);
    stack->addWidget(speakersPanel_);
    stack->addWidget(filterBar_);

    searchRow_ = new QWidget(header);
    auto* search = new QHBoxLayout(searchRow_);
    search->setContentsMargins(0, 0, 0, 0);
    search->setSpacing(6);
    auto* glass = new QLabel(searchRow_);
    glass->setPixmap(symbols::icon(QStringLiteral("magnifyingglass"), view_style::secondaryText()).pixmap(14, 14));
    searchField_ = new QLineEdit(searchRow_);
    searchField_->setObjectName(QStringLiteral("transcriptSearch"));
    searchField_->setPlaceholderText(transcript_texts::kSearchPlaceholder);
    searchField_->setMaximumWidth(280);
    searchField_->setMinimumWidth(200);
    searchField_->installEventFilter(this);
    if (services_.scaler) services_.scaler->apply(searchField_, 13);
    counter_ = label(QString(), services_.scaler, 12, searchRow_, QFont::Normal, FontDesign::monospaced);
    counter_->setObjectName(QStringLiteral("transcriptSearchCounter"));
    view_style::setTextColor(counter_, view_style::secondaryText());
    previous_ = view_style::symbolButton(QStringLiteral("chevron.up"), 12, transcript_texts::kPreviousMatchHelp, searchRow_);
    next_ = view_style::symbolButton(QStringLiteral("chevron.down"), 12, transcript_texts::kNextMatchHelp, searchRow_);
    clear_ = view_style::symbolButton(QStringLiteral("xmark.circle.fill"), 12, transcript_texts::kClearSearchHelp, searchRow_);
    for (QToolButton* b : {previous_, next_, clear_}) b->setFocusPolicy(Qt::NoFocus);
    search->addWidget(glass);
    search->addWidget(searchField_);
    search->addWidget(counter_);
    search->addWidget(previous_);
    search->addWidget(next_);
    search->addWidget(clear_);
    search->addStretch(1);
    // textEdited comes from the user's typing only. The setText in refreshSearchRow does not emit
    // it, so a query set by the model is not sent back to the model.
    connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setSearchQuery(text); });
    connect(searchField_, &QLineEdit::returnPressed, this, [this] { model_->stepSearchMatch(true); });
    connect(previous_, &QToolButton::clicked, this, [this] { model_->stepSearchMatch(false); });
    connect(next_, &QToolButton::clicked, this, [this] { model_->stepSearchMatch(true); });
    connect(clear_, &QToolButton::clicked, this, [this] { model_->clearSearch(); });
    stack->addWidget(searchRow_);
    column->addWidget(header);
    column->addWidget(view_style::divider(pane));

    content_ = new QStackedWidget(pane);
    TranscriptTextView::Callbacks callbacks;
    TranscriptScreenModel* model = model_.get();
    // The callbacks hold the model pointer and not the view, so the text view reports straight to
    // the model. The view hears of the results through the model's signals.
    callbacks.onSelectionTimeRange = [model](std::optional<TimeRange> range, std::vector<std::string> cueIds) {
        model->updateSelectedTimeRange(range, std::move(cueIds));
    };
    callbacks.onClickAtTime = [model](double seconds) { model->clickAtTime(seconds); };
    callbacks.onCommitMakeSubclip = [model] { model->subclips().makeSubclipForFocusedClip(); };
    callbacks.onReturnEmpty = [model] { model->subclips().applyActiveTrimDraft(); };
    callbacks.onEscapeEmpty = [model] { model->revertTrimDraft(); };
    callbacks.onClickSubclipMark = [model](const std::string& id) { model->activateSubclipById(id); };
    auto* textPage = new QWidget(content_);
    auto* textColumn = new QVBoxLayout(textPage);
    textColumn->setContentsMargins(6, 0, 6, 6);
    // The failure row is part of the text page, so it shows beside a displayed transcript and not
    // while the transcription pane is up.
    failure_ = new QWidget(textPage);
    auto* failureRow = new QHBoxLayout(failure_);
    failureRow->setContentsMargins(4, 6, 4, 0);
    failureRow->setSpacing(6);
    auto* failureSymbol = new QLabel(failure_);
    failureSymbol->setPixmap(symbols::icon(transcription_texts::kErrorSymbol, style::errorColor()).pixmap(14, 14));
    failureText_ = label(QString(), services_.scaler, 12, failure_);
    failureText_->setObjectName(QStringLiteral("transcriptionFailureBeside"));
    failureText_->setWordWrap(true);
    failureText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view_style::setTextColor(failureText_, style::errorColor());
    failureRow->addWidget(failureSymbol, 0, Qt::AlignTop);
    failureRow->addWidget(failureText_, 1);
    failure_->hide();
    textColumn->addWidget(failure_);
    // The callbacks are moved into the text view, so each of them has to be set before this line.
    text_ = new TranscriptTextView(std::move(callbacks), services_.scaler, textPage);
    textColumn->addWidget(text_);
    transcription_ = new TranscriptionPaneView(*controls_, *model_, services_.scaler, content_);
    // The text page must be added first: refreshTranscript selects it by index 0.
    content_->addWidget(textPage);
    content_->addWidget(transcription_);
    column->addWidget(content_, 1);
    return pane;
}

// Show events can repeat while the model already counts as shown, and those are ignored. The
// refresh comes after appear because pushInputs does nothing until the model is shown, so the text
// view would otherwise keep its old content.
void TranscriptModeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (model_->isShown()) return;
    model_->appear();
    qApp->installEventFilter(this);
    refresh();
}

// Taking the filter off the application here keeps a hidden screen from acting on Delete or Escape
// pressed elsewhere.
void TranscriptModeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    model_->disappear();
}

// One filter serves four sources: the clip header for resizes, the transport for layout requests,
// the search field for its own keys, and the application for the screen's keys. Returning true
// ends the delivery of an event; everything not handled goes on to the base class.
bool TranscriptModeView::eventFilter(QObject* watched, QEvent* event) {
    // The header's filter is installed while the pane is still being built, so both pointers are
    // checked before use.
    if (picker_ && watched == picker_->parentWidget() && event->type() == QEvent::Resize) refreshPicker();
    if (transport_ && watched == transport_ && event->type() == QEvent::LayoutRequest) fitLeftPane();
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == searchField_) {
        // Shift+Enter steps back, Esc clears: what the buttons' help promises.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ShiftModifier) {
            // The press has to end here. QLineEdit emits returnPressed for Shift+Enter as well,
            // and that handler would step forward again at once.
            model_->stepSearchMatch(false);
            return true;
        }
        // With an empty query Escape is not used up here but falls through to the screen's own
        // Escape handling below.
        if (key->key() == Qt::Key_Escape && !model_->searchQuery().isEmpty()) {
            model_->clearSearch();
            return true;
        }
    }
    // The screen's keys come before any widget sees them, once per press.
    if (!watched->isWidgetType() || key->isAutoRepeat() || !isVisible()) return QWidget::eventFilter(watched, event);
    // The application filter also sees presses meant for dialogs, menus and other top-level
    // windows. Those are left alone.
    if (static_cast<QWidget*>(watched)->window() != window()) return QWidget::eventFilter(watched, event);
    using K = TranscriptScreenModel::ScreenKey;
    // Only these three keys concern the screen; any other key leaves at the next check, before the
    // focus is examined.
    const K which = key->key() == Qt::Key_Backspace ? K::deleteBackward
                    : key->key() == Qt::Key_Delete  ? K::deleteForward
                    : key->key() == Qt::Key_Escape  ? K::escape
                                                    : K::other;
    if (which == K::other) return QWidget::eventFilter(watched, event);
    const Qt::KeyboardModifiers m = key->modifiers();
    // The transcript's own text is read-only: Delete there deletes subclips, as it does anywhere else on the screen.
    const bool typing = qt_keys::isTextInputFocused() && QApplication::focusWidget() != text_;
    // The model decides from the key, the typing flag and the modifiers. Only swallow stops the
    // press; any other outcome lets the focused widget receive it.
    const auto outcome = model_->handleKeyDown(which, typing, m & Qt::ControlModifier,
                                               m & Qt::AltModifier, m & Qt::MetaModifier);
    if (outcome == TranscriptScreenModel::KeyOutcome::swallow) return true;
    return QWidget::eventFilter(watched, event);
}

// Brings the whole screen up to date after a change of clip or project. Without a focused clip the
// name label keeps its old text, which does no harm because the placeholder page covers it.
void TranscriptModeView::refresh() {
    const auto clip = model_->focusedClip();
    pages_->setCurrentWidget(clip ? split_ : placeholder_);
    refreshPicker();
    if (clip) clipName_->setText(QString::fromStdString(clip->fileName));
    refreshTranscript();
}

void TranscriptModeView::refreshPicker() {
    const auto focused = model_->focusedClip();
    const QString name = focused ? QString::fromStdString(focused->fileName) : QString();
    // The name gets at most 260 pixels and less if the header is narrow. Eliding in the middle
    // keeps the file's ending readable, and the tooltip carries the full name.
    picker_->setText(picker_->fontMetrics().elidedText(name, Qt::ElideMiddle, std::min(260, pickerRoom())));
    picker_->setToolTip(name);
    refreshPickerMenu(model_->pickerClips());
    markPickerChoice();
    position_->setText(model_->positionText());
}

// Moves the check mark to the focused clip's action. That action may not be built yet;
// pickerChecked_ then stays null, and buildPickerActions tries again after each slice.
void TranscriptModeView::markPickerChoice() {
    if (pickerChecked_) pickerChecked_->setChecked(false);
    pickerChecked_ = nullptr;
    const auto focused = model_->focusedClip();
    if (!focused) return;
    if (const auto found = pickerActions_.find(focused->id); found != pickerActions_.end()) {
        pickerChecked_ = found->second;
        pickerChecked_->setChecked(true);
    }
}

void TranscriptModeView::refreshPickerMenu(const std::vector<const VideoItem*>& clips) {
    // The four-iterator form also compares the lengths, so added or removed clips count as a
    // difference. An unchanged list keeps its menu, which matters because refreshPicker also runs
    // on every header resize.
    const bool same = std::equal(clips.begin(), clips.end(), pickerEntries_.begin(), pickerEntries_.end(),
                                 [](const VideoItem* clip, const std::pair<std::string, std::string>& entry) {
                                     return clip->id == entry.first && clip->fileName == entry.second;
                                 });
    if (same) return;
    // clear() deletes the menu's own actions, so the map and pickerChecked_ would be left with
    // dangling pointers if they were not reset along with it.
    picker_->menu()->clear();
    pickerActions_.clear();
    pickerChecked_ = nullptr;
    pickerBuilt_ = 0;
    pickerEntries_.clear();
    pickerEntries_.reserve(clips.size());
    // Ids and names are copied, so the later slices do not depend on the clip pointers staying
    // valid.
    for (const VideoItem* clip : clips) pickerEntries_.emplace_back(clip->id, clip->fileName);
    // Thousands of actions take a quarter of a second: the rest follows while the screen stays live.
    buildPickerActions(kPickerSlice);
}

void TranscriptModeView::buildPickerActions(std::size_t count) {
    QMenu* menu = picker_->menu();
    // With 450 entries and slices of 200, the first call builds up to 200, the next up to 400 and
    // the last up to 450, where the timer stops. A call for all entries is cut to the list's end
    // in the same way.
    const std::size_t end = std::min(pickerEntries_.size(), pickerBuilt_ + count);
    for (; pickerBuilt_ < end; ++pickerBuilt_) {
        const auto& [id, fileName] = pickerEntries_[pickerBuilt_];
        QAction* action = menu->addAction(QString::fromStdString(fileName));
        action->setCheckable(true);
        action->setData(QString::fromStdString(id));
        pickerActions_.emplace(id, action);
    }
    if (pickerBuilt_ < pickerEntries_.size())
        pickerSlices_->start();
    else
        pickerSlices_->stop();
    if (!pickerChecked_) markPickerChoice();
}

// Two questions are asked separately: whether the clip has a transcript, which shows the info
// line, export and search row, and whether there is one to display, which picks the page.
void TranscriptModeView::refreshTranscript() {
    shown_ = model_->displayedTranscript();
    const bool has = model_->transcript().has_value();
    clipInfo_->setText(model_->clipInfoLine());
    clipInfo_->setVisible(has);
    export_->setVisible(has);
    searchRow_->setVisible(has);
    if (shown_) {
        content_->setCurrentIndex(0);
        pushInputs();
    } else {
        content_->setCurrentWidget(transcription_);
    }
    refreshSearchRow();
    refreshFailureBeside();
}

void TranscriptModeView::refreshFailureBeside() {
    const auto clip = model_->focusedClip();
    const auto failure = clip ? controls_->failureBesideText(*clip) : std::nullopt;
    // The text is emptied when there is no failure, so an old message cannot reappear with the
    // row.
    failureText_->setText(failure.value_or(QString()));
    failure_->setVisible(failure.has_value());
}

// Asks for a fresh count and then shows the count at hand; a later change of the count arrives
// through needingCountChanged.
void TranscriptModeView::refreshTranscribeAll() {
    controls_->countNeeding();
    showTranscribeAll();
}

void TranscriptModeView::showTranscribeAll() {
    const std::size_t count = controls_->needingCount();
    transcribeAll_->setVisible(count > 0);
    transcribeAll_->setText(transcribe_all::buttonLabel(count));
    transcribeAll_->setToolTip(transcribe_all::helpText(count));
    // The button's appearing, vanishing or new label changes the room for the clip's name, so the
    // name is elided again.
    refreshPicker();
}

// The header's width less its margins, the transcribe-all button, the position and the spacing between.
int TranscriptModeView::pickerRoom() const {
    const QWidget* header = picker_->parentWidget();
    // With a header of 380 and a position text 60 wide, 380 - 24 - 12 - 60 - 16 leaves 268. A
    // button 100 wide takes 106 more, leaving 162.
    int room = header->width() - 24 - 12 - position_->sizeHint().width() - 16;
    // isHidden tells whether the button itself was hidden. isVisible would also be false while the
    // screen is not on view yet, and the button's width would then be missed.
    if (transcribeAll_ && !transcribeAll_->isHidden()) room -= transcribeAll_->sizeHint().width() + 6;
    return std::max(room, 40);
}

void TranscriptModeView::refreshSearchRow() {
    // setText moves the cursor to the end, so it is skipped when the field already holds the
    // query; otherwise typing in the middle of a word would throw the cursor off.
    if (searchField_->text() != model_->searchQuery()) searchField_->setText(model_->searchQuery());
    const bool query = !model_->searchQuery().isEmpty();
    const bool matches = !model_->searchMatches().empty();
    counter_->setText(model_->searchCounterText());
    counter_->setVisible(query);
    // The step buttons need a match to step to, while the counter and the clear button show for
    // any query.
    previous_->setVisible(query && matches);
    next_->setVisible(query && matches);
    clear_->setVisible(query);
}

// Runs on every time change of the player, so it leaves early when there is nothing to display or
// the screen is not shown. The transcript is the one refreshTranscript stored last; the other
// inputs are fetched from the model at each call.
void TranscriptModeView::pushInputs() {
    if (!shown_ || !model_->isShown()) return;
    const auto clip = model_->focusedClip();
    if (!clip) return;
    text_->setContent(*shown_, model_->textInputs(*clip));
}

}  // namespace dorvik
