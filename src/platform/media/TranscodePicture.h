#pragma once
// Private to the media layer: the transcoder's picture stage. Draws each decoded picture by the clip's recipe
// (crop, scale to the encoder's size, turn, grade) and hands the encoder 4:2:0 pictures. Grading and turning
// work on RGBA with at least the source's bit depth; a picture that needs neither is converted once, straight.
#include "platform/media/FFmpeg.h"
#include "platform/media/PictureRecipe.h"

#include <vector>

namespace dorvik {

class TranscodePicture {
public:
    // `width` × `height` is the encoder's size: every picture is scaled to it, whatever its recipe's fit.
    // `deep` keeps 16 bits per channel for the grade (sources of more than 8 bits).
    TranscodePicture(PictureRecipe recipe, int width, int height, bool deep);

    // The picture to encode: `frame` itself when the encoder takes it as it is, otherwise a frame of this stage
    // that a later call overwrites once nothing else holds a reference to it (a picture the encoder still waits
    // for keeps its own). `sourceTime` places the crop; `time`, the output's, goes to the grade.
    AVFrame* apply(AVFrame* frame, MediaTime sourceTime, MediaTime time);
    // The drawn picture in RGBA before its conversion for the encoder, when the recipe turns or grades; null
    // otherwise. Valid until the next call.
    const AVFrame* draw(const AVFrame* frame, MediaTime sourceTime, MediaTime time);

private:
    AVFrame* buffer(ff::FramePtr& slot, AVPixelFormat format, int width, int height);
    // A frame for the encoder's picture that nobody else refers to any more, or a new one.
    AVFrame* output();

    PictureRecipe recipe_;
    int width_, height_;
    AVPixelFormat rgbFormat_;
    ff::Scaler toRgb_, toYuv_, toFullChroma_;
    ff::FramePtr rgb_, turned_, fullChroma_;
    std::vector<ff::FramePtr> yuv_;
};

}  // namespace dorvik
