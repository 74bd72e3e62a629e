#pragma once
// The panel under the review player: the subclip editing bar while a subclip is active, the subclip
// markers of the selected clip, the scrubber over the whole clip with the draft brackets, the filmstrip and
// the transport row. It follows the window and the player and sends what its controls do back to them.
#include "workspace/ScrubberStrip.h"

#include <QWidget>

namespace dorvik {

class FilmstripScrubberView;
class KeyPlayer;
class ProjectLoadedView;
class ScrubberView;
class SubclipBarsView;
class TextScaler;
class TransportControls;

class ReviewScrubberStrip : public QWidget {
    Q_OBJECT
public:
    ReviewScrubberStrip(ProjectLoadedView& view, KeyPlayer& player, TextScaler* scaler, QWidget* parent = nullptr);

    // The subclip editing bar, shown above the markers while a subclip of the selected clip is active.
    void setEditingBar(QWidget* bar);

    SubclipBarsView* markers() const { return markers_; }
    ScrubberView* scrubber() const { return scrubber_; }
    FilmstripScrubberView* filmstrip() const { return filmstrip_; }
    TransportControls* transport() const { return transport_; }

    // Shows the window's and the player's state as it is now (also called on every change they report).
    void refresh();

private:
    scrubber_strip::Rows currentRows() const;
    void display(const scrubber_strip::Rows& rows, bool whole);

    ProjectLoadedView& view_;
    KeyPlayer& player_;
    QWidget* editingBarRow_;
    QWidget* editingBar_ = nullptr;
    QWidget* markersRow_;
    SubclipBarsView* markers_;
    ScrubberView* scrubber_;
    FilmstripScrubberView* filmstrip_;
    TransportControls* transport_;
};

}  // namespace dorvik
