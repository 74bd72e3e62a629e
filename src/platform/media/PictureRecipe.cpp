/*
 * Works out, in whole pixels, which part of a stored picture is shown and at what size. The plan
 * takes the crop for the time, maps it back through the turn, rounds it to pixels and passes the
 * result to the fit. Nothing is kept between calls.
 */
#include "platform/media/PictureRecipe.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace dorvik {

namespace {

int rounded(double v, bool even) {
    // Halving before rounding keeps the result even: 5.2 gives lround(2.6) * 2 = 6.
    return even ? std::max(2, static_cast<int>(std::lround(v / 2)) * 2) : std::max(1, static_cast<int>(std::lround(v)));
}

// The crop, given on the turned picture, on the stored picture before the turn.
PictureRect unturned(const PictureRect& r, int turns) {
    switch (turns) {
        case 1:
            // The stored bottom-left corner is shown top left, so {0, 0, 0.25, 0.5} becomes {0,
            // 0.75, 0.5, 0.25}.
            return {r.y, 1 - r.x - r.width, r.height, r.width};
        case 2:
            return {1 - r.x - r.width, 1 - r.y - r.height, r.width, r.height};
        case 3:
            return {1 - r.y - r.height, r.x, r.height, r.width};
        default:
            return r;
    }
}

// The whole pixels [begin, end) of `size` that a fraction covers: at least one, never outside.
std::pair<int, int> span(double from, double length, int size) {
    const double a = std::isfinite(from) ? from : 0.0;
    const double b = std::isfinite(from + length) ? from + length : 1.0;
    // Stopping at size - 1 leaves room for one pixel. Ordering the ends admits a negative length:
    // 0.5 and -0.25 of 100 give [25, 50).
    const int begin = std::clamp(static_cast<int>(std::lround(std::min(a, b) * size)), 0, size - 1);
    const int end = std::clamp(static_cast<int>(std::lround(std::max(a, b) * size)), begin + 1, size);
    return {begin, end};
}

}  // namespace

std::pair<int, int> PictureFit::apply(double w, double h) const {
    if (mode == Mode::fill) return {width > 0 ? width : rounded(w, even), height > 0 ? height : rounded(h, even)};
    double scale = 1.0;
    if (width > 0) scale = std::min(scale, width / w);
    if (height > 0) scale = std::min(scale, height / h);
    return {rounded(w * scale, even), rounded(h * scale, even)};
}

int PictureRecipe::quarterTurns() const {
    if (!rotationDegrees || *rotationDegrees % 90 != 0) return 0;
    // The remainder keeps its sign in C++: -450 gives -5, then -1, and adding 4 makes it 3.
    return ((*rotationDegrees / 90) % 4 + 4) % 4;
}

std::optional<PictureRect> PictureRecipe::cropAt(MediaTime time) const {
    if (crop.empty()) return std::nullopt;
    if (!time.isValid() || time <= crop.front().time) return crop.front().rect;
    if (time >= crop.back().time) return crop.back().rect;
    // The time now lies strictly between the first and last keys, so a key exists on either side.
    // The strict comparison puts b after a, which keeps the divisor below from being zero.
    const auto next = std::find_if(crop.begin(), crop.end(), [&](const PictureCropKey& k) { return k.time > time; });
    const PictureCropKey& a = *(next - 1);
    const PictureCropKey& b = *next;
    const double t = (time.seconds() - a.time.seconds()) / (b.time.seconds() - a.time.seconds());
    const auto mix = [t](double from, double to) { return from + (to - from) * t; };
    if (pan == Pan::transform && a.rect.width > 0 && b.rect.width > 0 && a.rect.height > 0 && b.rect.height > 0) {
        // Per axis: the scale 1/size and the offset origin/size move linearly.
        const auto axis = [&](double originA, double sizeA, double originB, double sizeB) {
            // Halfway between sizes 1 and 0.5 this gives 1 / 1.5, about 0.667, where straight
            // edges would give 0.75.
            const double size = 1 / mix(1 / sizeA, 1 / sizeB);
            return std::pair(mix(originA / sizeA, originB / sizeB) * size, size);
        };
        const auto [x, width] = axis(a.rect.x, a.rect.width, b.rect.x, b.rect.width);
        const auto [y, height] = axis(a.rect.y, a.rect.height, b.rect.y, b.rect.height);
        return PictureRect{x, y, width, height};
    }
    return PictureRect{mix(a.rect.x, b.rect.x), mix(a.rect.y, b.rect.y), mix(a.rect.width, b.rect.width),
                       mix(a.rect.height, b.rect.height)};
}

PictureRecipe::Plan PictureRecipe::plan(int width, int height, MediaTime time, int aspectNum, int aspectDen) const {
    Plan p;
    p.quarterTurns = quarterTurns();
    p.cropWidth = width;
    p.cropHeight = height;
    if (const auto rect = cropAt(time)) {
        const PictureRect r = unturned(*rect, p.quarterTurns);
        // span returns an end, not a length, so the starts are subtracted below.
        std::tie(p.cropX, p.cropWidth) = span(r.x, r.width, width);
        std::tie(p.cropY, p.cropHeight) = span(r.y, r.height, height);
        p.cropWidth -= p.cropX;
        p.cropHeight -= p.cropY;
        p.cropped = p.cropWidth != width || p.cropHeight != height;
    }
    // Shown width: non-square pixels are drawn at their display width.
    double shownWidth = p.cropWidth;
    // At 4:3, 1440 stored pixels count as 1920; an aspect with a zero term changes nothing.
    if (aspectNum > 0 && aspectDen > 0 && aspectNum != aspectDen)
        shownWidth = static_cast<double>(std::lround(1.0 * p.cropWidth * aspectNum / aspectDen));
    const bool swap = p.quarterTurns % 2 == 1;
    // The fit's box applies to the turned picture, so odd turns swap the sides going in and swap
    // the result back.
    const auto [w, h] = swap ? fit.apply(p.cropHeight, shownWidth) : fit.apply(shownWidth, p.cropHeight);
    p.width = swap ? h : w;
    p.height = swap ? w : h;
    return p;
}

}  // namespace dorvik
