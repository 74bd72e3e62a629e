#pragma once
// The scrub bar's geometry: the track, the played part, the playhead, the marked range between the draft
// in and out points and the two bracket handles, and which of them a press lands on. Every measure is in
// the bar's own coordinates, x = 0 being the leading edge of the track.
#include "app/Styling.h"

#include <QColor>
#include <QRectF>

#include <optional>

namespace dorvik::scrub_bar {

// The bar's sizes and bracket colour; every screen uses the defaults.
struct Metrics {
    double trackHeight = 4;         // thickness of the track and of the played part
    double hitHeight = 20;          // height of the whole control, of its touch area and of the brackets
    double bracketWidth = 2;        // width of a bracket's vertical bar
    double bracketCapHeight = 4;    // height of a bracket's top and bottom caps
    double bracketHandleWidth = 22; // width of a bracket's touch area
    QColor bracketColor = style::rangeColor();
};

inline constexpr double kPlayheadDiameter = 12;
inline constexpr double kTrackOpacity = 0.18;  // white
inline constexpr double kRangeOpacity = 0.18;  // of the bracket colour

// What the bar shows.
struct Values {
    double currentTime = 0;
    double duration = 0;
    std::optional<double> draftInSeconds;
    std::optional<double> draftOutSeconds;
};

// An I-beam: a bar with a cap overhanging it by 2 points on each side at the top and bottom edges, inside a
// wider touch area.
struct Bracket {
    QRectF bar, topCap, bottomCap, handle;
};

struct Layout {
    double progress = 0;  // 0 … 1
    QRectF track, played, playhead;
    std::optional<QRectF> range;  // only with a duration and both draft points
    std::optional<Bracket> inBracket, outBracket;  // only with a duration and that point
};

// currentTime ÷ duration limited to 0 … 1; 0 without a positive duration.
double progress(double currentTime, double duration);
// The time a press at x seeks to (also what a dragged bracket reports): the fraction of the width times the
// duration, 0 without a positive duration.
double timeAt(double x, double width, double duration);
// x of a time, not limited to the track. Only meaningful with a positive duration.
double xOf(double seconds, double duration, double width);

Layout layout(const Values& values, double width, const Metrics& metrics = {});

enum class Target { seek, inBracket, outBracket };
// What a press at `point` drives. A bracket takes it only over its touch area and only when it can be
// dragged; the out bracket lies over the in bracket. Everything else seeks, a non-draggable bracket's area
// included.
Target targetAt(const Layout& layout, const QPointF& point, bool inDraggable, bool outDraggable);

}  // namespace dorvik::scrub_bar
