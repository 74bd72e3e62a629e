/*
 * Works out the crop canvas: where the picture sits in the view, what a press hits, and which crop
 * a drag gives. Crops are fractions of the picture, 0 to 1 on both axes, and `toView` maps them
 * into the fitted rectangle in view units. `CropDrag` ties it together: `press` fixes what was
 * hit, `moveTo` and `release` go through `step`, and `step` calls `cornerDragged` for a handle or
 * `moved` for the inside. Both of those end in `snapped`, so snapping changes the origin after the
 * size is settled.
 */
#include "reframe_ui/CropCanvasGeometry.h"

#include <QLineF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace dorvik::crop_canvas {

// Centres the largest rectangle of the picture's shape in the canvas. An 800 × 400 canvas with a
// square picture gives a 400 × 400 frame at x = 200. A picture without a size gets the whole
// canvas.
QRectF fittedFrame(QSizeF canvas, QSizeF displayed) {
    const double W = canvas.width();
    const double H = canvas.height();
    if (!(displayed.width() > 0) || !(displayed.height() > 0)) return {0, 0, W, H};
    const double canvasAspect = W / std::max(H, 1.0);
    const double sourceAspect = displayed.width() / std::max(displayed.height(), 1.0);
    if (canvasAspect > sourceAspect) {
        const double width = sourceAspect * H;
        return {(W - width) / 2, 0, width, H};
    }
    const double height = W / sourceAspect;
    return {0, (H - height) / 2, W, height};
}

QPointF toView(QPointF normalized, const QRectF& fitted) {
    return {fitted.x() + normalized.x() * fitted.width(), fitted.y() + normalized.y() * fitted.height()};
}

QRectF toView(const NormalizedRect& crop, const QRectF& fitted) {
    return {toView(QPointF(crop.x, crop.y), fitted), QSizeF(crop.width * fitted.width(), crop.height * fitted.height())};
}

QPointF cornerPoint(const QRectF& r, Corner corner) {
    switch (corner) {
        case Corner::topLeft: return r.topLeft();
        case Corner::topRight: return {r.right(), r.top()};
        case Corner::bottomLeft: return {r.left(), r.bottom()};
        case Corner::bottomRight: return r.bottomRight();
    }
    return r.topLeft();
}

double snapOrigin(double origin, double size, double tolerance) {
    // The crop at either edge, centred, or with its middle on a third line. The first target
    // within tolerance wins, not the nearest: size 0.4, origin 0.29 and tolerance 0.02 give 0.3.
    // The edges must come first, because above a size of 2/3 the third targets lie outside the
    // frame, and an origin inside it is then always nearer an edge.
    const std::array targets{0.0, 1 - size, (1 - size) / 2, 1.0 / 3 - size / 2, 2.0 / 3 - size / 2};
    for (const double target : targets) {
        if (std::abs(origin - target) < tolerance) return target;
    }
    return origin;
}

NormalizedRect snapped(NormalizedRect crop, double tolerance) {
    crop.x = snapOrigin(crop.x, crop.width, tolerance);
    crop.y = snapOrigin(crop.y, crop.height, tolerance);
    return crop;
}

// `translation` is the whole way from the press and `start` the crop before the drag, so 50 units
// on a 500 wide frame add 0.1 to the starting x.
NormalizedRect moved(const NormalizedRect& start, QPointF translation, const QRectF& fitted, double tolerance) {
    double nx = start.x + translation.x() / fitted.width();
    double ny = start.y + translation.y() / fitted.height();
    nx = std::min(nx, 1 - start.width);
    ny = std::min(ny, 1 - start.height);
    // Runs after the upper limit, so a crop larger than the frame ends at 0 rather than at a
    // negative origin. Written as a negation so that a NaN also becomes 0.
    if (!(nx >= 0)) nx = 0;
    if (!(ny >= 0)) ny = 0;
    return snapped({nx, ny, start.width, start.height}, tolerance);
}

