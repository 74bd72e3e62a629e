#pragma once
// The thin adapter between Qt images and the toolkit-free colour apply.
#include "color/engine/ColorRenderService.h"

#include <QImage>

#include <string_view>

namespace dorvik {

// The image with the grade applied (the image itself when no step applies; like `apply`, `enabled` is not
// looked at). 32-bit images are graded as 8-bit BGRA or RGBA and 64-bit ones as 16-bit RGBA, in their own
// format; premultiplied images are unpremultiplied first, and any other format becomes 32-bit (A)RGB.
// An image handed over with std::move and shared with no one is graded in its own pixels, without a copy;
// any other keeps its pixels.
QImage gradedImage(QImage image, const ColorAdjustment& adjustment, ColorRenderService& service);

// The picture encoded in `bytes` (as QImage reads it, `format` naming the format or null to detect it) with the
// grade applied as `gradedImage` applies it; null when it does not decode. A colour JPEG is graded band by band
// on the service's threads while its later rows are still being decoded, so grading adds little to the decode.
QImage decodeGradedImage(std::string_view bytes, const ColorAdjustment& adjustment, ColorRenderService& service,
                         const char* format = nullptr);

}  // namespace dorvik
