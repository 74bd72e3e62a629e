#pragma once
// The review player pane: without a selected clip a placeholder; with one the player surface (picture,
// overlay play button, pointer tracking, or the message of a clip that cannot be played), the strip of
// timeline controls under it, and the subclip drawer.
// The strip defaults to the filmstrip and the transport row; the window may put the full scrubber strip in
// its place.
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace dorvik {

class DebounceClock;
class FilmstripScrubberView;
class KeyPlayer;
class PlayerOverlayButton;
class PlayerView;
class ProjectLoadedView;
class SubclipDrawerView;
class SubclipEditingBarView;
class SubclipEditor;
class TextScaler;
class TransportControls;

class PlayerPaneView : public QWidget {
    Q_OBJECT

public:
    // `player` is what the overlay button and the strip's transport drive (the keys drive the same one).
    PlayerPaneView(ProjectLoadedView& view, KeyPlayer& player, SubclipEditor& editor,
                   std::shared_ptr<DebounceClock> clock, TextScaler* scaler, QWidget* parent = nullptr);

    // Replaces the strip under the picture (the pane takes ownership).
    void setPlayerStrip(QWidget* strip);

    bool showsPlaceholder() const;
    PlayerView* playerView() const { return player_; }
    PlayerOverlayButton* overlayButton() const { return overlay_; }
    // Shown over the picture while the player's clip cannot be played.
    QWidget* failureMessage() const { return failureMessage_; }
    FilmstripScrubberView* filmstrip() const { return filmstrip_; }
    TransportControls* transport() const { return transport_; }
    SubclipEditingBarView* editingBar() const { return editingBar_; }
    SubclipDrawerView* drawer() const { return drawer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makePlaceholder(TextScaler* scaler);
    QWidget* makeDefaultStrip(SubclipEditor& editor, TextScaler* scaler);
    QWidget* makeFailureMessage(TextScaler* scaler);
    void refresh();
    void refreshPlayback();

    ProjectLoadedView& view_;
    KeyPlayer& transportPlayer_;
    QStackedLayout* pages_;
    QWidget* placeholder_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    PlayerView* player_;
    PlayerOverlayButton* overlay_;
    QWidget* failureMessage_;
    QLabel* failureReason_ = nullptr;
    QWidget* strip_;
    FilmstripScrubberView* filmstrip_ = nullptr;
    TransportControls* transport_ = nullptr;
    SubclipEditingBarView* editingBar_ = nullptr;
    SubclipDrawerView* drawer_;
};

}  // namespace dorvik
