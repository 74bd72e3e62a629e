/*
 * Lays out the reframe workspace and connects its controls to the workspace model, the view model
 * and the session. Control runs in a circle: a click or drag calls the model or sets an observed
 * value, the change signal comes back, and a refresh method writes the new state into the widgets.
 * There are four of these: refresh for page, sidebar marks, aspect and pan controls, refreshCanvas
 * for the crop overlay, refreshPreview for transport and scrubber, refreshOutput for file name,
 * destination and queue buttons. Checkboxes are set with their signals blocked, so a refresh does
 * not write back into the state it reads.
 */
#include "reframe_ui/views/ReframeModeView.h"

#include "app/Styling.h"
#include "kit/views/ElidedLabel.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "platform/Background.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/CropCanvasGeometry.h"
#include "reframe_ui/views/CropCanvasView.h"
#include "reframe_ui/views/ReframeClipSidebar.h"
#include "reframe_ui/views/ReframeQueuePanel.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "review_ui/views/PlayerView.h"
#include "review_ui/views/ScrubberView.h"
#include "store/ProjectStore.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {

namespace rw = reframe_workspace;

namespace {

// These buttons take no focus, so a click on one leaves the keyboard focus where it was. An empty
// help text sets no tooltip.
QPushButton* smallButton(const QString& text, QWidget* parent, const QString& help = {}) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    view_style::styleBorderedButton(b);
    view_style::tightenBorderedButton(b, true);
    if (!help.isEmpty()) b->setToolTip(help);
    return b;
}

// Without a scaler the size, weight and design are ignored and the label keeps its default font;
// the colour is set either way.
QLabel* label(const QString& text, TextScaler* scaler, double size, QFont::Weight weight, FontDesign design,
              const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (scaler) scaler->apply(l, size, weight, design);
    view_style::setTextColor(l, colour);
    return l;
}

// A string_view need not end in a null character, so its length is passed along.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// The player and the canvas share one rectangle; the canvas is above and transparent.
class Stage : public QWidget {
public:
    // Both widgets are built without a parent in buildStage; here the stage becomes their parent
    // and so their owner. Siblings overlap in stacking order, and raise puts the canvas on top,
    // where it gets the pointer events and its painting covers the video.
    Stage(QWidget* player, QWidget* canvas, QWidget* parent) : QWidget(parent), player_(player), canvas_(canvas) {
        player_->setParent(this);
        canvas_->setParent(this);
        canvas_->raise();
        setMinimumSize(160, 120);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    // There is no layout, since a box layout would put the two side by side. The canvas works out
    // the picture's place from its own size, so it must stay exactly as large as the player for
    // the crop to lie over the picture.
    void resizeEvent(QResizeEvent*) override {
        player_->setGeometry(rect());
        canvas_->setGeometry(rect());
    }

private:
    QWidget* player_;
    QWidget* canvas_;
};

}  // namespace

