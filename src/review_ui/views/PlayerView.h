#pragma once
// Shows the pictures a player publishes to a video output, letterboxed on black. It holds no playback
// logic: it paints what the output holds and, while it is on screen, tells the output how many device pixels it
// has, so the player can scale each picture down before grading it.
#include "platform/media/VideoOutput.h"

#include <QPointer>
#include <QWidget>

namespace dorvik {

class PlayerView : public QWidget {
    Q_OBJECT
public:
    explicit PlayerView(VideoOutput* output = nullptr, QWidget* parent = nullptr);
    ~PlayerView() override;

    VideoOutput* output() const { return output_; }
    // Shows another output from the next repaint on; the same output again changes nothing.
    void setOutput(VideoOutput* output);

    // The widget's size in device pixels, as reported to the output.
    QSize deviceSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reportViewSize();

    QPointer<VideoOutput> output_;
    QMetaObject::Connection frameConnection_;
};

}  // namespace dorvik
