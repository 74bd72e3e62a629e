#include "platform/media/FFmpeg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dorvik {
namespace {

ff::FramePtr frame(AVPixelFormat format, int width, int height) {
    ff::FramePtr f = ff::makeFrame();
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) throw std::bad_alloc();
    return f;
}

// Noise in every byte, so that any row or chroma sample taken from the wrong place shows.
ff::FramePtr noise(AVPixelFormat format, int width, int height) {
    ff::FramePtr f = frame(format, width, height);
    uint32_t x = 2463534242u;
    for (int i = 0; i < AV_NUM_DATA_POINTERS && f->buf[i]; ++i)
        for (size_t b = 0; b < f->buf[i]->size; ++b) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            f->buf[i]->data[b] = static_cast<uint8_t>(x);
        }
    // Ten-bit samples stay within their range.
    if (av_pix_fmt_desc_get(format)->comp[0].depth == 10)
        for (int i = 0; i < AV_NUM_DATA_POINTERS && f->buf[i]; ++i)
            for (size_t b = 1; b < f->buf[i]->size; b += 2) f->buf[i]->data[b] &= 3;
    return f;
}

// The visible bytes of every plane, row by row.
std::string bytesOf(const AVFrame* f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    std::string out;
    for (int p = 0; p < AV_NUM_DATA_POINTERS && f->data[p]; ++p) {
        const int rows = p == 1 || p == 2 ? AV_CEIL_RSHIFT(f->height, d->log2_chroma_h) : f->height;
        const int width = av_image_get_linesize(static_cast<AVPixelFormat>(f->format), f->width, p);
        for (int y = 0; y < rows; ++y) out.append(reinterpret_cast<const char*>(f->data[p] + y * f->linesize[p]), width);
    }
    return out;
}

// A conversion drawn in bands is the whole picture's conversion, byte for byte: cropped and scaled, unscaled,
// deep, with halved chroma rows in the destination, odd sizes, accurate or fast.
TEST(ScalerTest, BandsDrawExactlyTheWholePicture) {
    struct Case {
        const char* what;
        AVPixelFormat from;
        int width, height, cropLeft;
        AVPixelFormat to;
        int toWidth, toHeight;
        bool accurate;
        int flags;
    };
    const Case cases[] = {
        {"4K window to 9:16 RGBA", AV_PIX_FMT_YUV420P, 3840, 2160, 1001, AV_PIX_FMT_RGBA, 1080, 1920, true, SWS_BICUBIC},
        {"unscaled RGBA", AV_PIX_FMT_YUV420P, 640, 360, 0, AV_PIX_FMT_RGBA, 640, 360, true, SWS_BICUBIC},
        {"ten bits to RGBA64", AV_PIX_FMT_YUV420P10LE, 640, 360, 37, AV_PIX_FMT_RGBA64LE, 300, 500, true, SWS_BICUBIC},
        {"odd sizes, fast", AV_PIX_FMT_YUV420P, 101, 99, 0, AV_PIX_FMT_RGBA, 99, 67, false, SWS_BILINEAR},
        {"player view, fast", AV_PIX_FMT_YUV420P, 3840, 2160, 0, AV_PIX_FMT_RGBA, 1920, 1080, false, SWS_BILINEAR},
        {"RGBA to 4:2:0", AV_PIX_FMT_RGBA, 1080, 1920, 0, AV_PIX_FMT_YUV420P, 1080, 1920, true, SWS_BICUBIC},
        {"4:2:0 scaled", AV_PIX_FMT_YUV420P, 1920, 1080, 0, AV_PIX_FMT_YUV420P, 1280, 720, true, SWS_BICUBIC},
    };
    for (const Case& c : cases) {
        ff::FramePtr source = noise(c.from, c.width, c.height);
        source->colorspace = AVCOL_SPC_BT709;
        if (c.cropLeft) {
            source->crop_left = static_cast<size_t>(c.cropLeft);
            source->crop_right = static_cast<size_t>(c.width - c.cropLeft - c.width / 3);
            ASSERT_GE(av_frame_apply_cropping(source.get(), AV_FRAME_CROP_UNALIGNED), 0) << c.what;
        }
        const ff::FramePtr whole = frame(c.to, c.toWidth, c.toHeight), banded = frame(c.to, c.toWidth, c.toHeight);
        ff::Scaler(c.accurate, 1).convert(source.get(), whole.get(), c.flags);
        ff::Scaler bands(c.accurate, 5);
        bands.convert(source.get(), banded.get(), c.flags);
        EXPECT_TRUE(bytesOf(banded.get()) == bytesOf(whole.get())) << c.what;
        // Again with the same scaler, as a transcode draws every picture.
        bands.convert(source.get(), banded.get(), c.flags);
        EXPECT_TRUE(bytesOf(banded.get()) == bytesOf(whole.get())) << c.what << ", second picture";
    }
}

}  // namespace
}  // namespace dorvik