// The order matters. The model comes first, because the refresh methods read it. All widgets are
// built before the signals are connected, because the handlers write into them. The signals are
// connected before start, so changes made by start are already followed; the three refreshes at
// the end fill the widgets even when start changes nothing.
ReframeModeView::ReframeModeView(Parts parts, QWidget* parent) : QWidget(parent), parts_(parts) {
    setObjectName(QStringLiteral("reframeWorkspace"));
    view_style::fillBackground(this, style::scrim(255));
    model_ = std::make_unique<ReframeWorkspaceModel>(parts_.vm, parts_.session, parts_.review, parts_.store,
                                                     parts_.player);
    pages_ = new QStackedLayout(this);

    empty_ = new QWidget(this);
    {
        auto* column = new QVBoxLayout(empty_);
        column->setSpacing(8);
        column->addStretch(1);
        auto* title = label(QStringLiteral("Select a clip to reframe"), parts_.scaler, 15, QFont::Normal,
                            FontDesign::default_, view_style::secondaryText(), empty_);
        title->setAlignment(Qt::AlignCenter);
        auto* hint = label(QStringLiteral("Switch to Review and pick a clip; the Reframe surface will load it here."),
                           parts_.scaler, 12, QFont::Normal, FontDesign::default_, view_style::secondaryText(), empty_);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setMaximumWidth(380);
        column->addWidget(title, 0, Qt::AlignHCenter);
        column->addWidget(hint, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    pages_->addWidget(empty_);
    main_ = buildMain();
    pages_->addWidget(main_);

    // The view model holds the crop, the aspect, the pan keyframes and the output fields, so its
    // change touches the canvas, the output bar and the rest. The handlers below leave out what
    // their source does not feed: a model change skips the output bar, a session change skips the
    // canvas.
    connect(&parts_.vm, &ObservedState::changed, this, [this] {
        refreshCanvas();
        refreshOutput();
        refresh();
    });
    connect(model_.get(), &ObservedState::changed, this, [this] {
        refreshCanvas();
        refresh();
    });
    connect(&parts_.session, &ObservedState::changed, this, [this] {
        refreshOutput();
        refresh();
    });
    connect(&parts_.store, &ProjectStore::projectChanged, this, &ReframeModeView::refresh);
    // Another clip can differ in having an audio track, which the output bar shows, so that bar is
    // refreshed along with the rest.
    connect(&parts_.review, &ReviewState::selectedVideoIdChanged, this, [this] {
        refreshOutput();
        refresh();
    });
    // Playback moves only the preview box.
    connect(&parts_.engine, &PlayerEngine::currentTimeChanged, this, &ReframeModeView::refreshPreview);
    connect(&parts_.engine, &PlayerEngine::durationChanged, this, &ReframeModeView::refreshPreview);
    // The play button's icon is read from the player in refreshPreview, so starting and stopping
    // must lead there even while the time stands still.
    connect(&parts_.engine, &PlayerEngine::rateChanged, this, &ReframeModeView::refreshPreview);
    // The queue panel is shown only while there are jobs, and refreshOutput decides that.
    connect(&parts_.queue, &ReframeQueueService::jobsChanged, this, &ReframeModeView::refreshOutput);

    model_->start();
    refreshCanvas();
    refreshOutput();
    refresh();
}

ReframeModeView::~ReframeModeView() = default;

bool ReframeModeView::showsEmptyState() const { return pages_->currentWidget() == empty_; }

// Puts the sidebar, a one-pixel rule and the main column side by side. In the column only the
// stage has a stretch factor, so it takes the spare height while the bars above and below keep
// their own.
QWidget* ReframeModeView::buildMain() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new ReframeClipSidebar(parts_.store, parts_.thumbnails, parts_.scaler, page);
    // The click goes to the model alone. The sidebar's highlights are not changed here; they come
    // back through refresh, which hands over the clip, subclip and multi-selection as they then
    // stand.
    sidebar_->onClick = [this](const ReframeSelectionItem& item, ReframeTapModifier modifier) {
        model_->click(item, modifier);
    };
    row->addWidget(sidebar_);
    auto* rule = new QWidget(page);
    rule->setFixedWidth(1);
    // The product gives a strength of 0.08.
    view_style::fillBackground(rule, style::veilF(0.4f * 0.2f));
    row->addWidget(rule);

    auto* mainColumn = new QWidget(page);
    auto* column = new QVBoxLayout(mainColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAspectBar(mainColumn));
    column->addWidget(buildPanBar(mainColumn));
    column->addWidget(view_style::divider(mainColumn));
    column->addWidget(buildStage(mainColumn), 1);
    column->addWidget(view_style::divider(mainColumn));
    column->addWidget(buildOutputBar(mainColumn));
    row->addWidget(mainColumn, 1);
    return page;
}

QWidget* ReframeModeView::buildAspectBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    view_style::fillBackground(bar, style::veilF(0.1f));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 14, 12, 8);
    row->setSpacing(8);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The buttons are stored in the order of pickerCases, and refresh pairs the two by index to
    // highlight the current one. Adding a button here that is not in pickerCases would shift the
    // highlight. Each handler captures its own copy of the aspect, as the loop variable is gone by
    // the time of the click.
    for (const ReframeAspectPreset aspect : reframe_aspect::pickerCases) {
        auto* b = new QPushButton(qs(reframe_aspect::label(aspect)), bar);
        b->setObjectName(QStringLiteral("aspect:") + qs(reframe_aspect::label(aspect)));
        b->setFocusPolicy(Qt::NoFocus);
        if (parts_.scaler) parts_.scaler->apply(b, 12, QFont::Medium);
        connect(b, &QPushButton::clicked, this, [this, aspect] { model_->chooseAspect(aspect); });
        aspects_.push_back(b);
        segments->addWidget(b);
    }
    row->addLayout(segments);
    // In button text a single ampersand marks a shortcut letter; the doubled one shows as one
    // plain ampersand.
    QPushButton* reset = smallButton(QStringLiteral("Reset crop && pan"), bar,
                                     QStringLiteral("Recenter the crop for the active aspect and clear any pan start/end keyframes."));
    connect(reset, &QPushButton::clicked, this, [this] { model_->resetCropAndPan(); });
    row->addWidget(reset);
    row->addStretch(1);
    safeAreas_ = new QuivaneCheckbox(QStringLiteral("Safe areas"), parts_.scaler, bar);
    safeAreas_->setToolTip(QStringLiteral("Show industry-standard caption / UI safe-area guides for vertical formats."));
    safeAreas_->setFocusPolicy(Qt::NoFocus);
    // toggled also fires when code changes the check mark, which is why refresh blocks the
    // checkbox's signals while setting it.
    connect(safeAreas_, &QAbstractButton::toggled, this, [this](bool on) { model_->safeAreasEnabled.set(on); });
    row->addWidget(safeAreas_);
    return bar;
}

