/*
 * Maps subclip times to rectangles on a strip and finds the rectangle under a point. barRects
 * checks the duration and then calls barRect for each subclip, so bar i belongs to subclip i.
 * barAt returns that same index, which only means something for the list the bars were built from.
 */
#include "review_ui/SubclipBarsLayout.h"

#include "review_ui/SubclipText.h"

namespace dorvik::subclip_bars {

QRectF barRect(double inSeconds, double outSeconds, double duration, double width, double barHeight,
               double rowHeight) {
    const double xIn = (inSeconds / duration) * width;
    const double xOut = (outSeconds / duration) * width;
    const double span = xOut - xIn;
    // Centred in the strip, then moved down by the same margin: the bar sits on the strip's bottom edge.
    const double top = (rowHeight - barHeight) / 2 + (rowHeight - barHeight) / 2;
    // A NaN span fails this >= and takes the minimum. For example, 20 to 20.1 of 100 seconds on a
    // width of 500 spans 0.5 and is drawn 2 wide.
    return {xIn, top, span >= kMinBarWidth ? span : kMinBarWidth, barHeight};
}

std::vector<QRectF> barRects(const std::vector<Subclip>& subclips, double duration, double width, double barHeight,
                             double rowHeight) {
    std::vector<QRectF> bars;
    // Negated so that NaN stops here too, since barRect divides without a check.
    if (!(duration > 0)) return bars;
    bars.reserve(subclips.size());
    for (const auto& s : subclips)
        bars.push_back(barRect(s.inSeconds, s.outSeconds, duration, width, barHeight, rowHeight));
    return bars;
}

std::optional<std::size_t> barAt(const std::vector<QRectF>& bars, const QPointF& point) {
    for (std::size_t i = bars.size(); i-- > 0;)
        if (bars[i].contains(point)) return i;
    return std::nullopt;
}

bool isActive(const Subclip& subclip, const std::optional<std::string>& activeSubclipId) {
    return activeSubclipId && *activeSubclipId == subclip.id;
}

QString toolTip(const Subclip& subclip) {
    return QString::fromStdString(subclip_text::title(subclip));
}

}  // namespace dorvik::subclip_bars
