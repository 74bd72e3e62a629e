#include "color/engine/QImageGrading.h"

#include "platform/WorkerPool.h"
#include "platform/JPEGBandReader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <optional>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dorvik {
namespace {

static_assert(std::endian::native == std::endian::little, "32-bit image formats are taken as BGRA in memory");

// The format the pixels are graded in, and what the image must be converted to first.
struct Plan {
    QImage::Format convertTo;
    PixelFormat pixels;
};

Plan planFor(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32: return {image.format(), PixelFormat::bgra8};
        case QImage::Format_ARGB32_Premultiplied: return {QImage::Format_ARGB32, PixelFormat::bgra8};
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888: return {image.format(), PixelFormat::rgba8};
        case QImage::Format_RGBA8888_Premultiplied: return {QImage::Format_RGBA8888, PixelFormat::rgba8};
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64: return {image.format(), PixelFormat::rgba16};
        case QImage::Format_RGBA64_Premultiplied: return {QImage::Format_RGBA64, PixelFormat::rgba16};
        default:
            return {image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32, PixelFormat::bgra8};
    }
}

// Grades a JPEG's rows while it decodes. Whichever thread starts first decodes; the others grade each band of
// rows once it is final, and the decoder joins them when it is done. A grader waits only while the decoder is
// running on another thread, so the loop finishes even when the pool has no thread to spare.
class GradeWhileDecoding {
public:
    GradeWhileDecoding(std::string_view bytes, const GradeLUT& lut, WorkerPool& pool)
        : bytes_(bytes), lut_(lut), pool_(pool) {}

    // The graded picture, or nothing when the bytes are not a JPEG read this way.
    std::optional<QImage> run() {
        const int threads = std::min(kThreads, pool_.concurrency());
        pool_.parallelFor(threads, threads, threads, [this](int first, int last) {
            for (int i = first; i < last; ++i) {
                if (!decoderTaken_.exchange(true, std::memory_order_acq_rel)) decode();
                grade();
            }
        });
        if (!decoded_) return std::nullopt;
        return std::move(image_);
    }

private:
    // Rows graded at a time: the last band is graded after the last rows decode, so it should be short.
    static constexpr int kBandRows = 4;
    // The decoder and three graders: with two, the graders fall behind while the table is cold; with more,
    // they mostly wait.
    static constexpr int kThreads = 4;

    void decode() {
        decoded_ = JPEGBandReader::decode(bytes_, image_, [this](int rows) {
            if (!pixels_.data)
                pixels_ = {image_.bits(), image_.width(), image_.height(), image_.bytesPerLine(), PixelFormat::bgra8};
            rowsReady_.store(rows, std::memory_order_release);
        });
        decoderDone_.store(true, std::memory_order_release);
    }

    void grade() {
        for (;;) {
            // Read in this order: once the decoder is done, the count read after it is final.
            const bool done = decoderDone_.load(std::memory_order_acquire);
            if (done && !decoded_) return;
            const int ready = rowsReady_.load(std::memory_order_acquire);
            int start = nextRow_.load(std::memory_order_relaxed);
            if (start >= ready && done) return;
            // Whole bands while the decoder runs, whatever is left once it is done.
            if (start >= ready || (!done && ready - start < kBandRows && ready < pixels_.height)) {
                wait();
                continue;
            }
            const int end = std::min(start + kBandRows, ready);
            if (!nextRow_.compare_exchange_weak(start, end, std::memory_order_relaxed)) continue;
            PixelBuffer band = pixels_;
            band.data = pixels_.row(start);
            band.height = end - start;
            lut_.apply(pool_, band, 1);
        }
    }

    // Spins: a wait lasts while the decoder makes the next few rows, microseconds, and a grader that gave up
    // the processor could stay off it for a whole time slice and hold up the end of the loop.
    static void wait() {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }

    std::string_view bytes_;
    const GradeLUT& lut_;
    WorkerPool& pool_;
    QImage image_;
    PixelBuffer pixels_;  // set before the first rows are announced
    bool decoded_ = false;  // set before the decoder is marked done
    std::atomic<bool> decoderTaken_{false};
    std::atomic<bool> decoderDone_{false};
    std::atomic<int> rowsReady_{0};
    std::atomic<int> nextRow_{0};  // the first row no grader has taken
};

}  // namespace

QImage gradedImage(QImage image, const ColorAdjustment& adjustment, ColorRenderService& service) {
    if (image.isNull()) return image;
    const auto lut = service.prepare(adjustment);
    if (!lut) return image;
    const Plan plan = planFor(image);
    // bits() copies the pixels only when another image still shares them.
    QImage out = image.format() == plan.convertTo ? std::move(image) : image.convertToFormat(plan.convertTo);
    lut->apply(service.pool(), {out.bits(), out.width(), out.height(), out.bytesPerLine(), plan.pixels});
    return out;
}

QImage decodeGradedImage(std::string_view bytes, const ColorAdjustment& adjustment, ColorRenderService& service,
                         const char* format) {
    if (const auto lut = service.prepare(adjustment)) {
        if (std::optional<QImage> graded = GradeWhileDecoding(bytes, *lut, service.pool()).run()) return *std::move(graded);
    }
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), format);
    return gradedImage(std::move(image), adjustment, service);
}

}  // namespace dorvik
