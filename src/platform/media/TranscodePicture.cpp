/*
 * Turns a decoded picture into the 8-bit 4:2:0 frame of the output's size, cropped, turned and
 * graded as the recipe's plan for its time says. `apply` first tries `draw`, which goes through
 * RGB and hands back nothing when there is neither a grade nor a turn; the picture is then cropped
 * and scaled straight to YUV, or passed on untouched. Working frames are kept between pictures, so
 * an instance carries state from one call to the next.
 */
#include "platform/media/TranscodePicture.h"

#include "platform/media/PictureStage.h"
#include "platform/media/YuvToRgba.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace dorvik {

namespace {

// The scale of a 4K picture takes milliseconds on one core, so it is split into bands converted at once.
int conversionBands() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

// Whether an 8-bit picture goes into RGB by way of full-chroma YUV: swscale scales into 4:4:4 with its vector
// code, where its own full-chroma RGB output is plain C and costs three times as much.
bool viaFullChroma(const AVFrame* frame) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUV444P;
}

MediaError outOfMemory(int code) {
    return MediaError(MediaError::Kind::encodeFailed, "Out of memory: " + ff::errorText(code) + ".");
}

}  // namespace

TranscodePicture::TranscodePicture(PictureRecipe recipe, int width, int height, bool deep)
    : recipe_(std::move(recipe)),
      width_(width),
      height_(height),
      rgbFormat_(deep ? AV_PIX_FMT_RGBA64LE : AV_PIX_FMT_RGBA),
      toRgb_(true, conversionBands()),
      toFullChroma_(true, conversionBands()) {}

// Format and size count only when the slot is empty; later calls hand back the frame as first
// made. If something else still references its memory, av_frame_make_writable gives it memory of
// its own, so the other holder's picture is not overwritten.
AVFrame* TranscodePicture::buffer(ff::FramePtr& slot, AVPixelFormat format, int width, int height) {
    if (!slot) {
        slot = ff::makeFrame();
        slot->format = format;
        slot->width = width;
        slot->height = height;
        if (const int rc = av_frame_get_buffer(slot.get(), 0); rc < 0) throw outOfMemory(rc);
    }
    if (const int rc = av_frame_make_writable(slot.get()); rc < 0) throw outOfMemory(rc);
    return slot.get();
}

const AVFrame* TranscodePicture::draw(const AVFrame* source, MediaTime sourceTime, MediaTime time) {
    const PictureRecipe::Plan plan = recipe_.plan(source->width, source->height, sourceTime);
    if (!recipe_.grade && !plan.quarterTurns) return nullptr;
    // An empty `part` stands for the whole source. It must live until the conversions below are
    // done, as `from` points to it.
    const ff::FramePtr part = PictureStage::cropped(source, plan);
    const AVFrame* from = part ? part.get() : source;
    const bool swap = plan.quarterTurns % 2 == 1;
    // Scaling comes before turning, so an odd number of quarter turns scales to swapped sides: for
    // a 1080x1920 output, the picture is scaled to 1920x1080 and then turned.
    const int w = swap ? height_ : width_, h = swap ? width_ : height_;
    AVFrame* rgb = buffer(rgb_, rgbFormat_, w, h);
    if (rgbFormat_ == AV_PIX_FMT_RGBA && viaFullChroma(from)) {
        AVFrame* full = buffer(fullChroma_, AV_PIX_FMT_YUV444P, w, h);
        toFullChroma_.convert(from, full);
        ff::yuv444ToRgba(full, rgb, ff::colourMatrix(from->colorspace, from->height),
                         from->color_range == AVCOL_RANGE_JPEG);
    } else {
        toRgb_.convert(from, rgb);
    }
    AVFrame* out = rgb;
    if (plan.quarterTurns) {
        out = buffer(turned_, rgbFormat_, width_, height_);
        // Bytes per pixel: four channels of 8 bits make 4, four of 16 bits make 8.
        PictureStage::turn(rgb->data[0], rgb->linesize[0], rgb->width, rgb->height,
                           rgbFormat_ == AV_PIX_FMT_RGBA ? 4 : 8, plan.quarterTurns, out->data[0], out->linesize[0]);
    }
    if (recipe_.grade) {
        VideoFrame vf;
        vf.format = rgbFormat_ == AV_PIX_FMT_RGBA ? VideoFrame::Format::rgba8 : VideoFrame::Format::rgba16;
        vf.width = out->width;
        vf.height = out->height;
        // The grade works on the frame's own memory, so what it writes there needs no copying
        // back.
        vf.data = out->data[0];
        vf.bytesPerLine = out->linesize[0];
        vf.time = time;
        recipe_.grade(vf);
    }
    // The conversion back takes the source's range, and its matrix unless the picture was graded: a grade
    // gives Rec.709.
    out->colorspace = recipe_.grade ? AVCOL_SPC_BT709 : source->colorspace;
    out->color_range = source->color_range;
    return out;
}

AVFrame* TranscodePicture::output() {
    // A frame still referenced elsewhere is not writable and is passed over; the pool grows only
    // when every frame in it is held.
    for (const ff::FramePtr& frame : yuv_)
        if (av_frame_is_writable(frame.get())) return frame.get();
    return buffer(yuv_.emplace_back(), AV_PIX_FMT_YUV420P, width_, height_);
}

AVFrame* TranscodePicture::apply(AVFrame* source, MediaTime sourceTime, MediaTime time) {
    if (const AVFrame* drawn = draw(source, sourceTime, time)) {
        AVFrame* yuv = output();
        toYuv_.convert(drawn, yuv);
        return yuv;
    }
    const PictureRecipe::Plan plan = recipe_.plan(source->width, source->height, sourceTime);
    const ff::FramePtr part = PictureStage::cropped(source, plan);
    const AVFrame* from = part ? part.get() : source;
    // The caller gets its own frame back here, otherwise one that the pool owns.
    if (!part && from->width == width_ && from->height == height_ && from->format == AV_PIX_FMT_YUV420P) return source;
    AVFrame* yuv = output();
    toYuv_.convert(from, yuv);
    return yuv;
}

}  // namespace dorvik