// All pan controls are created and laid out here once, with the state text still empty. Which of
// them are visible, and whether the first two read "Set" or "Update", is decided in refresh from
// the two keyframes.
QWidget* ReframeModeView::buildPanBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    view_style::fillBackground(bar, style::barGround());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(label(QStringLiteral("Pan"), parts_.scaler, 12, QFont::Medium, FontDesign::default_,
                         view_style::secondaryText(), bar));
    panState_ = label({}, parts_.scaler, 12, QFont::Normal, FontDesign::monospaced, view_style::secondaryText(), bar);
    panState_->setObjectName(QStringLiteral("panState"));
    row->addWidget(panState_);
    setStart_ = smallButton(QStringLiteral("Set start"), bar,
                            QStringLiteral("Snapshot the current canvas crop as the pan's starting position. (key: S)"));
    setEnd_ = smallButton(QStringLiteral("Set end"), bar,
                          QStringLiteral("Snapshot the current canvas crop as the pan's ending position. (key: E)"));
    recallStart_ = smallButton(QStringLiteral("Recall start"), bar,
                               QStringLiteral("Move the canvas crop back to the saved start so you can adjust and re-snapshot."));
    recallEnd_ = smallButton(QStringLiteral("Recall end"), bar);
    removePan_ = smallButton(QStringLiteral("Remove pan"), bar,
                             QStringLiteral("Clear both pan keyframes. The canvas crop becomes a static frame."));
    connect(setStart_, &QPushButton::clicked, this, [this] { model_->setPanStart(); });
    connect(setEnd_, &QPushButton::clicked, this, [this] { model_->setPanEnd(); });
    connect(recallStart_, &QPushButton::clicked, this, [this] { model_->recallStart(); });
    connect(recallEnd_, &QPushButton::clicked, this, [this] { model_->recallEnd(); });
    connect(removePan_, &QPushButton::clicked, this, [this] { model_->removePan(); });
    for (QPushButton* b : {setStart_, setEnd_, recallStart_, recallEnd_, removePan_}) row->addWidget(b);
    panHint_ = new QWidget(bar);
    auto* hint = new QHBoxLayout(panHint_);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(6);
    auto* info = new QLabel(panHint_);
    info->setPixmap(symbols::icon(QStringLiteral("info.circle"), view_style::secondaryText()).pixmap(12, 12));
    hint->addWidget(info);
    hint->addWidget(label(QStringLiteral("Set a Start and End to create a moving pan"), parts_.scaler, 12,
                          QFont::Normal, FontDesign::default_, view_style::secondaryText(), panHint_));
    row->addWidget(panHint_);
    row->addStretch(1);
    return bar;
}

