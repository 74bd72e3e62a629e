#pragma once
// The middle of the transcript screen's left pane: the shared player's picture with the play/pause overlay
// and, while a subclip is being edited, its badge; under it the transport section: the trim editor bar
// (given by the subclip list), the scrub bar whose brackets edit the drafts, and the review's transport row
// with "Exit subclip" and the screen's own time readout. It reads the engine and the screen model and
// reports through them; the subclip edits go through the callbacks it is given.
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace dorvik {

class ElidedLabel;
class PlayerEngine;
class PlayerOverlayButton;
class PlayerView;
class RoundedFill;
class ScrubberView;
class TextScaler;
class TranscriptScreenModel;
class TransportControls;

class TranscriptTransportView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> exitSubclip;
        std::function<void(double)> setTrimDraftIn;
        std::function<void(double)> setTrimDraftOut;
    };

    TranscriptTransportView(TranscriptScreenModel& model, PlayerEngine& engine, TextScaler* scaler,
                            QWidget* parent = nullptr);

    void setCallbacks(Callbacks callbacks);
    // The trim editor bar, shown above the scrub bar while the focused clip's active subclip exists; its room is
    // kept while it is hidden.
    void setTrimEditorBar(QWidget* bar);
    void refresh();

    bool hoveringPlayer() const { return hoveringPlayer_; }
    PlayerOverlayButton* overlay() const { return overlay_; }
    ScrubberView* scrubber() const { return scrubber_; }
    TransportControls* transport() const { return transport_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBadge();

    TranscriptScreenModel& model_;
    PlayerEngine& engine_;
    Callbacks callbacks_;
    bool hoveringPlayer_ = false;
    PlayerView* player_ = nullptr;
    PlayerOverlayButton* overlay_ = nullptr;
    RoundedFill* badge_ = nullptr;
    ElidedLabel* badgeText_ = nullptr;
    QVBoxLayout* section_ = nullptr;
    QWidget* trimBar_ = nullptr;
    ScrubberView* scrubber_ = nullptr;
    TransportControls* transport_ = nullptr;
    QPushButton* exitSubclip_ = nullptr;
};

}  // namespace dorvik
