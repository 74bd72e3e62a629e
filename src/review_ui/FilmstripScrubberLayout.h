#pragma once
// The filmstrip scrubber's geometry and texts: one strip of equal cells across the width, the text of an
// empty strip, and which file each cell shows.
#include <QRectF>
#include <QString>

#include <filesystem>
#include <vector>

namespace dorvik::filmstrip_scrubber {

inline constexpr double kHeight = 64;
inline constexpr double kCellSpacing = 1;
inline constexpr double kCornerRadius = 4;
// Opacity of the black behind the cells.
inline constexpr double kBackgroundOpacity = 0.6;
inline constexpr double kTextSize = 13;

// `count` cells sharing `strip`'s width equally with 1 point between neighbours, each the full height.
std::vector<QRectF> cellRects(int count, const QRectF& strip);

// The part of a picture of `image` size that fills a cell of `cell` size keeping its aspect ratio: the
// picture is scaled to cover the cell and its centre is seen. Empty for an empty picture or cell.
QRectF fillSource(const QSizeF& image, const QSizeF& cell);

// What an empty strip says: "Generating filmstrip…" while a filmstrip is being made, else nothing.
QString emptyText(bool isGenerating);

// The file each cell shows: for a graded clip the frame's colour copy where that file exists, else the frame.
std::vector<std::filesystem::path> framesToShow(const std::vector<std::filesystem::path>& frames, bool graded);

}  // namespace dorvik::filmstrip_scrubber
