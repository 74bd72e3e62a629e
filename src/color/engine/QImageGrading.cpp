#include "color/engine/QImageGrading.h"

#include <bit>
#include <utility>
#include <optional>

namespace dorvik {
namespace {

static_assert(std::endian::native == std::endian::little, "32-bit image formats are taken as BGRA in memory");

// The format the pixels are graded in, and what the image must be converted to first.
struct Plan {
    QImage::Format convertTo;
    PixelFormat pixels;
};

Plan planFor(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32: return {image.format(), PixelFormat::bgra8};
        case QImage::Format_ARGB32_Premultiplied: return {QImage::Format_ARGB32, PixelFormat::bgra8};
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888: return {image.format(), PixelFormat::rgba8};
        case QImage::Format_RGBA8888_Premultiplied: return {QImage::Format_RGBA8888, PixelFormat::rgba8};
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64: return {image.format(), PixelFormat::rgba16};
        case QImage::Format_RGBA64_Premultiplied: return {QImage::Format_RGBA64, PixelFormat::rgba16};
        default:
            return {image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32, PixelFormat::bgra8};
    }
}

}  // namespace

QImage gradedImage(QImage image, const ColorAdjustment& adjustment, ColorRenderService& service) {
    if (image.isNull()) return image;
    const auto lut = service.prepare(adjustment);
    if (!lut) return image;
    const Plan plan = planFor(image);
    // bits() copies the pixels only when another image still shares them.
    QImage out = image.format() == plan.convertTo ? std::move(image) : image.convertToFormat(plan.convertTo);
    lut->apply(service.pool(), {out.bits(), out.width(), out.height(), out.bytesPerLine(), plan.pixels});
    return out;
}

}  // namespace dorvik
