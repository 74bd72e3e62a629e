/*
 * Builds the colour workspace's screen: a clip sidebar beside a stack that shows either an
 * empty-state page or the player with its transport row, controls column and batch bar. User
 * actions go to the controller or the engine, and the change signals that come back make the view
 * repaint from their current state. Model and list changes are gathered into one queued refresh(),
 * while playback changes go straight to refreshTransport(). Showing and hiding the view drives the
 * controller's onAppear() and onDisappear(), and teardown must delete the widgets before the
 * objects they refer to.
 */
#include "color/ui/views/ColorModeView.h"

#include "app/Styling.h"
#include "color/ui/ColorControls.h"
#include "color/ui/ColorModeController.h"
#include "color/ui/ColorPreviewPlayer.h"
#include "color/ui/ColorViewModel.h"
#include "color/ui/views/BatchApplyBar.h"
#include "color/ui/views/ColorClipSidebar.h"
#include "color/ui/views/ColorControlsPanel.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review/PlayerEngine.h"
#include "review_ui/views/PlayerOverlayButton.h"
#include "review_ui/views/PlayerView.h"
#include "review_ui/views/ScrubberView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorvik {
namespace {

// Floor in seconds for a duration, so that the scrubber's range is never zero, even with a
// duration of 0.
constexpr double kMinimumDuration = 0.001;

}  // namespace