// Stacks the player with its crop canvas above the preview box, which holds the transport row and
// the scrubber. The time, length and trim texts start empty and are filled by refreshPreview.
QWidget* ReframeModeView::buildStage(QWidget* parent) {
    auto* stage = new QWidget(parent);
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    playerView_ = new PlayerView(parts_.engine.player().videoOutput());
    canvas_ = new CropCanvasView;
    canvas_->setObjectName(QStringLiteral("cropCanvas"));
    // A dragged crop goes to the model, and the canvas takes its crop from the view model again at
    // the next refreshCanvas. What the view model holds therefore wins over what the canvas drew
    // during the drag.
    canvas_->onCropChanged = [this](const NormalizedRect& crop) { model_->setCrop(crop); };
    column->addWidget(new Stage(playerView_, canvas_, stage), 1);

    auto* preview = new QWidget(stage);
    view_style::fillBackground(preview, style::barGround());
    auto* previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(8, 6, 8, 6);
    previewColumn->setSpacing(6);
    auto* transport = new QHBoxLayout;
    transport->setSpacing(8);
    playPause_ = view_style::symbolButton(QStringLiteral("play.fill"), 13, QStringLiteral("Play / Pause (Space)"), preview);
    playPause_->setFixedSize(22, 22);
    connect(playPause_, &QToolButton::clicked, this, [this] { model_->playPause(); });
    transport->addWidget(playPause_);
    playhead_ = label({}, parts_.scaler, 12, QFont::Normal, FontDesign::monospaced, view_style::secondaryText(), preview);
    playhead_->setObjectName(QStringLiteral("playhead"));
    transport->addWidget(playhead_);
    transport->addWidget(label(QStringLiteral("/"), parts_.scaler, 12, QFont::Normal, FontDesign::default_,
                               view_style::secondaryText(), preview));
    windowLength_ = label({}, parts_.scaler, 12, QFont::Normal, FontDesign::monospaced, view_style::secondaryText(), preview);
    transport->addWidget(windowLength_);
    // The two mark buttons look the same in any state, so no member keeps them; their parent
    // widget owns them.
    QPushButton* in = smallButton(QStringLiteral("I"), preview, QStringLiteral("Mark in at the playhead (key: I)"));
    QPushButton* out = smallButton(QStringLiteral("O"), preview, QStringLiteral("Mark out at the playhead (key: O)"));
    connect(in, &QPushButton::clicked, this, [this] { model_->markIn(); });
    connect(out, &QPushButton::clicked, this, [this] { model_->markOut(); });
    transport->addWidget(in);
    transport->addWidget(out);
    transport->addStretch(1);
    // The hint and the trim label share this place in the row: refreshPreview shows one and hides
    // the other.
    trimHint_ = label(QStringLiteral("Drag the gold brackets \u2014 or press I / O \u2014 to trim"), parts_.scaler, 12,
                      QFont::Normal, FontDesign::default_, view_style::secondaryText(), preview);
    transport->addWidget(trimHint_);
    trimLabel_ = label({}, parts_.scaler, 12, QFont::Normal, FontDesign::monospaced, style::rangeColor(), preview);
    trimLabel_->setObjectName(QStringLiteral("trimLabel"));
    transport->addWidget(trimLabel_);
    clearTrim_ = smallButton(QStringLiteral("Clear trim"), preview);
    connect(clearTrim_, &QPushButton::clicked, this, [this] { model_->clearTrim(); });
    transport->addWidget(clearTrim_);
    previewColumn->addLayout(transport);
    scrubber_ = new ScrubberView(preview);
    // The scrubber's positions count from the start of the scrub window, not of the clip, because
    // refreshPreview gives it the window's span as its duration. With a window from 10 s to 14 s
    // it runs from 0 to 4. The model's three methods called here take such relative seconds.
    scrubber_->setOnSeek([this](double x) { model_->seekRelative(x); });
    scrubber_->setOnDraftInChanged([this](double x) { model_->dragDraftIn(x); });
    scrubber_->setOnDraftOutChanged([this](double x) { model_->dragDraftOut(x); });
    previewColumn->addWidget(scrubber_);
    column->addWidget(preview);
    return stage;
}

