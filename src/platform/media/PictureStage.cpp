#include "platform/media/PictureStage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace dorvik {

namespace {

// A pixel buffer that a QImage takes over; freed by the image's cleanup function.
struct Pixels {
    uint8_t* data = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;

    Pixels(int w, int h) : width(w), height(h), stride((static_cast<std::ptrdiff_t>(w) * 4 + 63) / 64 * 64) {
        data = static_cast<uint8_t*>(std::aligned_alloc(64, static_cast<size_t>(stride) * h));
        if (!data) throw MediaError(MediaError::Kind::decodeFailed, "Not enough memory to show the picture.");
    }
    Pixels(Pixels&& o) noexcept : data(std::exchange(o.data, nullptr)), width(o.width), height(o.height), stride(o.stride) {}
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    ~Pixels() { std::free(data); }
    uint8_t* release() { return std::exchange(data, nullptr); }
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(data + y * stride); }
};

void freePixels(void* data) { std::free(data); }

// Turns `src` clockwise by `turns` quarter turns into a new buffer.
Pixels turned(const Pixels& src, int turns) {
    const bool swap = turns % 2 == 1;
    Pixels dst(swap ? src.height : src.width, swap ? src.width : src.height);
    for (int y = 0; y < src.height; ++y) {
        const uint32_t* in = src.row(y);
        for (int x = 0; x < src.width; ++x) {
            switch (turns) {
                case 1: dst.row(x)[src.height - 1 - y] = in[x]; break;
                case 2: dst.row(src.height - 1 - y)[src.width - 1 - x] = in[x]; break;
                default: dst.row(src.width - 1 - x)[y] = in[x]; break;
            }
        }
    }
    return dst;
}

}  // namespace

int PictureStage::quarterTurns(const std::optional<int>& degrees) {
    if (!degrees || *degrees % 90 != 0) return 0;
    return ((*degrees / 90) % 4 + 4) % 4;
}

QSize PictureStage::scaledSize(QSize source, int quarterTurns, QSize view) {
    const bool swap = quarterTurns % 2 == 1;
    const double turnedW = swap ? source.height() : source.width();
    const double turnedH = swap ? source.width() : source.height();
    double scale = 1.0;
    if (!view.isEmpty()) scale = std::min({1.0, view.width() / turnedW, view.height() / turnedH});
    return {std::max(1, static_cast<int>(std::lround(source.width() * scale))),
            std::max(1, static_cast<int>(std::lround(source.height() * scale)))};
}

QImage PictureStage::render(const AVFrame* frame, MediaTime time, const std::optional<VideoComposition>& composition,
                            QSize view) {
    const int turns = composition ? quarterTurns(composition->rotationDegrees) : 0;
    int width = frame->width;
    const AVRational sar = frame->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) width = static_cast<int>(std::lround(1.0 * width * sar.num / sar.den));
    const QSize size = scaledSize({width, frame->height}, turns, view);
    Pixels pixels(size.width(), size.height());
    uint8_t* dst[4] = {pixels.data, nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(pixels.stride), 0, 0, 0};
    scaler_.convert(frame, dst, stride, size.width(), size.height(), AV_PIX_FMT_RGBA, SWS_BILINEAR);
    Pixels out = turns ? turned(pixels, turns) : std::move(pixels);
    if (composition && composition->filter) {
        VideoFrame vf{VideoFrame::Format::rgba8, out.width, out.height, out.data, out.stride, time};
        composition->filter(vf);
    }
    const int w = out.width, h = out.height;
    const auto bpl = static_cast<qsizetype>(out.stride);
    uint8_t* data = out.release();
    return QImage(data, w, h, bpl, QImage::Format_RGBX8888, freePixels, data);
}

}  // namespace dorvik
