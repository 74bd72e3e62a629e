#include "platform/media/PictureStage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

template <typename Pixel>
void turnPixels(const uint8_t* src, std::ptrdiff_t srcStride, int width, int height, int turns, uint8_t* dst,
                std::ptrdiff_t dstStride) {
    const auto out = [&](int y) { return reinterpret_cast<Pixel*>(dst + y * dstStride); };
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const Pixel*>(src + y * srcStride);
        for (int x = 0; x < width; ++x) {
            switch (turns) {
                case 1:
                    out(x)[height - 1 - y] = in[x];
                    break;
                case 2:
                    out(height - 1 - y)[width - 1 - x] = in[x];
                    break;
                default:
                    out(width - 1 - x)[y] = in[x];
                    break;
            }
        }
    }
}

// Whether every plane of `format` holds one plain sample per pixel in native byte order (yuv420p and kin),
// the layout `halve` averages directly.
bool plainPlanar(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                           AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_FLOAT)))
        return false;
    for (int i = 0; i < d->nb_components; ++i) {
        const AVComponentDescriptor& c = d->comp[i];
        if (c.offset != 0 || c.shift != 0 || c.depth > 16 || c.step != (c.depth > 8 ? 2 : 1)) return false;
    }
    return true;
}

// Each output sample the rounded mean of the 2×2 block it covers; the last row and column repeat at odd sizes.
template <typename Sample>
void halvePlane(const uint8_t* src, std::ptrdiff_t srcStride, int srcW, int srcH, uint8_t* dst,
                std::ptrdiff_t dstStride, int dstW, int dstH) {
    for (int y = 0; y < dstH; ++y) {
        const auto* a = reinterpret_cast<const Sample*>(src + std::min(2 * y, srcH - 1) * srcStride);
        const auto* b = reinterpret_cast<const Sample*>(src + std::min(2 * y + 1, srcH - 1) * srcStride);
        auto* out = reinterpret_cast<Sample*>(dst + y * dstStride);
        const int whole = std::min(dstW, srcW / 2);
        for (int x = 0; x < whole; ++x)
            out[x] = static_cast<Sample>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
        for (int x = whole; x < dstW; ++x) {
            const int l = std::min(2 * x, srcW - 1), r = std::min(2 * x + 1, srcW - 1);
            out[x] = static_cast<Sample>((a[l] + a[r] + b[l] + b[r] + 2) >> 2);
        }
    }
}

// `frame` at half its size in its own format: a 4K picture halves in a millisecond or two where a general
// scale takes tens of them. `frame` must be plainPlanar.
ff::FramePtr halve(const AVFrame* frame) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    ff::FramePtr out = ff::makeFrame();
    out->format = frame->format;
    // Even sizes, rounded up: 4:2:0 chroma stays whole.
    out->width = std::max(2, (frame->width + 3) / 4 * 2);
    out->height = std::max(2, (frame->height + 3) / 4 * 2);
    if (av_frame_get_buffer(out.get(), 0) < 0 || av_frame_copy_props(out.get(), frame) < 0)
        throw MediaError(MediaError::Kind::decodeFailed, "Not enough memory to show the picture.");
    bool done[4] = {};
    for (int i = 0; i < d->nb_components; ++i) {
        const int plane = d->comp[i].plane;
        if (done[plane]) continue;
        done[plane] = true;
        const bool chroma = (i == 1 || i == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB);
        const int sx = chroma ? d->log2_chroma_w : 0, sy = chroma ? d->log2_chroma_h : 0;
        const int srcW = AV_CEIL_RSHIFT(frame->width, sx), srcH = AV_CEIL_RSHIFT(frame->height, sy);
        const int dstW = AV_CEIL_RSHIFT(out->width, sx), dstH = AV_CEIL_RSHIFT(out->height, sy);
        if (d->comp[i].depth > 8)
            halvePlane<uint16_t>(frame->data[plane], frame->linesize[plane], srcW, srcH, out->data[plane],
                                 out->linesize[plane], dstW, dstH);
        else
            halvePlane<uint8_t>(frame->data[plane], frame->linesize[plane], srcW, srcH, out->data[plane],
                                out->linesize[plane], dstW, dstH);
    }
    return out;
}

}  // namespace

PictureStage::PictureStage() : pool_(std::make_shared<BufferPool>()) {}
PictureStage::~PictureStage() = default;

void PictureStage::turn(const uint8_t* src, std::ptrdiff_t srcStride, int width, int height, int bytesPerPixel,
                        int turns, uint8_t* dst, std::ptrdiff_t dstStride) {
    if (bytesPerPixel == 8)
        turnPixels<uint64_t>(src, srcStride, width, height, turns, dst, dstStride);
    else
        turnPixels<uint32_t>(src, srcStride, width, height, turns, dst, dstStride);
}

