#include "platform/media/PictureStage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <utility>

namespace dorvik {

// Pixel buffers to draw in again. Fresh memory for every picture costs more than the conversion itself (the
// kernel maps and clears every page), so the buffers of pictures the views let go of come back here.
class PictureStage::BufferPool {
public:
    ~BufferPool() {
        for (auto& [bytes, data] : free_) std::free(data);
    }
    uint8_t* take(size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                if (it->first != bytes) continue;
                uint8_t* data = it->second;
                free_.erase(it);
                return data;
            }
        }
        auto* data = static_cast<uint8_t*>(std::aligned_alloc(64, bytes));
        if (!data) throw MediaError(MediaError::Kind::decodeFailed, "Not enough memory to show the picture.");
        return data;
    }
    void give(size_t bytes, uint8_t* data) {
        std::lock_guard lock(mutex_);
        if (free_.size() < kKept) {
            free_.emplace_back(bytes, data);
        } else {
            std::free(data);
        }
    }

private:
    static constexpr size_t kKept = 8;  // the pictures in flight between the render side and the views
    std::mutex mutex_;
    std::vector<std::pair<size_t, uint8_t*>> free_;
};

namespace {

using BufferPool = PictureStage::BufferPool;

// A pixel buffer from the pool, given back when it goes; a QImage takes it over for the picture it shows.
struct Pixels {
    std::shared_ptr<BufferPool> pool;
    uint8_t* data = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;

    Pixels(std::shared_ptr<BufferPool> from, int w, int h)
        : pool(std::move(from)), width(w), height(h), stride((static_cast<std::ptrdiff_t>(w) * 4 + 63) / 64 * 64) {
        data = pool->take(bytes());
    }
    Pixels(Pixels&& o) noexcept
        : pool(std::move(o.pool)), data(std::exchange(o.data, nullptr)), width(o.width), height(o.height), stride(o.stride) {}
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    ~Pixels() {
        if (data) pool->give(bytes(), data);
    }
    size_t bytes() const { return static_cast<size_t>(stride) * height; }
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(data + y * stride); }
};

void releasePixels(void* pixels) { delete static_cast<Pixels*>(pixels); }

// Turns `src` clockwise by `turns` quarter turns into a new buffer.
Pixels turned(const Pixels& src, int turns) {
    const bool swap = turns % 2 == 1;
    Pixels dst(src.pool, swap ? src.height : src.width, swap ? src.width : src.height);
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

PictureStage::PictureStage() : pool_(std::make_shared<BufferPool>()) {}
PictureStage::~PictureStage() = default;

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
    Pixels pixels(pool_, size.width(), size.height());
    uint8_t* dst[4] = {pixels.data, nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(pixels.stride), 0, 0, 0};
    scaler_.convert(frame, dst, stride, size.width(), size.height(), AV_PIX_FMT_RGBA, SWS_BILINEAR);
    Pixels out = turns ? turned(pixels, turns) : std::move(pixels);
    if (composition && composition->filter) {
        VideoFrame vf{VideoFrame::Format::rgba8, out.width, out.height, out.data, out.stride, time};
        composition->filter(vf);
    }
    auto* owned = new Pixels(std::move(out));
    return QImage(owned->data, owned->width, owned->height, static_cast<qsizetype>(owned->stride),
                  QImage::Format_RGBX8888, releasePixels, owned);
}

}  // namespace dorvik
