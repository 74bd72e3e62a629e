#pragma once
// The thin adapter between Qt images and the toolkit-free colour apply.
#include "color/engine/ColorRenderService.h"

#include <QImage>

namespace dorvik {

// The image with the grade applied (the image itself when no step applies; like `apply`, `enabled` is not
// looked at). 32-bit images are graded as 8-bit BGRA or RGBA and 64-bit ones as 16-bit RGBA, in their own
// format; premultiplied images are unpremultiplied first, and any other format becomes 32-bit (A)RGB.
// An image handed over with std::move and shared with no one is graded in its own pixels, without a copy;
// any other keeps its pixels.
QImage gradedImage(QImage image, const ColorAdjustment& adjustment, ColorRenderService& service);

}  // namespace dorvik