// Builds the file name and destination rows on the left, the queue buttons and the error line on
// the right, and the queue panel beneath. Texts, visibility and enabled states that depend on the
// state are left to refreshOutput.
QWidget* ReframeModeView::buildOutputBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    view_style::fillBackground(bar, style::barGround());
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(label(QStringLiteral("Filename"), parts_.scaler, 12, QFont::Medium, FontDesign::default_,
                             view_style::secondaryText(), bar));
    filename_ = new QLineEdit(bar);
    filename_->setObjectName(QStringLiteral("reframeFilename"));
    filename_->setPlaceholderText(QStringLiteral("filename"));
    filename_->setFixedWidth(280);
    view_style::setLook(filename_, view_style::Look::textField);
    if (parts_.scaler) parts_.scaler->apply(filename_, 12, QFont::Normal, FontDesign::monospaced);
    // textEdited fires for the user's typing but not for setText, so when refreshOutput writes a
    // stem into the field, that does not come back here as an edit.
    connect(filename_, &QLineEdit::textEdited, this,
            [this](const QString& text) { parts_.vm.outputFilenameStem.set(text.toStdString()); });
    nameRow->addWidget(filename_);
    nameRow->addWidget(label(QStringLiteral(".mp4"), parts_.scaler, 12, QFont::Normal, FontDesign::monospaced,
                             view_style::secondaryText(), bar));
    nameRow->addStretch(1);
    left->addLayout(nameRow);

    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(label(QStringLiteral("Destination"), parts_.scaler, 12, QFont::Medium, FontDesign::default_,
                               view_style::secondaryText(), bar));
    // Shortened in the middle, a long path keeps both its beginning and its last folder in sight.
    folder_ = new ElidedLabel(1, Qt::ElideMiddle, bar);
    if (parts_.scaler) parts_.scaler->apply(folder_, 12, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(folder_, view_style::secondaryText());
    folder_->setObjectName(QStringLiteral("reframeFolder"));
    folder_->setMinimumWidth(80);
    // With its preferred width ignored, a long path cannot widen the bar; the label takes what the
    // row leaves over, though not less than 80 pixels.
    folder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderRow->addWidget(folder_, 1);
    QPushButton* pick = smallButton(QStringLiteral("Pick\u2026"), bar);
    connect(pick, &QPushButton::clicked, this, &ReframeModeView::pickDestination);
    folderRow->addWidget(pick);
    recent_ = smallButton(QStringLiteral("Recent"), bar);
    recent_->setFixedWidth(80);
    // The menu is built at each click, so it lists the recent folders as they are then, each by
    // its last path part: "/a/b/exports" appears as "exports".
    connect(recent_, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        for (const std::filesystem::path& folder : parts_.preferences.recentDestinations()) {
            QAction* a = menu.addAction(QString::fromStdString(folder.filename().string()));
            // The folder is captured by value, so the handler does not depend on the list the loop
            // runs over. The menu lives on the stack and exec returns only once it is closed, so
            // the actions still exist when one is triggered.
            connect(a, &QAction::triggered, this,
                    [this, folder] { background::detach(model_->chooseDestination(folder), "reframe"); });
        }
        menu.exec(recent_->mapToGlobal(QPoint(0, recent_->height())));
    });
    folderRow->addWidget(recent_);
    includeAudio_ = new QuivaneCheckbox(QStringLiteral("Include audio"), parts_.scaler, bar);
    includeAudio_->setFocusPolicy(Qt::NoFocus);
    connect(includeAudio_, &QAbstractButton::toggled, this, [this](bool on) { parts_.vm.includeAudio.set(on); });
    folderRow->addWidget(includeAudio_);
    QPushButton* preset = smallButton(QStringLiteral("Save preset\u2026"), bar,
                                      QStringLiteral("Save the current aspect + crop + audio choice as a preset for re-use."));
    connect(preset, &QPushButton::clicked, this, &ReframeModeView::savePreset);
    folderRow->addWidget(preset);
    left->addLayout(folderRow);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    enqueue_ = new QPushButton(QStringLiteral("Generate / Add to Queue"), bar);
    enqueue_->setObjectName(QStringLiteral("reframeEnqueue"));
    enqueue_->setToolTip(QStringLiteral("Enqueue this reframe. Runs immediately if the queue is empty; otherwise waits its turn."));
    view_style::styleAccentButton(enqueue_, true);
    enqueue_->setFocusPolicy(Qt::NoFocus);
    // enqueue is a coroutine: it is detached so the click returns without waiting for it. An error
    // message it leaves in the view model appears through refreshOutput.
    connect(enqueue_, &QPushButton::clicked, this, [this] {
        background::detach(model_->enqueue(parts_.queue), "reframe");
    });
    // Created without text, because its label carries the number of selected rows, which
    // refreshOutput fills in.
    batch_ = new QPushButton(bar);
    batch_->setObjectName(QStringLiteral("reframeBatch"));
    batch_->setToolTip(QStringLiteral("Enqueue one reframe per selected clip / subclip with the current aspect, crop, "
                                      "audio, and pan settings. Filenames auto-derive from each source."));
    view_style::styleAccentButton(batch_, true);
    batch_->setFocusPolicy(Qt::NoFocus);
    // A plain call, not a coroutine. Its result is not needed here, since refreshOutput enables
    // the button only while a destination is set.
    connect(batch_, &QPushButton::clicked, this, [this] { model_->applyToSelection(parts_.queue); });
    clearSelection_ = smallButton(QStringLiteral("Clear selection"), bar);
    // Emptying the selection changes the session, and the refresh that follows hides both batch
    // controls and brings back the button for a single reframe.
    connect(clearSelection_, &QPushButton::clicked, this, [this] { parts_.session.selection.set({}); });
    error_ = label({}, parts_.scaler, 12, QFont::Normal, FontDesign::default_, style::errorColor(), bar);
    error_->setObjectName(QStringLiteral("reframeError"));
    error_->setWordWrap(true);
    // Wrapping within this width lets a long message grow downwards instead of squeezing the file
    // name and destination rows.
    error_->setMaximumWidth(320);
    right->addWidget(enqueue_, 0, Qt::AlignRight);
    right->addWidget(batch_, 0, Qt::AlignRight);
    right->addWidget(clearSelection_, 0, Qt::AlignRight);
    right->addWidget(error_, 0, Qt::AlignRight);
    top->addLayout(right);
    column->addLayout(top);

    queuePanel_ = new ReframeQueuePanel(parts_.queue, parts_.scaler, bar);
    column->addWidget(queuePanel_);
    return bar;
}