// The preview is moved out of s here, so the body has to reach it through preview_ and no longer
// through s.preview.
ColorModeView::ColorModeView(Services s, QWidget* parent)
    : QWidget(parent), preview_(std::move(s.preview)), engine_(s.engine) {
    // The controller and the controls are created before any widget, because the sidebar and the
    // panel are handed references to them.
    controller_ = std::make_unique<ColorModeController>(s.store, s.review, s.engine, s.vm, s.selection, s.preferences,
                                                        preview_.get());
    controls_ = std::make_unique<ColorControls>(s.vm, s.presets, s.luts);
    TextScaler* scaler = s.scaler;
    view_style::fillBackground(this, style::canvas());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new ColorClipSidebar(*controller_, s.thumbnails, scaler, this);
    row->addWidget(sidebar_);
    row->addWidget(view_style::divider(this, 0.4));
    main_ = new QStackedWidget(this);
    row->addWidget(main_, 1);

    // The empty state.
    empty_ = new QWidget(main_);
    {
        auto* column = new QVBoxLayout(empty_);
        column->setSpacing(8);
        column->addStretch(1);
        auto* symbol = new QLabel(empty_);
        symbol->setPixmap(symbols::icon(QStringLiteral("camera.filters"), view_style::secondaryText()).pixmap(32, 32));
        symbol->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(color_texts::kEmptyState, empty_);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        view_style::setTextColor(text, view_style::secondaryText());
        // The scaler may be null, in which case the labels keep their default font; each direct
        // use of it here is guarded.
        if (scaler) scaler->apply(text, 12);
        column->addWidget(symbol);
        column->addWidget(text);
        column->addStretch(1);
    }
    main_->addWidget(empty_);

    // The focused clip: the player and the controls, then the batch bar.
    content_ = new QWidget(main_);
    {
        auto* column = new QVBoxLayout(content_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* top = new QHBoxLayout;
        top->setSpacing(0);
        auto* playerColumn = new QWidget(content_);
        auto* pc = new QVBoxLayout(playerColumn);
        pc->setContentsMargins(0, 0, 0, 0);
        pc->setSpacing(0);
        player_ = new PlayerView(s.engine.player().videoOutput(), playerColumn);
        player_->setMinimumSize(240, 135);
        // The filter is active before overlay_ is assigned. That works because eventFilter()
        // touches the overlay on Enter and Leave alone, so the child event sent while the button
        // is being built just passes through.
        player_->installEventFilter(this);
        overlay_ = new PlayerOverlayButton(scaler, player_);
        overlay_->setOverlayVisible(false);
        overlay_->setOnToggle([this] { controller_->togglePlayback(); });
        pc->addWidget(player_, 1);
        pc->addWidget(view_style::divider(playerColumn, 0.4));
        auto* transport = new QWidget(playerColumn);
        view_style::fillBackground(transport, style::panelGround());
        auto* tc = new QVBoxLayout(transport);
        tc->setContentsMargins(12, 8, 12, 8);
        tc->setSpacing(6);
        scrub_bar::Metrics metrics;
        metrics.bracketColor = style::rangeColor();
        scrubber_ = new ScrubberView(transport, metrics);
        tc->addWidget(scrubber_);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        playPause_ = view_style::symbolButton(QStringLiteral("play.fill"), 13, color_texts::kPlayPauseHelp, transport);
        playPause_->setFixedSize(22, 22);
        currentTime_ = new QLabel(transport);
        duration_ = new QLabel(transport);
        auto* slash = new QLabel(QStringLiteral("/"), transport);
        for (QLabel* l : {currentTime_, duration_, slash}) view_style::setTextColor(l, view_style::secondaryText());
        if (scaler) {
            scaler->apply(currentTime_, 12, QFont::Normal, FontDesign::monospaced);
            scaler->apply(duration_, 12, QFont::Normal, FontDesign::monospaced);
            scaler->apply(slash, 12);
        }
        buttons->addWidget(playPause_);
        buttons->addWidget(currentTime_);
        buttons->addWidget(slash);
        buttons->addWidget(duration_);
        buttons->addStretch(1);
        tc->addLayout(buttons);
        pc->addWidget(transport);
        top->addWidget(playerColumn, 1);
        top->addWidget(view_style::divider(content_, 0.4));
        // Created without a parent because setWidget() below hands its ownership to the scroll
        // area.
        panel_ = new ColorControlsPanel(*controller_, *controls_, scaler);
        auto* scroll = new QScrollArea(content_);
        scroll->setWidget(panel_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The horizontal scroll bar is off, so a column narrower than its panel would cut controls
        // off with no way to reach them. The width therefore follows the panel: 300 gives 314.
        scroll->setFixedWidth(panel_->width() + 14);
        if (scaler) {
            // Larger text can widen the panel, so fitWidth() has to run before width() is read;
            // the other way round the column would keep the previous size. With scroll as the
            // context object, the connection ends when the scroll area is deleted.
            connect(scaler, &TextScaler::scaleChanged, scroll, [this, scroll] {
                panel_->fitWidth();
                scroll->setFixedWidth(panel_->width() + 14);
            });
        }
        view_style::fillBackground(scroll->viewport(), style::panelGround());
        view_style::fillBackground(panel_, style::panelGround());
        top->addWidget(scroll);
        column->addLayout(top, 1);
        column->addWidget(view_style::divider(content_, 0.4));
        batchBar_ = new BatchApplyBar(scaler, content_);
        column->addWidget(batchBar_);
        connect(playPause_, &QToolButton::clicked, this, [this] { controller_->togglePlayback(); });
        connect(batchBar_, &BatchApplyBar::applyRequested, this, [this] { controller_->batchApply(); });
        // The seek's bound is the duration shown when the scrubber was set up.
        scrubber_->setOnSeek([this](double t) {
            // The duration is read from the engine at each seek, so the bound follows the clip
            // loaded at that moment. With a 10 second clip, a request for 12 seeks to 10 and one
            // for -1 seeks to 0.
            const double d = std::max(engine_.duration().seconds(), kMinimumDuration);
            engine_.seek(std::max(0.0, std::min(t, d)));
        });
    }
    main_->addWidget(content_);

    // Every change is shown once the event loop turns: a menu is never refilled inside its own signal.
    auto queue = [this] {
        // The flag lives in the view, so all connections share it: three signals in one event loop
        // turn post a single refresh(). With this as the context object, a call still pending when
        // the view is destroyed is dropped.
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    };
    ColorViewModel& vm = s.vm;
    connect(controller_.get(), &ColorModeController::screenChanged, this, queue);
    connect(controls_.get(), &ColorControls::listsChanged, this, queue);
    // The list compiles only while these signals share one signature, since auto needs a single
    // member pointer type; a signal with other parameters needs its own connect.
    for (auto signal : {&ColorViewModel::draftAdjustmentChanged, &ColorViewModel::focusedVideoIdChanged,
                        &ColorViewModel::lastImportErrorChanged, &ColorViewModel::selectedPresetIdChanged})
        connect(&vm, signal, this, queue);
    // Playback signals skip the queue and repaint the transport alone, so a moving playhead
    // doesn't rebuild the sidebar and the panel.
    connect(&engine_, &PlayerEngine::currentTimeChanged, this, &ColorModeView::refreshTransport);
    connect(&engine_, &PlayerEngine::durationChanged, this, &ColorModeView::refreshTransport);
    connect(&engine_, &PlayerEngine::rateChanged, this, &ColorModeView::refreshTransport);
    refresh();
}

// Left to QWidget's destructor, the children would be deleted after this class's members are
// already gone. Deleting the direct children is enough, as each takes its own descendants along.
ColorModeView::~ColorModeView() {
    // The widgets hold references into the controller and the controls: they go first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// Reports the page on display, so after a focus change it keeps the old answer until the queued
// refresh() has run.
bool ColorModeView::showsEmptyState() const { return main_->currentWidget() == empty_; }

void ColorModeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sidebar_->setFixedWidth(ColorClipSidebar::widthFor(width()));
}

void ColorModeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs before refresh(), so whatever the controller changes on appearing is painted at once
    // instead of a turn later.
    controller_->onAppear();
    refresh();
}

void ColorModeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    controller_->onDisappear();
}