std::optional<NormalizedRect> cornerDragged(const NormalizedRect& crop, Corner corner, QPointF pointer,
                                            const QRectF& fitted, QSizeF displayed, double aspectRatio,
                                            double tolerance) {
    if (!(fitted.width() > 0) || !(fitted.height() > 0)) return std::nullopt;
    // A pointer outside the picture counts as lying on its edge.
    auto unit = [](double v) { return v >= 1 ? 1.0 : (v < 0 ? 0.0 : v); };
    const double px = unit((pointer.x() - fitted.x()) / fitted.width());
    const double py = unit((pointer.y() - fitted.y()) / fitted.height());

    // The anchor is the corner opposite the dragged one.
    double ax = crop.x;
    double ay = crop.y;
    if (corner == Corner::topLeft || corner == Corner::bottomLeft) ax = crop.x + crop.width;
    if (corner == Corner::topLeft || corner == Corner::topRight) ay = crop.y + crop.height;

    const double sourceAspect = displayed.height() >= 1 ? displayed.width() / displayed.height() : displayed.width();
    // The aspect in normalized units, width fraction over height fraction. A 9:16 crop of a 16:9
    // picture has q = 0.5625 / 1.7778 = 0.316, so a full-height crop takes about 0.316 of the
    // width.
    const double q = aspectRatio / std::max(sourceAspect, 0.0001);
    const double dx = std::abs(px - ax);
    const double dy = std::abs(py - ay);
    double w = 0;
    double h = 0;
    // The axis asking for the larger crop leads. With q = 0.316, a pointer 0.2 across and 0.4 down
    // from the anchor gives w = 0.2 and h = 0.2 / 0.316 = 0.63, since 0.4 · 0.316 is only 0.126.
    if (dx >= dy * q) {
        w = dx;
        h = dx / std::max(q, 0.0001);
    } else {
        w = dy * q;
        h = dy;
    }
    // Each floor acts on its own side and can bend the ratio, as can the edge cuts below.
    w = std::max(w, kMinimumSide);
    h = std::max(h, kMinimumSide);

    const bool left = corner == Corner::topLeft || corner == Corner::bottomLeft;
    const bool top = corner == Corner::topLeft || corner == Corner::topRight;
    double x = left ? ax - w : ax;
    double y = top ? ay - h : ay;

    // Past the frame's edge the crop shrinks by the overshoot rather than moving.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (x + w > 1) w = 1 - x;
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (y + h > 1) h = 1 - y;

    const double r = w / std::max(h, 0.0001);
    // Restores the ratio by shortening the side that is too long, never by lengthening the other,
    // so the crop cannot grow back past an edge. With q = 0.316, w = 0.3 and h = 1 become h = 0.3
    // / 0.316 = 0.95.
    if (std::abs(r - q) > 0.001) {
        if (r > q)
            w = q * h;
        else
            h = w / q;
    }
    return snapped({x, y, w, h}, tolerance);
}

// Handles are tested before the inside, so the part of a handle that overlaps the crop resizes
// instead of moving. Where two handles overlap, the earlier in `kCorners` wins. The corner given
// with an inside hit carries no meaning.
Hit hitTest(QPointF point, const QRectF& cropView) {
    const double radius = kHandleDiameter / 2;
    for (const Corner corner : kCorners) {
        const QPointF centre = cornerPoint(cropView, corner);
        if (QLineF(centre, point).length() <= radius) return {Hit::Kind::handle, corner};
    }
    if (cropView.contains(point)) return {Hit::Kind::inside, Corner::topLeft};
    return {};
}

std::array<QLineF, 4> thirdsLines(const QRectF& r) {
    std::array<QLineF, 4> lines;
    for (int i = 1; i <= 2; ++i) {
        const double x = r.left() + i * r.width() / 3;
        const double y = r.top() + i * r.height() / 3;
        // Indices 0 and 1 are the vertical lines, 2 and 3 the horizontal ones.
        lines[i - 1] = QLineF(x, r.top(), x, r.bottom());
        lines[i + 1] = QLineF(r.left(), y, r.right(), y);
    }
    return lines;
}

