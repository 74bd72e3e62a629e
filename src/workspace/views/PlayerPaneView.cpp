/*
 * Builds the player pane as two stacked pages, a placeholder and the player content, and keeps
 * them in step with the workspace. Signals from the engine, selection, filmstrip, hover state and
 * store lead to one of two updates: refresh() picks the page and feeds the drawer and filmstrip,
 * then calls refreshPlayback(), which updates the failure message, overlay button and transport
 * row. User actions go the other way, from widget callbacks through the transport functions to
 * transportPlayer_. The view and the player are held by reference and must outlive the pane.
 */
#include "workspace/views/PlayerPaneView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/views/FilmstripScrubberView.h"
#include "review_ui/PlayerControls.h"
#include "review_ui/views/PlayerOverlayButton.h"
#include "review_ui/views/PlayerView.h"
#include "review_ui/views/TransportControls.h"
#include "store/ProjectStore.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/Transport.h"
#include "workspace/views/SubclipDrawerView.h"
#include "workspace/views/SubclipEditingBarView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace dorvik {

PlayerPaneView::PlayerPaneView(ProjectLoadedView& view, KeyPlayer& player, SubclipEditor& editor,
                               std::shared_ptr<DebounceClock> clock, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), view_(view), transportPlayer_(player) {
    view_style::fillBackground(this, style::canvas());
    pages_ = new QStackedLayout(this);
    placeholder_ = makePlaceholder(scaler);
    pages_->addWidget(placeholder_);

    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    player_ = new PlayerView(view_.engine().player().videoOutput(), content_);
    player_->setAttribute(Qt::WA_Hover);
    player_->installEventFilter(this);
    overlay_ = new PlayerOverlayButton(scaler, player_);
    overlay_->setOnToggle([this] { transport::togglePlayback(transportPlayer_); });
    // Needs player_ to exist, because the message is laid out on it. The overlay button is a child
    // of the same widget but is not part of that layout.
    failureMessage_ = makeFailureMessage(scaler);
    contentLayout_->addWidget(player_, 1);
    strip_ = makeDefaultStrip(editor, scaler);
    contentLayout_->addWidget(strip_);
    drawer_ = new SubclipDrawerView(view_, editor, std::move(clock), scaler, content_);
    contentLayout_->addWidget(drawer_);
    pages_->addWidget(content_);

    PlayerEngine& engine = view_.engine();
    // Signals that can fire often during playback go to the lighter refreshPlayback(), which
    // leaves the page, drawer and filmstrip frames alone.
    connect(&engine, &PlayerEngine::rateChanged, this, &PlayerPaneView::refreshPlayback);
    connect(&engine, &PlayerEngine::currentTimeChanged, this, &PlayerPaneView::refreshPlayback);
    connect(&engine, &PlayerEngine::durationChanged, this, &PlayerPaneView::refreshPlayback);
    connect(&engine, &PlayerEngine::failureChanged, this, &PlayerPaneView::refreshPlayback);
    connect(&view_.selection(), &ListSelection::changed, this, &PlayerPaneView::refresh);
    connect(&view_.filmstrip(), &FilmstripState::changed, this, &PlayerPaneView::refresh);
    connect(&view_.hover(), &PlayerHover::changed, this, &PlayerPaneView::refreshPlayback);
    connect(&view_.reviewState(), &ReviewState::selectedVideoIdChanged, this, &PlayerPaneView::refresh);
    connect(&view_.store(), &ProjectStore::projectChanged, this, &PlayerPaneView::refresh);
    // Runs last because both refreshes use the widgets made above without null checks, except for
    // the strip's own parts. It also sets the first page, since the signals only report later
    // changes.
    refresh();
}

QWidget* PlayerPaneView::makePlaceholder(TextScaler* scaler) {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch(1);
    auto* symbol = new QLabel(page);
    symbol->setPixmap(symbols::icon("film.stack", view_style::tertiaryText()).pixmap(34, 34));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = new QLabel("Select a clip from the list to play", page);
    scaler->apply(title, 15);
    view_style::setTextColor(title, view_style::secondaryText());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Rate and flag with the keyboard \u2014 press ? for all shortcuts."), page);
    scaler->apply(hint, 12);
    view_style::setTextColor(hint, view_style::secondaryText());
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setMaximumWidth(360);
    // Centred by stretches rather than an alignment: an aligned item gets its width hint and not the height
    // its wrapped lines need at that width, which cut the second line off.
    auto* hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    // The stretch of 100 against 1 gives the hint nearly all the width until it reaches its
    // maximum of 360; what is left over then goes to the two sides equally.
    hintRow->addWidget(hint, 100);
    hintRow->addStretch(1);
    column->addLayout(hintRow);
    column->addStretch(1);
    return page;
}

