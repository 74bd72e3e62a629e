#pragma once
// The row under the picture: step back, play/pause, step forward, then the time readout at the right
// edge. It shows the values it was last given and reports the buttons through its callbacks; the keys
// that do the same are the window's, the tooltips only name them.
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace dorvik {

class TextScaler;

class TransportControls : public QWidget {
    Q_OBJECT
public:
    explicit TransportControls(TextScaler* scaler, QWidget* parent = nullptr);

    void setPlaying(bool isPlaying);
    // Both in seconds.
    void setTimes(double currentTime, double duration);
    // A screen that reads time its own way shows its own readout text instead.
    void setReadout(const QString& text);
    // Puts a screen's own control after the step buttons, before the space that pushes the readout right.
    void addAfterSteps(QWidget* widget);

    void setOnTogglePlay(std::function<void()> action) { onTogglePlay_ = std::move(action); }
    void setOnStepBackward(std::function<void()> action) { onStepBackward_ = std::move(action); }
    void setOnStepForward(std::function<void()> action) { onStepForward_ = std::move(action); }

private:
    void applySymbolSizes();

    TextScaler* scaler_;
    QToolButton* stepBackward_;
    QToolButton* playPause_;
    QToolButton* stepForward_;
    QLabel* readout_;
    bool isPlaying_ = false;
    int added_ = 0;
    std::function<void()> onTogglePlay_, onStepBackward_, onStepForward_;
};

}  // namespace dorvik
