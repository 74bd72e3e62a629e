/*
 * Converts between time and x for the scrub bar. layout turns the values into rectangles, and
 * targetAt tests a press against the handles in that result, so hit testing follows the geometry
 * that was laid out. timeAt then maps a press or drag back to seconds.
 */
#include "review_ui/ScrubBarLayout.h"

#include "review/SeekFraction.h"

#include <algorithm>

namespace dorvik::scrub_bar {

namespace {

// A rectangle of the given size centred on (cx, cy).
QRectF centred(double cx, double cy, double width, double height) {
    return {cx - width / 2, cy - height / 2, width, height};
}

Bracket bracketAt(double x, const Metrics& m) {
    const double cy = m.hitHeight / 2;
    const double capWidth = m.bracketWidth + 4;
    // By default the shift is 10 - 2 = 8, so the caps span 0 to 4 and 16 to 20, flush with the
    // bar's ends.
    const double capShift = m.hitHeight / 2 - m.bracketCapHeight / 2;
    return {centred(x, cy, m.bracketWidth, m.hitHeight), centred(x, cy - capShift, capWidth, m.bracketCapHeight),
            centred(x, cy + capShift, capWidth, m.bracketCapHeight),
            centred(x, cy, m.bracketHandleWidth, m.hitHeight)};
}

}  // namespace

double progress(double currentTime, double duration) {
    // Negated so that a NaN duration also gives 0; duration <= 0 would let it through.
    if (!(duration > 0)) return 0;
    return std::clamp(currentTime / duration, 0.0, 1.0);
}

double timeAt(double x, double width, double duration) {
    if (!(duration > 0)) return 0;
    return seekFraction(x, width) * duration;
}

double xOf(double seconds, double duration, double width) {
    return width * seconds / duration;
}

Layout layout(const Values& v, double width, const Metrics& m) {
    Layout out;
    const double cy = m.hitHeight / 2;
    out.progress = progress(v.currentTime, v.duration);
    const double head = width * out.progress;
    out.track = centred(width / 2, cy, width, m.trackHeight);
    out.played = centred(head / 2, cy, head, m.trackHeight);
    out.playhead = centred(head, cy, kPlayheadDiameter, kPlayheadDiameter);
    // Past this point xOf divides by the duration. Returning early leaves range and brackets
    // empty, so targetAt answers seek.
    if (!(v.duration > 0)) return out;
    if (v.draftInSeconds && v.draftOutSeconds) {
        // The points may be crossed: in 8 and out 3 of 10 seconds on a width of 200 mark 60 to
        // 160. The brackets below keep their own points.
        const double a = xOf(std::min(*v.draftInSeconds, *v.draftOutSeconds), v.duration, width);
        const double b = xOf(std::max(*v.draftInSeconds, *v.draftOutSeconds), v.duration, width);
        out.range = QRectF(a, 0, std::max(b - a, 0.0), m.hitHeight);
    }
    if (v.draftInSeconds) out.inBracket = bracketAt(xOf(*v.draftInSeconds, v.duration, width), m);
    if (v.draftOutSeconds) out.outBracket = bracketAt(xOf(*v.draftOutSeconds, v.duration, width), m);
    return out;
}

Target targetAt(const Layout& layout, const QPointF& point, bool inDraggable, bool outDraggable) {
    // QRectF::contains counts the edges as inside: the handle takes its whole rectangle.
    const auto within = [&point](const QRectF& r) { return r.contains(point); };
    // Tested first so that it wins where the handles overlap; if it cannot be dragged, the in
    // bracket beneath still gets the press.
    if (outDraggable && layout.outBracket && within(layout.outBracket->handle)) return Target::outBracket;
    if (inDraggable && layout.inBracket && within(layout.inBracket->handle)) return Target::inBracket;
    return Target::seek;
}

}  // namespace dorvik::scrub_bar
