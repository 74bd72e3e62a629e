/*
 * Puts the player's picture above a scrub bar and a transport row, and feeds them all from one
 * refresh. User actions go out to the engine or to the callbacks; changes come back as signals
 * from the engine and the screen model, and refresh then reads the whole state again instead of
 * tracking what changed. The hover flag is the one piece of playback display state kept here, set
 * by an event filter on the player. The badge floats over the player outside any layout, so
 * placeBadge has to be run whenever its text, the text size or the player's width changes.
 */
#include "transcript_ui/views/TranscriptTransportView.h"

#include "app/Styling.h"
#include "kit/views/ElidedLabel.h"
#include "kit/views/RoundedFill.h"
#include "kit/views/Style.h"
#include "review/PlayerEngine.h"
#include "review_ui/views/PlayerOverlayButton.h"
#include "review_ui/views/PlayerView.h"
#include "review_ui/views/ScrubberView.h"
#include "review_ui/views/TransportControls.h"
#include "store/ProjectStore.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TranscriptTransport.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvik {
namespace {

namespace tt = transcript_transport;
constexpr int kPlayerHeight = 220;
constexpr int kBadgeMargin = 8;
constexpr double kBadgeOpacity = 0.7;

}  // namespace

TranscriptTransportView::TranscriptTransportView(TranscriptScreenModel& model, PlayerEngine& engine, TextScaler* scaler,
                                                 QWidget* parent)
    : QWidget(parent), model_(model), engine_(engine) {
    setObjectName(QStringLiteral("transcriptTransport"));
    // The review's player controls need a scaler; a screen built without one gets the default scale.
    if (!scaler) scaler = new TextScaler(1.0, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    player_ = new PlayerView(engine_.player().videoOutput(), this);
    player_->setObjectName(QStringLiteral("transcriptPlayer"));
    player_->setFixedHeight(kPlayerHeight);
    player_->setAttribute(Qt::WA_Hover);
    player_->installEventFilter(this);
    overlay_ = new PlayerOverlayButton(scaler, player_);
    // The same call serves the play button of the transport row below, so both buttons act alike.
    overlay_->setOnToggle([this] { tt::togglePlayback(engine_); });
    QColor badgeFill = style::appAccentColor();
    badgeFill.setAlphaF(kBadgeOpacity);
    // Parented to the player but added to no layout: its size and place come from placeBadge
    // alone.
    badge_ = new RoundedFill(badgeFill, 100, player_);
    badge_->setObjectName(QStringLiteral("transcriptConstrainedBadge"));
    auto* badgeRow = new QHBoxLayout(badge_);
    badgeRow->setContentsMargins(8, 4, 8, 4);
    // A long subclip name ends in an ellipsis rather than past the player's edge.
    badgeText_ = new ElidedLabel(1, Qt::ElideRight, badge_);
    badgeText_->setObjectName(QStringLiteral("transcriptConstrainedText"));
    badgeText_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // the badge is as wide as its text
    scaler->apply(badgeText_, 12);
    view_style::setTextColor(badgeText_, style::inkOnAccent());
    badgeRow->addWidget(badgeText_);
    badge_->hide();
    column->addWidget(player_);

    auto* section = new QWidget(this);
    view_style::fillBackground(section, style::transcriptLeftPane());
    section_ = new QVBoxLayout(section);
    section_->setContentsMargins(0, 0, 0, 0);
    section_->setSpacing(4);
    scrubber_ = new ScrubberView(section);
    scrubber_->setObjectName(QStringLiteral("transcriptScrubber"));
    scrubber_->setOnSeek([this](double seconds) { engine_.seek(seconds); });
    auto* scrubRow = new QHBoxLayout;
    scrubRow->setContentsMargins(12, 0, 12, 0);
    scrubRow->addWidget(scrubber_);
    section_->addLayout(scrubRow);

    transport_ = new TransportControls(scaler, section);
    transport_->layout()->setContentsMargins(12, 0, 12, 6);
    transport_->setOnStepBackward([this] { engine_.stepFrames(-1); });
    transport_->setOnTogglePlay([this] { tt::togglePlayback(engine_); });
    transport_->setOnStepForward([this] { engine_.stepFrames(1); });
    exitSubclip_ = new QPushButton(QStringLiteral("Exit subclip"), transport_);
    exitSubclip_->setObjectName(QStringLiteral("transcriptExitSubclip"));
    exitSubclip_->setFocusPolicy(Qt::NoFocus);
    view_style::styleBorderedButton(exitSubclip_);
    view_style::tightenBorderedButton(exitSubclip_, true);
    if (scaler) scaler->apply(exitSubclip_, 11);
    // The callback is looked up at the click, so one set or replaced after construction is the one
    // that runs.
    connect(exitSubclip_, &QPushButton::clicked, this, [this] {
        if (callbacks_.exitSubclip) callbacks_.exitSubclip();
    });
    transport_->addAfterSteps(exitSubclip_);
    section_->addWidget(transport_);
    column->addWidget(section);

    // Time changes arrive throughout playback, so refresh runs often and should stay cheap.
    connect(&engine_, &PlayerEngine::rateChanged, this, &TranscriptTransportView::refresh);
    connect(&engine_, &PlayerEngine::currentTimeChanged, this, &TranscriptTransportView::refresh);
    connect(&engine_, &PlayerEngine::durationChanged, this, &TranscriptTransportView::refresh);
    connect(&model_, &TranscriptScreenModel::subclipChanged, this, &TranscriptTransportView::refresh);
    connect(&model_, &TranscriptScreenModel::focusedClipChanged, this, &TranscriptTransportView::refresh);
    // The badge takes the size of its text again whenever the text size changes.
    connect(scaler, &TextScaler::scaleChanged, this, [this] {
        if (badge_->isVisible()) placeBadge();
    });
    // Has to come after all the widgets are built: refresh uses each of them unchecked, except the
    // trim bar, which may still be null.
    refresh();
}

// The scrubber is handed the draft callbacks by refresh, so without the call here it would go on
// using the former ones until the next signal.
void TranscriptTransportView::setCallbacks(Callbacks callbacks) {
    callbacks_ = std::move(callbacks);
    refresh();
}

// Takes ownership: the bar becomes a child of the transport section, and the one set before it is
// deleted, which also takes it out of the layout. Null just removes the bar, and refresh then
// skips it.
void TranscriptTransportView::setTrimEditorBar(QWidget* bar) {
    delete trimBar_;
    trimBar_ = bar;
    if (bar) {
        // The bar keeps its room while it is hidden: it opens on a click in the subclip list below, and taking its
        // room then would push the rows down under the pointer, so that a second click lands on another subclip.
        QSizePolicy policy = bar->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        bar->setSizePolicy(policy);
        // Index 0 puts the bar above the scrub row, which the constructor has already added.
        section_->insertWidget(0, bar);
    }
    refresh();
}

// Safe to repeat at any moment, since it only copies state from the model and the engine into the
// widgets. Without a focused clip the duration is worked out from a null clip and the engine's own
// duration, and the trim bar and the badge are hidden.
void TranscriptTransportView::refresh() {
    const auto clip = model_.focusedClip();
    const auto& activeId = model_.activeSubclipId();
    const float rate = engine_.rate();
    const double current = engine_.currentTime().seconds();
    const double duration = tt::duration(clip ? &*clip : nullptr, engine_.duration().seconds());

    scrub_bar::Values values;
    values.currentTime = current;
    values.duration = duration;
    values.draftInSeconds = model_.trimDraftIn();
    values.draftOutSeconds = model_.trimDraftOut();
    scrubber_->setValues(values);
    // The brackets move only while a subclip is being edited; drafts left over from one just show.
    const bool draggable = tt::bracketsDraggable(activeId);
    // An empty function takes the handler away again, so a bracket drag cannot reach the drafts
    // once editing has ended.
    scrubber_->setOnDraftInChanged(draggable ? callbacks_.setTrimDraftIn : std::function<void(double)>());
    scrubber_->setOnDraftOutChanged(draggable ? callbacks_.setTrimDraftOut : std::function<void(double)>());

    // Any rate but zero counts as playing, so 0.5 or -1 shows the playing state too.
    transport_->setPlaying(rate != 0);
    transport_->setReadout(tt::readout(current, duration));
    overlay_->setPlaying(rate != 0);
    overlay_->setOverlayVisible(tt::overlayVisible(rate, hoveringPlayer_));
    // Decided from the id alone, while the trim bar and the badge below also need that id to be
    // found in the focused clip.
    exitSubclip_->setVisible(tt::showsExitSubclip(activeId));

    const Subclip* active = clip ? tt::activeSubclip(*clip, activeId) : nullptr;
    if (trimBar_) trimBar_->setVisible(active != nullptr);
    badge_->setVisible(active != nullptr);
    // The text is set first because placeBadge measures it.
    if (active) {
        badgeText_->setFullText(tt::badgeText(*active));
        placeBadge();
    }
}

void TranscriptTransportView::placeBadge() {
    // As wide as the whole name where the player has the room: the label's own size hint stops short of a long one.
    badge_->adjustSize();
    // The margins are added back because naturalWidth covers the text only. In a player 400 wide,
    // a text of 100 gives a badge of 100 + 8 + 8 = 116 at x = 400 - 116 - 8 = 276. A text of 500
    // would need 516, is held to the room of 384 and starts at x = 8, where the label elides it.
    const QMargins inside = badge_->layout()->contentsMargins();
    const int whole = badgeText_->naturalWidth();
    // A player narrower than both margins would give a negative width; the room then stops at 0.
    const int room = std::max(0, player_->width() - 2 * kBadgeMargin);
    // Only the width is replaced; the height is the one adjustSize has just found.
    badge_->resize(std::min(room, whole + inside.left() + inside.right()), badge_->height());
    badge_->move(player_->width() - badge_->width() - kBadgeMargin, kBadgeMargin);
    badge_->raise();
}

// Watches the player without consuming anything: the base class's answer lets each event go on to
// the player itself.
bool TranscriptTransportView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == player_) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            hoveringPlayer_ = event->type() == QEvent::Enter;
            // Only the overlay depends on hovering, so it is updated directly rather than through
            // a full refresh.
            overlay_->setOverlayVisible(tt::overlayVisible(engine_.rate(), hoveringPlayer_));
        }
        // The badge is held to the right edge, so a new player width moves it. A hidden one can
        // wait, since refresh places it when it is shown.
        if (event->type() == QEvent::Resize && badge_->isVisible()) placeBadge();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace dorvik