// Top band first, then bottom: a 1000 high rectangle gives 140 and 220, leaving 640 between them.
std::pair<QRectF, QRectF> safeAreaBands(const QRectF& r) {
    const double topHeight = r.height() * 0.14;
    const double bottomHeight = r.height() * 0.22;
    return {QRectF(r.left(), r.top(), r.width(), topHeight),
            QRectF(r.left(), r.bottom() - bottomHeight, r.width(), bottomHeight)};
}

PanArrow panArrow(const NormalizedRect& start, const NormalizedRect& end, const QRectF& fitted) {
    PanArrow arrow;
    arrow.start = toView(QPointF(start.x + start.width / 2, start.y + start.height / 2), fitted);
    arrow.end = toView(QPointF(end.x + end.width / 2, end.y + end.height / 2), fitted);
    // Measured between view points, because the fitted frame may scale the two axes differently.
    // Equal centres give angle 0, a head pointing right.
    const double angle = std::atan2(arrow.end.y() - arrow.start.y(), arrow.end.x() - arrow.start.x());
    QTransform turn;
    turn.translate(arrow.end.x(), arrow.end.y());
    turn.rotateRadians(angle);
    // The tip is the shape's origin, so it is turned about the tip and then moved, landing exactly
    // on `end`.
    arrow.head = turn.map(QPolygonF({QPointF(0, 0), QPointF(-12, -6), QPointF(-12, 6)}));
    return arrow;
}

PanGuides panGuides(const std::optional<NormalizedRect>& panStart, const std::optional<NormalizedRect>& panEnd,
                    const NormalizedRect& crop) {
    PanGuides guides;
    if (panStart) guides.ghosts.push_back(*panStart);
    if (panEnd) guides.ghosts.push_back(*panEnd);
    // A pan with only one end set is drawn to or from the current crop, which gets no ghost of its
    // own.
    if (panStart || panEnd) guides.line = std::pair{panStart.value_or(crop), panEnd.value_or(crop)};
    return guides;
}

bool CropDrag::press(QPointF point, const NormalizedRect& crop, const Inputs& inputs) {
    hit_ = hitTest(point, toView(crop, inputs.fitted));
    pressedAt_ = point;
    travelled_ = false;
    cropAtDragStart_.reset();
    return active();
}

// A handle follows the pointer's position from the current crop. A move is always reckoned from
// the crop at the drag's start, so a snap in one step does not carry into the next.
std::optional<NormalizedRect> CropDrag::step(QPointF point, const NormalizedRect& crop, const Inputs& inputs) {
    if (hit_.kind == Hit::Kind::handle) {
        return cornerDragged(crop, hit_.corner, point, inputs.fitted, inputs.displayed, inputs.aspectRatio,
                             inputs.tolerance);
    }
    if (!(inputs.fitted.width() > 0) || !(inputs.fitted.height() > 0)) return std::nullopt;
    if (!cropAtDragStart_) cropAtDragStart_ = crop;
    return moved(*cropAtDragStart_, point - pressedAt_, inputs.fitted, inputs.tolerance);
}

std::optional<NormalizedRect> CropDrag::moveTo(QPointF point, const NormalizedRect& crop, const Inputs& inputs) {
    if (!active()) return std::nullopt;
    // Once past the threshold, the drag goes on even if the pointer comes back near the press
    // point. The first step covers the whole way from the press, threshold included.
    if (!travelled_ && QLineF(pressedAt_, point).length() < kDragThreshold) return std::nullopt;
    travelled_ = true;
    return step(point, crop, inputs);
}

// Only a move gets a last step here. For a handle or a plain click the result is empty, and the
// caller's crop stands. The state is cleared last because `step` reads it.
std::optional<NormalizedRect> CropDrag::release(QPointF point, const NormalizedRect& crop, const Inputs& inputs) {
    std::optional<NormalizedRect> result;
    if (active() && travelled_ && hit_.kind == Hit::Kind::inside) result = step(point, crop, inputs);
    hit_ = {};
    travelled_ = false;
    cropAtDragStart_.reset();
    return result;
}

}  // namespace dorvik::crop_canvas
