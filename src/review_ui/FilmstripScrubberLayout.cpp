/*
 * Works out what the filmstrip scrubber draws: where the cells lie, which part of a picture fills
 * one, and which file each shows.
 */
#include "review_ui/FilmstripScrubberLayout.h"

#include "review/FilmstripService.h"

#include <algorithm>
#include <system_error>

namespace dorvik::filmstrip_scrubber {

std::vector<QRectF> cellRects(int count, const QRectF& strip) {
    std::vector<QRectF> cells;
    if (count <= 0) return cells;
    // A strip 103 wide with 4 cells has 3 gaps, so each cell is 25 wide and they start at 0, 26,
    // 52 and 78.
    const double width = std::max(0.0, (strip.width() - kCellSpacing * (count - 1)) / count);
    cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        cells.emplace_back(strip.left() + i * (width + kCellSpacing), strip.top(), width, strip.height());
    return cells;
}

QRectF fillSource(const QSizeF& image, const QSizeF& cell) {
    if (image.isEmpty() || cell.isEmpty()) return {};
    // The larger ratio covers the cell: a 1920x1080 picture in a square cell shows its middle
    // 1080x1080, from x 420.
    const double scale = std::max(cell.width() / image.width(), cell.height() / image.height());
    const QSizeF seen(cell.width() / scale, cell.height() / scale);
    return {(image.width() - seen.width()) / 2, (image.height() - seen.height()) / 2, seen.width(), seen.height()};
}

QString emptyText(bool isGenerating) {
    return isGenerating ? QStringLiteral("Generating filmstrip…") : QString();
}

std::vector<std::filesystem::path> framesToShow(const std::vector<std::filesystem::path>& frames, bool graded) {
    std::vector<std::filesystem::path> shown;
    shown.reserve(frames.size());
    for (const auto& frame : frames) {
        std::error_code ec;
        std::filesystem::path copy = FilmstripService::colorCopy(frame);
        // With an error code a failed check does not throw, and the plain frame is shown.
        shown.push_back(graded && std::filesystem::exists(copy, ec) ? std::move(copy) : frame);
    }
    return shown;
}

}  // namespace dorvik::filmstrip_scrubber
