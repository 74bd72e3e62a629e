/*
 * Ties the controls under the player to the window state and the player in a loop. A control's
 * callback writes to none of the strip's widgets: it calls the window state or a transport
 * function, and signals bring the change back. The handlers gather the current state, let
 * scrubber_strip::rows work out what to show and pass the result to display. Time changes take a
 * lighter pass that writes only the scrubber values and the transport times.
 */
#include "workspace/views/ReviewScrubberStrip.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "review_ui/views/FilmstripScrubberView.h"
#include "review_ui/views/ScrubberView.h"
#include "review_ui/views/SubclipBarsView.h"
#include "review_ui/views/TransportControls.h"
#include "store/ProjectStore.h"
#include "workspace/KeyPlayer.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/ScrubberStrip.h"
#include "workspace/Transport.h"

#include <QVBoxLayout>

namespace dorvik {
namespace {

// A row holding one control with the given insets.
QWidget* inset(QWidget* child, int left, int top, int right, int bottom, QWidget* parent) {
    // The layout reparents the child to the row, so a control built with a null parent still gets
    // an owner here. Hiding the row hides the control together with its insets.
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(child);
    return row;
}

}  // namespace

// All controls are built before the first connect, because display writes to them without null
// checks. The view and the player are held by reference and used from the callbacks, so both must
// outlive the strip.
ReviewScrubberStrip::ReviewScrubberStrip(ProjectLoadedView& view, KeyPlayer& player, TextScaler* scaler,
                                         QWidget* parent)
    : QWidget(parent), view_(view), player_(player) {
    setObjectName(QStringLiteral("reviewScrubberStrip"));
    view_style::fillBackground(this, style::barGround());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    editingBarRow_ = new QWidget(this);
    auto* editingLayout = new QVBoxLayout(editingBarRow_);
    editingLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(editingBarRow_);

    markers_ = new SubclipBarsView(nullptr, 6, 12);
    markers_->setOnSelectSubclip([this](const Subclip& subclip) { view_.enterSubclip(subclip); });
    markersRow_ = inset(markers_, 16, 6, 16, 0, this);
    column->addWidget(markersRow_);

    scrub_bar::Metrics metrics;  // the track, handles and amber brackets every scrubber uses
    scrubber_ = new ScrubberView(nullptr, metrics);
    scrubber_->setOnSeek([this](double seconds) { transport::seekFromScrubber(player_, seconds); });
    scrubber_->setOnDraftInChanged([this](double seconds) { view_.setDraftIn(seconds); });
    column->addWidget(inset(scrubber_, 16, 4, 16, 0, this));

    filmstrip_ = new FilmstripScrubberView(scaler);
    filmstrip_->setOnSeek([this](double fraction) { transport::seekToFilmstripFraction(player_, fraction); });
    column->addWidget(inset(filmstrip_, 16, 0, 16, 22, this));

    transport_ = new TransportControls(scaler, this);
    transport_->setOnTogglePlay([this] { transport::togglePlayback(player_); });
    transport_->setOnStepBackward([this] { transport::stepPlayerFrames(player_, -1); });
    transport_->setOnStepForward([this] { transport::stepPlayerFrames(player_, 1); });
    column->addWidget(transport_);

    connect(&view_.selection(), &ListSelection::changed, this, &ReviewScrubberStrip::refresh);
    connect(&view_.draft(), &SubclipDraft::changed, this, &ReviewScrubberStrip::refresh);
    connect(&view_.filmstrip(), &FilmstripState::changed, this, &ReviewScrubberStrip::refresh);
    connect(&view_, &ProjectLoadedView::rowsChanged, this, &ReviewScrubberStrip::refresh);
    connect(&view_.store(), &ProjectStore::projectChanged, this, &ReviewScrubberStrip::refresh);
    connect(&view_.reviewState(), &ReviewState::selectedVideoIdChanged, this, &ReviewScrubberStrip::refresh);
    // The engine only tells when something changed; the times and the rate themselves are read
    // from player_ in currentRows.
    PlayerEngine& engine = view_.engine();
    connect(&engine, &PlayerEngine::durationChanged, this, &ReviewScrubberStrip::refresh);
    connect(&engine, &PlayerEngine::rateChanged, this, &ReviewScrubberStrip::refresh);
    // Playback moves only the playhead and the readout; the markers keep a click that is under way.
    connect(&engine, &PlayerEngine::currentTimeChanged, this, [this] { display(currentRows(), false); });
    refresh();
}

// The row's layout takes over the new bar, and the old one is deleted only once control is back in
// the event loop. Null removes the bar, and the closing refresh then hides the row whatever the
// state asks for.
void ReviewScrubberStrip::setEditingBar(QWidget* bar) {
    if (editingBar_) editingBar_->deleteLater();
    editingBar_ = bar;
    if (bar) editingBarRow_->layout()->addWidget(bar);
    refresh();
}

void ReviewScrubberStrip::refresh() { display(currentRows(), true); }

// The inputs hold raw pointers to the clip and to the local copy of the active subclip, so both
// locals must live until rows has returned.
scrubber_strip::Rows ReviewScrubberStrip::currentRows() const {
    const ClipList::Ptr clip = view_.selectedVideo();
    const std::optional<Subclip> active = view_.activeSubclip();
    scrubber_strip::Inputs in;
    in.selectedVideo = clip.get();
    in.activeSubclip = active ? &*active : nullptr;
    in.activeSubclipId = view_.selection().activeSubclipId();
    in.draftIn = view_.draft().in();
    in.draftOut = view_.draft().out();
    in.currentTime = player_.currentSeconds();
    in.duration = player_.durationSeconds();
    in.rate = player_.observedRate();
    in.activeRangePosition = view_.activeRangePosition();
    in.activeRangeDuration = view_.activeRangeDuration();
    return scrubber_strip::rows(in);
}

void ReviewScrubberStrip::display(const scrubber_strip::Rows& rows, bool whole) {
    scrubber_->setValues(rows.scrubber);
    transport_->setTimes(rows.transportTime, rows.transportDuration);
    if (!whole) return;
    // The state can ask for the editing bar before one has been set; the second condition then
    // keeps an empty row from taking up spacing.
    editingBarRow_->setVisible(rows.showEditingBar && editingBar_);
    markersRow_->setVisible(rows.showMarkers);
    if (rows.showMarkers) markers_->setSubclips(rows.markers, rows.markerDuration, rows.activeSubclipId);
    // The out bracket keeps within the selected clip; it is dragged only while there is one.
    scrubber_->setOnDraftOutChanged(rows.outBracketDraggable ? view_.draftOutSetter() : std::function<void(double)>());
    filmstrip_->setFrames(view_.filmstrip().framePaths(), view_.filmstrip().generating());
    // The play state is written only in a whole pass, so rateChanged has to lead to refresh and
    // not to the lighter pass.
    transport_->setPlaying(rows.isPlaying);
}

}  // namespace dorvik
