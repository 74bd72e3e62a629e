#pragma once
// The crop canvas's geometry, without widgets: where the source frame sits in the canvas, the two drags (move
// and corner) with their snapping, what a press hits, and the guides drawn over the picture (thirds, safe
// areas, the pan arrow, ghost crops). All crops are normalised to the source frame; canvas values are points.
#include "reframe/NormalizedRect.h"

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace dorvik::crop_canvas {

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };
inline constexpr std::array kCorners{Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight};

inline constexpr double kMinimumSide = 0.05;
inline constexpr double kSnapTolerance = 0.012;
inline constexpr double kHandleDiameter = 14;
// A drag counts once the pointer has travelled this far (points).
inline constexpr double kDragThreshold = 1;

// The rectangle the source frame fills inside a canvas of `canvas` points: pillar- or letter-boxed by the
// displayed size's aspect; the whole canvas while that size has a side not above 0.
QRectF fittedFrame(QSizeF canvas, QSizeF displayed);

QPointF toView(QPointF normalized, const QRectF& fitted);
QRectF toView(const NormalizedRect& crop, const QRectF& fitted);
QPointF cornerPoint(const QRectF& cropView, Corner corner);

// One axis of the snap: the first of the frame's edges, centre and thirds (in that order) strictly closer than
// `tolerance` wins, even when a later one is nearer.
double snapOrigin(double origin, double size, double tolerance);
NormalizedRect snapped(NormalizedRect crop, double tolerance);

// The crop moved by a drag translation (points), kept inside the frame, then snapped; its size never changes.
NormalizedRect moved(const NormalizedRect& start, QPointF translation, const QRectF& fitted, double tolerance);

// The crop resized by dragging `corner` to `pointer` (canvas points) while the opposite corner stays, in the
// output's proportions (`aspectRatio`, width over height, in pixels); none while the frame has no area.
std::optional<NormalizedRect> cornerDragged(const NormalizedRect& crop, Corner corner, QPointF pointer,
                                            const QRectF& fitted, QSizeF displayed, double aspectRatio,
                                            double tolerance);

// What a press lands on: a handle (above the crop), the crop's inside, or nothing (guides take no presses).
struct Hit {
    enum class Kind { none, handle, inside } kind = Kind::none;
    Corner corner = Corner::topLeft;
};
Hit hitTest(QPointF point, const QRectF& cropView);

// The rule-of-thirds lines inside the crop: two vertical, then two horizontal.
std::array<QLineF, 4> thirdsLines(const QRectF& cropView);

// The caption and interface bands: 14 % of the crop's height from its top, 22 % from its bottom.
std::pair<QRectF, QRectF> safeAreaBands(const QRectF& cropView);

// The pan arrow from the centre of `start` to the centre of `end`, with its head: a triangle whose tip is the
// end point, 12 points long and 12 wide, pointing from start to end.
struct PanArrow {
    QPointF start;
    QPointF end;
    QPolygonF head;
};
PanArrow panArrow(const NormalizedRect& start, const NormalizedRect& end, const QRectF& fitted);

// What the canvas shows of a pan: the set keyframes as ghosts (start first), and the arrow between start and
// end, the live crop standing in for a missing one; no arrow without a keyframe.
struct PanGuides {
    std::vector<NormalizedRect> ghosts;
    std::optional<std::pair<NormalizedRect, NormalizedRect>> line;
};
PanGuides panGuides(const std::optional<NormalizedRect>& panStart, const std::optional<NormalizedRect>& panEnd,
                    const NormalizedRect& crop);

// A drag on the canvas from press to release: which kind it is, and the crop remembered at the start of a move.
class CropDrag {
public:
    struct Inputs {
        QRectF fitted;
        QSizeF displayed;
        double aspectRatio = 1;
        double tolerance = kSnapTolerance;
    };

    // A press at `point` on the crop; false when it hits neither a handle nor the crop.
    bool press(QPointF point, const NormalizedRect& crop, const Inputs& inputs);
    // The pointer is at `point`: the new crop, or none (below the threshold, no drag, or nothing to change).
    std::optional<NormalizedRect> moveTo(QPointF point, const NormalizedRect& crop, const Inputs& inputs);
    // The release: a move runs once more at the final point; either kind then forgets its start.
    std::optional<NormalizedRect> release(QPointF point, const NormalizedRect& crop, const Inputs& inputs);

    bool active() const { return hit_.kind != Hit::Kind::none; }
    const std::optional<NormalizedRect>& cropAtDragStart() const { return cropAtDragStart_; }

private:
    std::optional<NormalizedRect> step(QPointF point, const NormalizedRect& crop, const Inputs& inputs);

    Hit hit_;
    QPointF pressedAt_;
    bool travelled_ = false;
    std::optional<NormalizedRect> cropAtDragStart_;
};

}  // namespace dorvik::crop_canvas