ff::FramePtr PictureStage::cropped(const AVFrame* frame, const PictureRecipe::Plan& plan) {
    if (!plan.cropped) return nullptr;
    ff::FramePtr part(av_frame_clone(frame));
    if (!part) throw MediaError(MediaError::Kind::decodeFailed, "Not enough memory to show the picture.");
    part->crop_left = static_cast<size_t>(plan.cropX);
    part->crop_top = static_cast<size_t>(plan.cropY);
    part->crop_right = static_cast<size_t>(frame->width - plan.cropX - plan.cropWidth);
    part->crop_bottom = static_cast<size_t>(frame->height - plan.cropY - plan.cropHeight);
    if (av_frame_apply_cropping(part.get(), AV_FRAME_CROP_UNALIGNED) < 0)
        throw MediaError(MediaError::Kind::decodeFailed, "Cannot crop the picture.");
    return part;
}

PictureRecipe::Plan PictureStage::planFor(const AVFrame* frame, MediaTime time, const PictureRecipe& recipe, QSize view) {
    const AVRational sar = frame->sample_aspect_ratio;
    PictureRecipe::Plan plan = recipe.plan(frame->width, frame->height, time, sar.num, sar.den);
    if (!view.isEmpty()) {
        // The view shrinks the recipe's output further, keeping its shape.
        const auto [w, h] = plan.turnedSize();
        const auto [fw, fh] = PictureFit::inside(view.width(), view.height()).apply(w, h);
        plan.width = plan.quarterTurns % 2 ? fh : fw;
        plan.height = plan.quarterTurns % 2 ? fw : fh;
    }
    return plan;
}

ff::FramePtr PictureStage::shrunk(ff::Scaler& scaler, const AVFrame* frame, MediaTime time, const PictureRecipe* recipe,
                                  QSize view) {
    static const PictureRecipe kWhole;
    const PictureRecipe::Plan plan = planFor(frame, time, recipe ? *recipe : kWhole, view);
    if (plan.cropWidth <= 0 || plan.cropHeight <= 0) return nullptr;
    // One factor for both axes keeps the pixels' shape; the larger keeps every drawn pixel's detail.
    const double factor = std::max(static_cast<double>(plan.width) / plan.cropWidth,
                                   static_cast<double>(plan.height) / plan.cropHeight);
    if (factor > 0.75) return nullptr;
    if (factor <= 0.5 && plainPlanar(static_cast<AVPixelFormat>(frame->format))) {
        // Halved as often as the picture stays at least its drawn size: held a little larger, made far sooner.
        ff::FramePtr out = halve(frame);
        for (double left = factor * 2; left <= 0.5; left *= 2) out = halve(out.get());
        return out;
    }
    // Even sizes, rounded up: 4:2:0 chroma stays whole and the drawn part never falls below its drawn size.
    const auto even = [&](int side) { return std::max(2, static_cast<int>(std::ceil(side * factor / 2)) * 2); };
    ff::FramePtr out = ff::makeFrame();
    out->format = frame->format;
    out->width = even(frame->width);
    out->height = even(frame->height);
    if (av_frame_get_buffer(out.get(), 0) < 0 || av_frame_copy_props(out.get(), frame) < 0)
        throw MediaError(MediaError::Kind::decodeFailed, "Not enough memory to show the picture.");
    scaler.convert(frame, out.get(), SWS_BILINEAR);
    return out;
}

QImage PictureStage::render(const AVFrame* frame, MediaTime time, const PictureRecipe* recipe, QSize view) {
    static const PictureRecipe kWhole;
    const PictureRecipe& r = recipe ? *recipe : kWhole;
    const PictureRecipe::Plan plan = planFor(frame, time, r, view);
    const ff::FramePtr part = cropped(frame, plan);
    Pixels pixels(pool_, plan.width, plan.height);
    uint8_t* dst[4] = {pixels.data, nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(pixels.stride), 0, 0, 0};
    scaler_.convert(part ? part.get() : frame, dst, stride, plan.width, plan.height, AV_PIX_FMT_RGBA, SWS_BILINEAR);
    const int turns = plan.quarterTurns;
    std::optional<Pixels> turned;
    if (turns) {
        const bool swap = turns % 2 == 1;
        turned.emplace(pool_, swap ? pixels.height : pixels.width, swap ? pixels.width : pixels.height);
        turn(pixels.data, pixels.stride, pixels.width, pixels.height, 4, turns, turned->data, turned->stride);
    }
    Pixels out = turned ? std::move(*turned) : std::move(pixels);
    if (r.grade) {
        VideoFrame vf{VideoFrame::Format::rgba8, out.width, out.height, out.data, out.stride, time};
        r.grade(vf);
    }
    auto* owned = new Pixels(std::move(out));
    return QImage(owned->data, owned->width, owned->height, static_cast<qsizetype>(owned->stride),
                  QImage::Format_RGBX8888, releasePixels, owned);
}

}  // namespace dorvik