// The page is chosen first. Without a clip the rest is skipped: the controls keep their former
// state, unseen, until a refresh finds a clip again.
void ReframeModeView::refresh() {
    const VideoItem* clip = model_->currentVideo();
    pages_->setCurrentWidget(clip ? main_ : empty_);
    if (!clip) return;

    // The sidebar follows the store itself; this moves only its highlights.
    sidebar_->setMarks(parts_.review.selectedVideoId(), model_->activeSubclipId(), parts_.session.selection());

    const ReframeViewModel& vm = parts_.vm;
    for (std::size_t i = 0; i < aspects_.size(); ++i)
        view_style::styleSegment(aspects_[i], reframe_aspect::pickerCases[i] == vm.aspectPreset());
    {
        // Without the blocker setChecked would fire toggled, whose handler sets the same model
        // value this refresh is reading.
        const QSignalBlocker quiet(safeAreas_);
        safeAreas_->setChecked(model_->safeAreasEnabled());
    }
    panState_->setText(rw::panStateText(vm.panStart().has_value(), vm.panEnd().has_value()));
    // The same button sets and replaces a keyframe, so its text tells whether a click overwrites
    // one.
    setStart_->setText(vm.panStart() ? QStringLiteral("Update start") : QStringLiteral("Set start"));
    setEnd_->setText(vm.panEnd() ? QStringLiteral("Update end") : QStringLiteral("Set end"));
    recallStart_->setVisible(vm.panStart().has_value());
    recallEnd_->setVisible(vm.panEnd().has_value());
    // This button and the hint below exclude each other: one keyframe is enough to show the
    // button, and the hint needs both missing. With just a start set, "Recall start" and "Remove
    // pan" are visible, "Recall end" and the hint are not.
    removePan_->setVisible(vm.panStart() || vm.panEnd());
    panHint_->setVisible(!vm.panStart() && !vm.panEnd());
    refreshPreview();
}

