#pragma once
// A clip's thumbnail image, or a film placeholder while there is none. The file is read off the GUI
// thread through the window's shared ThumbnailCache each time the view is shown or its file changes;
// only the newest file's result is applied, and the old image stays until it arrives.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace dorvik {

class ThumbnailCache;

class VideoThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit VideoThumbnail(ThumbnailCache& cache, QWidget* parent = nullptr);

    void setPath(std::optional<std::filesystem::path> path);
    const std::optional<std::filesystem::path>& path() const { return path_; }
    const QImage& image() const { return image_; }

    // Draws `image` fitted into `bounds`, or the placeholder for a null image, clipped to the rounded
    // corners: shared with the item delegates of long clip lists.
    static void paint(QPainter& painter, const QRectF& bounds, const QImage& image);

    QSize sizeHint() const override { return {80, 45}; }

signals:
    // A load finished and its result was applied (also an empty one).
    void imageApplied();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startLoading();
    QCoro::Task<> load(quint64 generation, std::filesystem::path file);

    ThumbnailCache& cache_;
    std::optional<std::filesystem::path> path_;
    QImage image_;
    // Raised by every start; a read that returns under an older value is dropped.
    quint64 generation_ = 0;
};

}  // namespace dorvik
