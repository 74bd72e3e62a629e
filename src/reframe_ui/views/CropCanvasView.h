#pragma once
// The crop canvas: the crop with its thirds and handles, ghost crops, the pan arrow and the safe-area bands,
// drawn transparently over the player; a drag inside the crop moves it, a drag on a handle resizes it in the
// output's shape. The geometry is crop_canvas's; this widget paints and forwards the pointer.
#include "reframe_ui/CropCanvasGeometry.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace dorvik {

class CropCanvasView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        NormalizedRect crop;
        QSizeF displayedSize;
        double aspectRatio = 1;
        std::vector<NormalizedRect> ghostCrops;
        std::optional<std::pair<NormalizedRect, NormalizedRect>> panLine;
        bool safeAreasEnabled = false;
        double snapTolerance = crop_canvas::kSnapTolerance;
    };

    explicit CropCanvasView(QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // Where the source frame lies in the canvas now.
    QRectF fittedFrame() const;

    // Every crop a drag produces.
    std::function<void(const NormalizedRect&)> onCropChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    crop_canvas::CropDrag::Inputs dragInputs() const;
    void write(const std::optional<NormalizedRect>& crop);

    Inputs inputs_;
    crop_canvas::CropDrag drag_;
};

}  // namespace dorvik