// Watches the pointer entering and leaving the player to show or hide the overlay button. The
// event is not consumed, so the player still handles it.
bool ColorModeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == player_) {
        if (event->type() == QEvent::Enter) overlay_->setOverlayVisible(true);
        if (event->type() == QEvent::Leave) overlay_->setOverlayVisible(false);
    }
    return QWidget::eventFilter(watched, event);
}

void ColorModeView::thumbnailsChanged(const std::string& clipId) { sidebar_->thumbnailsChanged(clipId); }

void ColorModeView::refresh() {
    // Cleared first, so a change signalled during this pass queues another one instead of being
    // lost. After a direct call, as from showEvent(), a pass already posted still runs and merely
    // repaints the same state.
    refreshQueued_ = false;
    sidebar_->refresh();
    const bool focused = controller_->focusedVideo() != nullptr;
    main_->setCurrentWidget(focused ? content_ : empty_);
    // Without a focused clip the panel is hidden and may go stale; it catches up in the same pass
    // that brings its page back.
    if (focused) panel_->refresh();
    batchBar_->setCandidateCount(controller_->batchCandidateClipIds().size());
    refreshTransport();
}

void ColorModeView::refreshTransport() {
    const double d = engine_.duration().seconds();
    // A NaN, infinite or tiny duration falls back to the floor, so 0 becomes 0.001 while 10 stays
    // 10.
    const double shownDuration = std::isfinite(d) && d > kMinimumDuration ? d : kMinimumDuration;
    // Keeps the playhead inside the shown range: 12 seconds in a 10 second clip shows as 10. The
    // argument order matters, because a NaN time passes through min() but then loses to the 0.0
    // that comes first in max().
    const double shownTime = std::max(0.0, std::min(engine_.currentTime().seconds(), shownDuration));
    scrubber_->setValues({shownTime, shownDuration, std::nullopt, std::nullopt});
    currentTime_->setText(QString::fromStdString(color_texts::formatTime(shownTime)));
    duration_->setText(QString::fromStdString(color_texts::formatTime(shownDuration)));
    // Any rate other than zero counts as playing, a negative one too. The transport button and the
    // overlay both take this value, so they can't disagree.
    const bool playing = engine_.rate() != 0;
    playPause_->setIcon(symbols::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    overlay_->setPlaying(playing);
}

}  // namespace dorvik
