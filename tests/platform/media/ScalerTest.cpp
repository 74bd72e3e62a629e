#include "platform/media/FFmpeg.h"
#include "platform/media/YuvToRgba.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
// deep, into 4:4:4, with halved chroma rows in the destination, odd sizes, accurate or fast.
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
        {"4K window to 9:16 4:4:4", AV_PIX_FMT_YUV420P, 3840, 2160, 1001, AV_PIX_FMT_YUV444P, 1080, 1920, true,
         SWS_BICUBIC},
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

// Y, U and V at random over their video ranges (16…235, 16…240), so that clipping and every matrix entry show.
// Further out swscale's own conversion wraps colours far beyond white round to black.
ff::FramePtr noise444(int width, int height) {
    ff::FramePtr f = frame(AV_PIX_FMT_YUV444P, width, height);
    uint32_t x = 2463534242u;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < width; ++i) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                f->data[p][y * f->linesize[p] + i] = static_cast<uint8_t>(16 + x % (p ? 225 : 220));
            }
    return f;
}

// The largest difference of any channel between two RGBA pictures, and whether every alpha is opaque.
int largestDifference(const AVFrame* a, const AVFrame* b, bool& opaque) {
    int largest = 0;
    opaque = true;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width * 4; ++x) {
            const int pa = a->data[0][y * a->linesize[0] + x], pb = b->data[0][y * b->linesize[0] + x];
            if (x % 4 == 3)
                opaque = opaque && pa == 255;
            else
                largest = std::max(largest, std::abs(pa - pb));
        }
    return largest;
}

// The conversion is swscale's accurate full-chroma one to within a code value, for each matrix and range, at
// widths that leave a tail after whole steps of eight pixels.
TEST(ScalerTest, FullChromaToRgbaMatchesSwscalesAccurateConversion) {
    struct Case {
        const char* what;
        int width;
        AVColorSpace space;
        AVColorRange range;
    };
    const Case cases[] = {
        {"BT.709 limited", 64, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
        {"BT.709 full", 61, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG},
        {"BT.601 limited", 37, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG},
        {"BT.2020 limited", 5, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG},
    };
    for (const Case& c : cases) {
        ff::FramePtr source = noise444(c.width, 48);
        source->colorspace = c.space;
        source->color_range = c.range;
        const ff::FramePtr expected = frame(AV_PIX_FMT_RGBA, c.width, 48), ours = frame(AV_PIX_FMT_RGBA, c.width, 48);
        ff::Scaler(true).convert(source.get(), expected.get());
        ff::yuv444ToRgba(source.get(), ours.get(), ff::colourMatrix(c.space, 48), c.range == AVCOL_RANGE_JPEG);
        bool opaque = false;
        EXPECT_LE(largestDifference(ours.get(), expected.get(), opaque), 1) << c.what;
        EXPECT_TRUE(opaque) << c.what;
    }

    // A colour far beyond white is held at the top of each channel it passes.
    ff::FramePtr bright = frame(AV_PIX_FMT_YUV444P, 9, 1);
    for (int p = 0; p < 3; ++p) std::fill_n(bright->data[p], 9, uint8_t(p == 0 ? 254 : p == 1 ? 250 : 128));
    const ff::FramePtr out = frame(AV_PIX_FMT_RGBA, 9, 1);
    ff::yuv444ToRgba(bright.get(), out.get(), SWS_CS_ITU709, false);
    for (int x = 0; x < 9; ++x) {
        const uint8_t* pixel = out->data[0] + 4 * x;
        EXPECT_EQ(pixel[0], 255) << x;
        EXPECT_EQ(pixel[2], 255) << x;
    }
}

}  // namespace
}  // namespace dorvik
