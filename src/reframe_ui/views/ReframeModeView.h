#pragma once
// The reframe workspace: the clip sidebar; the aspect bar, the pan bar, the player with the crop canvas over
// it, the transport and scrub bar; the output bar (file name, folder, audio, preset, enqueue, error) and the
// queue panel. Built anew on each visit with a new ReframeWorkspaceModel; the view model, the session, the
// player and the queue belong to the window. The canvas repaints only when the framing changes, so playback
// redraws the picture alone.
#include "reframe_ui/ReframeWorkspaceModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QToolButton;

namespace dorvik {

class CropCanvasView;
class ElidedLabel;
class PlayerEngine;
class PlayerView;
class QuivaneCheckbox;
class ReframeClipSidebar;
class ReframePreferences;
class ReframeQueuePanel;
class ReframeQueueService;
class ScrubberView;
class TextScaler;
class ThumbnailCache;

class ReframeModeView : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        ReframeViewModel& vm;
        ReframeSession& session;
        ReviewState& review;
        ProjectStore& store;
        ReframePlayer& player;
        PlayerEngine& engine;
        ReframeQueueService& queue;
        ReframePreferences& preferences;
        ThumbnailCache& thumbnails;
        TextScaler* scaler = nullptr;
    };

    explicit ReframeModeView(Parts parts, QWidget* parent = nullptr);
    ~ReframeModeView() override;

    ReframeWorkspaceModel& model() const { return *model_; }
    ReframeClipSidebar* sidebar() const { return sidebar_; }
    CropCanvasView* canvas() const { return canvas_; }
    PlayerView* playerView() const { return playerView_; }
    ReframeQueuePanel* queuePanel() const { return queuePanel_; }
    QPushButton* enqueueButton() const { return enqueue_; }
    QPushButton* batchButton() const { return batch_; }
    bool showsEmptyState() const;

private:
    QWidget* buildMain();
    QWidget* buildAspectBar(QWidget* parent);
    QWidget* buildPanBar(QWidget* parent);
    QWidget* buildStage(QWidget* parent);
    QWidget* buildOutputBar(QWidget* parent);
    void refresh();
    void refreshCanvas();
    void refreshPreview();
    void refreshOutput();
    void pickDestination();
    void savePreset();

    Parts parts_;
    std::unique_ptr<ReframeWorkspaceModel> model_;
    QStackedLayout* pages_;
    QWidget* empty_;
    QWidget* main_;
    ReframeClipSidebar* sidebar_;
    std::vector<QPushButton*> aspects_;
    QuivaneCheckbox* safeAreas_;
    QLabel* panState_;
    QPushButton* setStart_;
    QPushButton* setEnd_;
    QPushButton* recallStart_;
    QPushButton* recallEnd_;
    QPushButton* removePan_;
    QWidget* panHint_;
    PlayerView* playerView_;
    CropCanvasView* canvas_;
    QToolButton* playPause_;
    QLabel* playhead_;
    QLabel* windowLength_;
    QLabel* trimHint_;
    QLabel* trimLabel_;
    QPushButton* clearTrim_;
    ScrubberView* scrubber_;
    QLineEdit* filename_;
    ElidedLabel* folder_;
    QPushButton* recent_;
    QuivaneCheckbox* includeAudio_;
    QPushButton* enqueue_;
    QPushButton* batch_;
    QPushButton* clearSelection_;
    QLabel* error_;
    ReframeQueuePanel* queuePanel_;
};

}  // namespace dorvik
