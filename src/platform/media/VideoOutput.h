#pragma once
// Where a player publishes its pictures for the screen. Lives on the GUI thread; the player's render thread
// hands it finished images (implicitly shared, so nothing is copied on the way) and views repaint on
// `frameChanged`. Views tell it how many device pixels they have, so the player scales before it grades.
#include <QImage>
#include <QObject>
#include <QSize>

namespace dorvik {

class VideoOutput : public QObject {
    Q_OBJECT
public:
    explicit VideoOutput(QObject* parent = nullptr) : QObject(parent) {}

    // The picture on screen now; null before the first frame and after the item is removed.
    QImage frame() const { return frame_; }
    // GUI thread only. Publishes `frame`; a null image clears the picture.
    void present(QImage frame) {
        frame_ = std::move(frame);
        emit frameChanged();
    }

    // The size, in device pixels, of the view that last reported one (one view shows the player at a time);
    // empty means the source size.
    QSize viewSize() const { return viewSize_; }
    void setViewSize(QSize size) {
        if (size == viewSize_) return;
        viewSize_ = size;
        emit viewSizeChanged(size);
    }

signals:
    void frameChanged();
    void viewSizeChanged(QSize size);

private:
    QImage frame_;
    QSize viewSize_;
};

}  // namespace dorvik