QWidget* PlayerPaneView::makeFailureMessage(TextScaler* scaler) {
    // Laid out over the picture, centred; the overlay button floats on its own and stays clear of it.
    auto* column = new QVBoxLayout(player_);
    column->setContentsMargins(24, 24, 24, 24);
    auto* message = new QWidget(player_);
    // The message covers part of the picture, so it lets mouse events through to the player
    // surface beneath it.
    message->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lines = new QVBoxLayout(message);
    lines->setSpacing(8);
    auto* symbol = new QLabel(message);
    symbol->setPixmap(symbols::icon(player_controls::kCannotPlaySymbol, style::warningColor()).pixmap(34, 34));
    symbol->setAlignment(Qt::AlignCenter);
    lines->addWidget(symbol);
    auto* title = new QLabel(player_controls::kCannotPlayTitle, message);
    title->setObjectName(QStringLiteral("cannotPlayTitle"));
    scaler->apply(title, 15, QFont::DemiBold);
    view_style::setTextColor(title, view_style::primaryText());
    title->setAlignment(Qt::AlignCenter);
    lines->addWidget(title);
    failureReason_ = new QLabel(message);
    failureReason_->setObjectName(QStringLiteral("cannotPlayReason"));
    // The reason is set at run time, so it is shown literally; otherwise a text containing
    // something like a tag could be taken for rich text.
    failureReason_->setTextFormat(Qt::PlainText);
    scaler->apply(failureReason_, 12);
    view_style::setTextColor(failureReason_, view_style::secondaryText());
    failureReason_->setAlignment(Qt::AlignCenter);
    failureReason_->setWordWrap(true);
    lines->addWidget(failureReason_);
    // Centred by stretches, as the placeholder's hint is, so wrapped lines get their height.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(message, 100);
    row->addStretch(1);
    message->setMaximumWidth(420);
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    message->hide();
    return message;
}

QWidget* PlayerPaneView::makeDefaultStrip(SubclipEditor& editor, TextScaler* scaler) {
    auto* panel = new QWidget(content_);
    view_style::fillBackground(panel, style::barGround());
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    editingBar_ = new SubclipEditingBarView(view_, editor, scaler, panel);
    column->addWidget(editingBar_);
    filmstrip_ = new FilmstripScrubberView(scaler, panel);
    // The strip's callbacks act on transportPlayer_, as the overlay button does, so all the pane's
    // controls drive one player. The widgets belong to the pane, so the captured `this` outlives
    // them.
    filmstrip_->setOnSeek([this](double fraction) { transport::seekToFilmstripFraction(transportPlayer_, fraction); });
    auto* filmstripInset = new QVBoxLayout;
    filmstripInset->setContentsMargins(16, 6, 16, 22);
    filmstripInset->addWidget(filmstrip_);
    column->addLayout(filmstripInset);
    transport_ = new TransportControls(scaler, panel);
    transport_->setOnTogglePlay([this] { transport::togglePlayback(transportPlayer_); });
    transport_->setOnStepBackward([this] { transport::stepPlayerFrames(transportPlayer_, -1); });
    transport_->setOnStepForward([this] { transport::stepPlayerFrames(transportPlayer_, 1); });
    column->addWidget(transport_);
    return panel;
}

void PlayerPaneView::setPlayerStrip(QWidget* strip) {
    // The layout hands back the old strip's item, which is ours to delete.
    delete contentLayout_->replaceWidget(strip_, strip);
    // Deletion waits for the event loop, so the old strip may still be handling an event when it
    // is replaced. strip_ then follows the new widget, which lets a later call replace that one in
    // turn.
    strip_->deleteLater();
    strip_ = strip;
    // These three are children of the default strip and go with it. Once they are null, refresh()
    // and refreshPlayback() skip them, the accessors return null, and a replacement strip has to
    // update itself.
    filmstrip_ = nullptr;
    transport_ = nullptr;
    editingBar_ = nullptr;
}

bool PlayerPaneView::showsPlaceholder() const { return pages_->currentWidget() == placeholder_; }

bool PlayerPaneView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == player_) {
        // Only records whether the pointer is over the player; the overlay itself is updated in
        // refreshPlayback(), which PlayerHover::changed is connected to. The event is not
        // consumed, so the player view still receives it.
        if (event->type() == QEvent::Enter) view_.hover().hoveringPlayer.set(true);
        if (event->type() == QEvent::Leave) view_.hover().hoveringPlayer.set(false);
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerPaneView::refresh() {
    const ClipList::Ptr clip = view_.selectedVideo();
    pages_->setCurrentWidget(clip ? content_ : placeholder_);
    // Without a clip the drawer keeps the last one it was given; it sits on the content page,
    // which is hidden then.
    if (clip) drawer_->setVideo(*clip);
    if (filmstrip_) filmstrip_->setFrames(view_.filmstrip().framePaths(), view_.filmstrip().generating());
    refreshPlayback();
}

void PlayerPaneView::refreshPlayback() {
    const std::optional<std::string>& failure = view_.engine().failure();
    // The text is set before the message is shown. When the failure clears, the old reason stays
    // in the hidden label until the next one replaces it.
    if (failure) failureReason_->setText(QString::fromStdString(*failure));
    failureMessage_->setVisible(failure.has_value());
    // Any rate other than 0 counts as playing, so 0.5 or a reverse rate of -1 does too.
    const bool playing = view_.engine().rate() != 0;
    overlay_->setPlaying(playing);
    overlay_->setOverlayVisible(view_.playerOverlayVisible());
    if (transport_) {
        transport_->setPlaying(playing);
        transport_->setTimes(view_.activeRangePosition(), view_.activeRangeDuration());
    }
}

}  // namespace dorvik
