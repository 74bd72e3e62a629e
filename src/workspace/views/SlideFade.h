#pragma once
// A panel coming or going by moving in from (or out to) one edge while it fades: the list column's swap
// between the clip list and the clip info, and the workspace tip. Only the widget's picture moves; the
// state that made it come or go has changed already.
#include <QEasingCurve>
#include <QPoint>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace dorvik::slide_fade {

enum class Edge { leading, trailing, top };

struct Options {
    Edge edge = Edge::leading;
    bool entering = true;
    int durationMs = 180;
    QEasingCurve curve = QEasingCurve::InOutQuad;
    // The widget's place at rest (where it ends when entering, where it starts when leaving).
    QPoint rest;
    // Called with how far out the widget is at each step (1 fully out, 0 in place), after it has moved.
    std::function<void(double)> alongside;
    // Called once the move has ended, also when it is brought to its end early; a leaving widget is then
    // hidden and back at its place, either one without its fade.
    std::function<void()> done;
};

// Starts the move; the animation belongs to the widget and deletes itself when it stops.
QVariantAnimation* start(QWidget* widget, Options options);

// Brings a running move to its end at once (nothing when it has ended already).
void finish(QVariantAnimation* animation);

}  // namespace dorvik::slide_fade
