/*
 * Paints the crop overlay and turns left-button drags into new crops. The owner hands over a
 * complete set of inputs through setInputs; painting and dragging both derive the picture's
 * rectangle from them and from the widget's current size, so what is drawn and what is grabbed
 * agree. Press, move and release go to the drag object, and a crop it returns passes through
 * write, which stores it, repaints and tells the owner.
 */
#include "reframe_ui/views/CropCanvasView.h"

#include "app/Styling.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace dorvik {

namespace cc = crop_canvas;

CropCanvasView::CropCanvasView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves then arrive only while a button is held, which is all a drag needs.
    setMouseTracking(false);
}

void CropCanvasView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    update();
}

QRectF CropCanvasView::fittedFrame() const { return cc::fittedFrame(QSizeF(size()), inputs_.displayedSize); }

// Built again for each pointer event, so a resize or new inputs in the middle of a drag count from
// the next event on.
cc::CropDrag::Inputs CropCanvasView::dragInputs() const {
    return {fittedFrame(), inputs_.displayedSize, inputs_.aspectRatio, inputs_.snapTolerance};
}

void CropCanvasView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    const QRectF fitted = fittedFrame();
    const QColor accent = style::appAccentColor();

    // Ghost crops.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(style::veilF(0.4f), 1));
    // Drawn first, so the pan arrow and the live crop lie above the ghosts.
    for (const NormalizedRect& ghost : inputs_.ghostCrops) p.drawRect(cc::toView(ghost, fitted));

    // The pan arrow.
    if (inputs_.panLine) {
        const cc::PanArrow arrow = cc::panArrow(inputs_.panLine->first, inputs_.panLine->second, fitted);
        QPen dashed(accent, 2, Qt::CustomDashLine, Qt::RoundCap);
        dashed.setDashPattern({3, 2});  // 6 on, 4 off at a width of 2
        p.setPen(dashed);
        p.drawLine(arrow.start, arrow.end);
        p.setPen(QPen(style::scrimF(0.7f), 1));
        p.setBrush(accent);
        p.drawEllipse(arrow.start, 4, 4);
        // The head is filled with the accent brush alone; the pen of the start dot would put an
        // outline round it.
        p.setPen(Qt::NoPen);
        p.drawPolygon(arrow.head);
    }

    // The crop, its thirds and handles.
    const QRectF crop = cc::toView(inputs_.crop, fitted);
    // Replaces the accent brush the pan arrow leaves behind, which would otherwise fill the whole
    // crop.
    p.setBrush(style::veilF(0.001f));
    p.setPen(QPen(accent, 2));
    p.drawRect(crop);
    p.setPen(QPen(style::veilF(0.18f), 1));
    for (const QLineF& line : cc::thirdsLines(crop)) p.drawLine(line);
    p.setPen(QPen(style::scrim(255), 1));
    p.setBrush(accent);
    const double r = cc::kHandleDiameter / 2;
    for (const cc::Corner corner : cc::kCorners) p.drawEllipse(cc::cornerPoint(crop, corner), r, r);

    if (inputs_.safeAreasEnabled) {
        QColor fill = style::rangeColor();
        fill.setAlphaF(0.12f);
        QColor edge = style::rangeColor();
        edge.setAlphaF(0.95f);
        p.setPen(QPen(edge, 1.5));
        p.setBrush(fill);
        // The bands come from the crop's rectangle in the view, not from the picture's, so they
        // move and scale with the crop.
        const auto [top, bottom] = cc::safeAreaBands(crop);
        p.drawRect(top);
        p.drawRect(bottom);
    }
}

// None means that the pointer event gave no crop: nothing is stored or reported. The new crop is
// stored before the callback runs, because the owner may answer it with setInputs, and those newer
// inputs must not be overwritten afterwards.
void CropCanvasView::write(const std::optional<NormalizedRect>& crop) {
    if (!crop) return;
    inputs_.crop = *crop;
    update();
    if (onCropChanged) onCropChanged(*crop);
}

void CropCanvasView::mousePressEvent(QMouseEvent* event) {
    // For another button the test stops before drag_.press, so no drag begins. An ignored press
    // goes on to the parent widget.
    if (event->button() != Qt::LeftButton || !drag_.press(event->position(), inputs_.crop, dragInputs())) {
        event->ignore();
        return;
    }
    event->accept();
}

void CropCanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.active()) return;
    write(drag_.moveTo(event->position(), inputs_.crop, dragInputs()));
}

void CropCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag_.active()) return;
    // The release position gives a last crop of its own, so the end of the drag counts even when
    // no move event preceded it there.
    write(drag_.release(event->position(), inputs_.crop, dragInputs()));
}

}  // namespace dorvik
