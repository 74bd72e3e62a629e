#pragma once
// Where a player publishes its pictures for the screen. Lives on the GUI thread; the player's render thread
// hands it finished images (implicitly shared, so nothing is copied on the way) and views repaint on
// `frameChanged`. Views tell it how many device pixels they have, so the player scales before it grades.
#include <QImage>
#include <QObject>
#include <QSize>

#include <utility>
#include <vector>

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

    // The size, in device pixels, the pictures are drawn for: that of the view shown last among the views on screen
    // (one view shows the player at a time; another may show for a moment while the screens change over), else the
    // size given without a view; empty means the source size.
    QSize viewSize() const { return viewSize_; }
    // A view on screen gives its size: a view shown anew becomes the one drawn for, one already shown keeps its
    // place with its new size. A view that is hidden or goes takes itself out, and the one shown before it counts
    // again: a view hidden, or not yet laid out, never leaves its size behind for the view on screen.
    void showView(const QObject* view, QSize size);
    void hideView(const QObject* view);
    // The size for a player drawn without a view on screen.
    void setViewSize(QSize size);

signals:
    void frameChanged();
    void viewSizeChanged(QSize size);

private:
    void publishViewSize();

    QImage frame_;
    std::vector<std::pair<const QObject*, QSize>> shownViews_;  // in the order they were shown
    QSize givenSize_;
    QSize viewSize_;
};

}  // namespace dorvik
