#pragma once
// Private to the media layer: draws a decoded picture by its recipe. The player's stage crops, scales once to
// RGBA at the size that fits the view (never larger than the recipe's output), turns and grades; the image
// owns its pixels, so handing it to the GUI thread copies nothing. The crop and the turn are shared with the
// transcoder, which draws the same recipe into the frames it encodes.
#include "platform/media/FFmpeg.h"
#include "platform/media/PictureRecipe.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dorvik {

class PictureStage {
public:
    PictureStage();
    ~PictureStage();

    // Render thread; one call at a time. `time` chooses the crop and is handed to the grade; without a recipe
    // the stored picture is drawn whole and unturned.
    QImage render(const AVFrame* frame, MediaTime time, const PictureRecipe* recipe, QSize view);

    // `frame` scaled down in its own pixel format so that the part `render` draws comes out at about the size
    // it is drawn at for `view`: pictures held for later cost less memory and draw faster. Null when that
    // would not shrink it by a quarter or more. Any thread, with a scaler of its own.
    static ff::FramePtr shrunk(ff::Scaler& scaler, const AVFrame* frame, MediaTime time, const PictureRecipe* recipe,
                               QSize view);

    // The part of `frame` that `plan` shows, sharing its pixels; null when the plan shows all of it.
    static ff::FramePtr cropped(const AVFrame* frame, const PictureRecipe::Plan& plan);
    // Copies `width` × `height` pixels of `bytesPerPixel` (4 or 8) turned clockwise by `turns` quarter turns.
    static void turn(const uint8_t* src, std::ptrdiff_t srcStride, int width, int height, int bytesPerPixel, int turns,
                     uint8_t* dst, std::ptrdiff_t dstStride);

    class BufferPool;

private:
    // The recipe's plan for `frame`, its output shrunk further to fit `view` (when not empty).
    static PictureRecipe::Plan planFor(const AVFrame* frame, MediaTime time, const PictureRecipe& recipe, QSize view);

    // Scaling a 4K picture to the view takes longer than a frame lasts on one busy core, and a redraw for a new
    // grade waits for it: the picture is drawn in bands at once.
    static constexpr int kBands = 4;
    ff::Scaler scaler_{false, kBands};
    std::shared_ptr<BufferPool> pool_;
};

}  // namespace dorvik
