#pragma once
// The subclip bars' geometry: one bar per subclip over a strip that stands for the clip's timeline, which
// bar a click lands on, and each bar's tooltip.
#include "model/Subclip.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace dorvik::subclip_bars {

inline constexpr double kMinBarWidth = 2;
inline constexpr double kCornerRadius = 2;
// Opacity of the accent colour on a bar that is not the active one.
inline constexpr double kInactiveOpacity = 0.55;

// The bar of a subclip on a strip `width` wide and `rowHeight` tall: from x_in = (in / duration) × width,
// x_out − x_in wide but at least 2 (also when negative or not a number), `barHeight` tall with its bottom on
// the strip's bottom. Neither end is limited to the strip.
QRectF barRect(double inSeconds, double outSeconds, double duration, double width, double barHeight,
               double rowHeight);

// The bars of `subclips` in drawing order; none without a positive duration.
std::vector<QRectF> barRects(const std::vector<Subclip>& subclips, double duration, double width, double barHeight,
                             double rowHeight);

// The bar a click at `point` lands on: the last one drawn there, corners included.
std::optional<std::size_t> barAt(const std::vector<QRectF>& bars, const QPointF& point);

bool isActive(const Subclip& subclip, const std::optional<std::string>& activeSubclipId);

// The label, or "Subclip " and the creation index.
QString toolTip(const Subclip& subclip);

}  // namespace dorvik::subclip_bars