// Fills a new Inputs from the view model and the model each time and hands it over whole, so
// nothing from an earlier state, such as the ghosts of a removed pan, stays on the canvas.
void ReframeModeView::refreshCanvas() {
    const ReframeViewModel& vm = parts_.vm;
    CropCanvasView::Inputs in;
    in.crop = vm.crop();
    in.displayedSize = model_->displayedSize();
    in.aspectRatio = reframe_aspect::aspectRatio(vm.aspectPreset());
    // The guides depend on the current crop as well as on the keyframes, so they are worked out
    // again whenever the crop moves.
    const crop_canvas::PanGuides guides = crop_canvas::panGuides(vm.panStart(), vm.panEnd(), vm.crop());
    in.ghostCrops = guides.ghosts;
    in.panLine = guides.line;
    in.safeAreasEnabled = model_->safeAreasEnabled();
    // Sets the workspace's own 0.012 in place of the default that Inputs starts with.
    in.snapTolerance = ReframeWorkspaceModel::kSnapTolerance;
    canvas_->setInputs(std::move(in));
}

// Runs at the end of refresh and also directly from the player's signals, which can arrive while
// no clip is shown; hence its own test. It leaves the sidebar, the canvas and the output bar
// alone, which keeps the work for each time signal small.
void ReframeModeView::refreshPreview() {
    if (!model_->currentVideo()) return;
    const rw::ScrubWindow window = model_->scrubWindow();
    const double current = model_->scrubCurrentTime();
    playPause_->setIcon(symbols::icon(parts_.player.playing() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    playhead_->setText(rw::formatTime(current));
    windowLength_->setText(rw::formatTime(window.span()));
    scrub_bar::Values values;
    values.currentTime = current;
    // The scrubber gets the length of the window, not of the clip, and the times beside it are
    // relative in the same way. All four values must share this origin, or the playhead and the
    // brackets would stand in the wrong place.
    values.duration = window.span();
    values.draftInSeconds = model_->scrubDraftIn();
    values.draftOutSeconds = model_->scrubDraftOut();
    scrubber_->setValues(values);
    const std::optional<QString> trim = model_->trimLabel();
    trimHint_->setVisible(!trim);
    trimLabel_->setVisible(trim.has_value());
    if (trim) trimLabel_->setText(*trim);
    // While a subclip is open the trim label can show, but the clear button stays hidden: the
    // marks are then the subclip's own range and not a trim of the clip.
    clearTrim_->setVisible(trim.has_value() && !model_->activeSubclipId());
}

// Unlike refresh, this has no test for a shown clip, so it also runs while the empty page is up.
// It reads the view model, the session, the preferences and the queue afresh, so callers need not
// say what changed.
void ReframeModeView::refreshOutput() {
    const ReframeViewModel& vm = parts_.vm;
    const QString stem = QString::fromStdString(vm.outputFilenameStem());
    // Typing changes the view model, which leads back here while the user is still in the field.
    // setText moves the cursor to the end, so writing an equal text would make the cursor jump
    // after a letter typed in the middle.
    if (filename_->text() != stem) filename_->setText(stem);
    folder_->setFullText(vm.outputDestinationFolder() ? QString::fromStdString(vm.outputDestinationFolder()->string())
                                                      : QStringLiteral("\u2014"));
    recent_->setVisible(!parts_.preferences.recentDestinations().empty());
    const bool hasAudio = model_->hasAudio();
    // Without an audio track the checkbox is disabled, but its mark still shows the view model's
    // choice, which is not changed here.
    includeAudio_->setEnabled(hasAudio);
    includeAudio_->setToolTip(hasAudio ? QStringLiteral("Carry the source audio into the reframed output.")
                                       : QStringLiteral("Source has no audio track."));
    {
        // Keeps toggled from setting includeAudio again out of this refresh.
        const QSignalBlocker quiet(includeAudio_);
        includeAudio_->setChecked(vm.includeAudio());
    }
    // The number of selected rows decides which buttons appear. With 0 there is the single enqueue
    // button; with 3 it gives way to "Apply to 3 + Queue" and "Clear selection".
    const std::size_t selected = parts_.session.selection().size();
    enqueue_->setVisible(selected == 0);
    // A single reframe needs both a destination and a file name. The batch button below asks for
    // the destination alone, as its file names are derived from the sources.
    enqueue_->setEnabled(vm.outputDestinationFolder().has_value() && !vm.outputFilenameStem().empty());
    batch_->setVisible(selected > 0);
    clearSelection_->setVisible(selected > 0);
    batch_->setText(QStringLiteral("Apply to %1 + Queue").arg(static_cast<long long>(selected)));
    batch_->setEnabled(vm.outputDestinationFolder().has_value());
    error_->setVisible(vm.errorMessage().has_value());
    // The text is replaced only when there is a message; otherwise the old one stays in the label,
    // which the line above has hidden.
    if (vm.errorMessage()) error_->setText(QString::fromStdString(*vm.errorMessage()));
    queuePanel_->setVisible(!parts_.queue.jobs().empty());
}

// A cancelled dialog returns an empty string, and the destination stays as it was.
void ReframeModeView::pickDestination() {
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Destination"));
    if (chosen.isEmpty()) return;
    // Held from now on: opened off this thread right after the pick.
    background::detach(model_->chooseDestination(std::filesystem::path(chosen.toStdString())), "reframe");
}

// Asks for a name in a modal dialog and stores the current aspect, crop and audio choice under it.
// The values are read from the view model after the dialog closes, and anything other than Save
// returns before a preset is made.
void ReframeModeView::savePreset() {
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Save Reframe Preset"));
    // The notice about unreadable presets is given once, so this is called a single time per
    // dialog, and a notice shown here counts as given even when the user cancels.
    dialog.setLabelText(rw::saveDialogText(parts_.preferences));
    dialog.setTextValue(rw::defaultPresetName(parts_.vm.aspectPreset()));
    dialog.setOkButtonText(QStringLiteral("Save"));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        // An empty name is passed on as it is, since savePreset puts its own default in its place.
        // SaveError is the one exception caught here; its message goes to the user and the name
        // has to be entered again at the next attempt.
        rw::savePreset(parts_.vm, dialog.textValue().toStdString(), parts_.preferences);
    } catch (const ReframePreferences::SaveError& e) {
        QMessageBox::warning(this, QStringLiteral("Save Reframe Preset"), QString::fromUtf8(e.what()));
    }
}

}  // namespace dorvik
