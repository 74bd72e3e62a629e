#pragma once
// The colour workspace: the clip sidebar on the left; on the right an empty state, or for the focused clip the
// preview player with its transport, the controls column and the batch-apply bar. Made each time the window
// enters colour mode, with the screen controller, the controls and the preview player it owns; the view model
// and the multi-selection belong to the window and outlive it.
#include "color/ui/ColorSelection.h"

#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace dorvik {

class AppPreferences;
class BatchApplyBar;
class ColorClipSidebar;
class ColorControls;
class ColorControlsPanel;
class ColorModeController;
class ColorPresetStore;
class ColorPreviewPlayer;
class ColorViewModel;
class LUTStore;
class PlayerEngine;
class PlayerOverlayButton;
class PlayerView;
class ProjectStore;
class ReviewState;
class ScrubberView;
class TextScaler;
class ThumbnailCache;

class ColorModeView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        ProjectStore& store;
        ReviewState& review;
        PlayerEngine& engine;
        ColorViewModel& vm;
        ColorSelection selection;
        AppPreferences& preferences;
        ColorPresetStore& presets;
        LUTStore& luts;
        ThumbnailCache& thumbnails;
        // The preview's builders; none: the clip is not loaded into the player (tests of the controls).
        std::unique_ptr<ColorPreviewPlayer> preview;
        TextScaler* scaler = nullptr;
    };

    explicit ColorModeView(Services services, QWidget* parent = nullptr);
    ~ColorModeView() override;

    ColorModeController& controller() const { return *controller_; }
    ColorControls& controls() const { return *controls_; }
    ColorPreviewPlayer* preview() const { return preview_.get(); }
    ColorClipSidebar* sidebar() const { return sidebar_; }
    ColorControlsPanel* panel() const { return panel_; }
    BatchApplyBar* batchBar() const { return batchBar_; }
    // True while the empty state shows (no focused clip).
    bool showsEmptyState() const;
    PlayerView* playerView() const { return player_; }

    // A clip's colour thumbnails were rendered again.
    void thumbnailsChanged(const std::string& clipId);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshTransport();

    std::unique_ptr<ColorPreviewPlayer> preview_;
    std::unique_ptr<ColorModeController> controller_;
    std::unique_ptr<ColorControls> controls_;
    PlayerEngine& engine_;
    ColorClipSidebar* sidebar_;
    QStackedWidget* main_;
    QWidget* empty_;
    QWidget* content_;
    PlayerView* player_;
    PlayerOverlayButton* overlay_;
    ScrubberView* scrubber_;
    QToolButton* playPause_;
    QLabel* currentTime_;
    QLabel* duration_;
    ColorControlsPanel* panel_;
    BatchApplyBar* batchBar_;
    bool refreshQueued_ = false;
};

}  // namespace dorvik
