#include "color/engine/GradeLUT.h"

#include "color/engine/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dorvik {
namespace {

// The four corners and weights of the tetrahedron that holds a colour, as offsets in floats from the
// table's start: walk from the base corner along the axis of the largest fraction, then the middle one, to the
// far corner. Selected without branches, because neighbouring pixels of real pictures order their fractions
// unpredictably and a mispredicted jump costs more than the interpolation: the compiler turns `&&` and `?:`
// on floats into jumps, so the axes are picked by arithmetic on the comparisons' 0 or 1. Ties may go either
// way: the corner they decide gets a weight of zero.
struct Tetrahedron {
    int c0, c1, c2, c3;
    float w0, w1, w2, w3;
};

inline Tetrahedron locate(int base, float fr, float fg, float fb, int sr, int sg, int sb) {
    const int rg = fr >= fg, rb = fr >= fb, gb = fg >= fb;
    const int redIsMax = rg & rb, greenIsMax = (redIsMax ^ 1) & gb;
    const int maxStep = redIsMax * sr + greenIsMax * sg + (1 - redIsMax - greenIsMax) * sb;
    const int blueIsMin = gb & rb, greenIsMin = (blueIsMin ^ 1) & rg;
    const int minStep = blueIsMin * sb + greenIsMin * sg + (1 - blueIsMin - greenIsMin) * sr;
    const float hi = std::max(fr, std::max(fg, fb));
    const float lo = std::min(fr, std::min(fg, fb));
    const float mid = std::max(std::min(fr, fg), std::min(std::max(fr, fg), fb));
    const int c3 = base + sr + sg + sb;
    return {base, base + maxStep, c3 - minStep, c3, 1 - hi, hi - mid, mid - lo, lo};
}

// Lattice position of one 8-bit value on each axis, computed once per call.
struct AxisTable {
    int offset[3][256];  // in floats, per axis (red, green, blue)
    float fraction[256];
};

void fillAxisTable(AxisTable& t, int size) {
    const int strides[3] = {4, 4 * size, 4 * size * size};
    const float scale = static_cast<float>(size - 1) / 255.0f;
    for (int v = 0; v < 256; ++v) {
        const float scaled = static_cast<float>(v) * scale;
        const int index = std::min(static_cast<int>(scaled), size - 2);
        t.fraction[v] = scaled - static_cast<float>(index);
        for (int a = 0; a < 3; ++a) t.offset[a][v] = index * strides[a];
    }
}

#if defined(__SSE2__)
inline __m128 interpolate(const float* lut, const Tetrahedron& t) {
    __m128 v = _mm_mul_ps(_mm_loadu_ps(lut + t.c0), _mm_set1_ps(t.w0));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(lut + t.c1), _mm_set1_ps(t.w1)));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(lut + t.c2), _mm_set1_ps(t.w2)));
    return _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(lut + t.c3), _mm_set1_ps(t.w3)));
}
#endif

inline std::array<float, 3> interpolateScalar(const float* lut, const Tetrahedron& t) {
    std::array<float, 3> out;
    for (int c = 0; c < 3; ++c)
        out[c] = lut[t.c0 + c] * t.w0 + lut[t.c1 + c] * t.w1 + lut[t.c2 + c] * t.w2 + lut[t.c3 + c] * t.w3;
    return out;
}

inline uint8_t toByte(float v) {
    v = v * 255.0f + 0.5f;
    return v >= 255.0f ? 255 : (v > 0.0f ? static_cast<uint8_t>(v) : 0);
}

inline uint16_t toWord(float v) {
    v = v * 65535.0f + 0.5f;
    return v >= 65535.0f ? 65535 : (v > 0.0f ? static_cast<uint16_t>(v) : 0);
}

// 8-bit pixels; `redAt` is the byte of red (0 for RGBA, 2 for BGRA), blue sits at 2 − redAt.
template <int redAt>
void applyRows8(const float* lut, int size, const AxisTable& axes, const PixelBuffer& px, int y0, int y1) {
    constexpr int blueAt = 2 - redAt;
    const int sr = 4, sg = 4 * size, sb = 4 * size * size;
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = px.row(y);
        for (int x = 0; x < px.width; ++x, p += 4) {
            const int r = p[redAt], g = p[1], b = p[blueAt];
            const Tetrahedron t = locate(axes.offset[0][r] + axes.offset[1][g] + axes.offset[2][b],
                                         axes.fraction[r], axes.fraction[g], axes.fraction[b], sr, sg, sb);
#if defined(__SSE2__)
            __m128 v = interpolate(lut, t);
            if constexpr (redAt == 2) v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
            // Round to nearest, then saturate to 0…255 through the two packs.
            const __m128i i32 = _mm_cvtps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
            const __m128i i16 = _mm_packs_epi32(i32, i32);
            const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(i16, i16)));
            uint32_t source;
            std::memcpy(&source, p, 4);
            const uint32_t out = (packed & 0x00FFFFFFu) | (source & 0xFF000000u);
            std::memcpy(p, &out, 4);
#else
            const auto v = interpolateScalar(lut, t);
            p[redAt] = toByte(v[0]);
            p[1] = toByte(v[1]);
            p[blueAt] = toByte(v[2]);
#endif
        }
    }
}

void applyRows16(const float* lut, int size, const PixelBuffer& px, int y0, int y1) {
    const int sr = 4, sg = 4 * size, sb = 4 * size * size;
    const float scale = static_cast<float>(size - 1) / 65535.0f;
    const int last = size - 2;
    for (int y = y0; y < y1; ++y) {
        auto* p = reinterpret_cast<uint16_t*>(px.row(y));
        for (int x = 0; x < px.width; ++x, p += 4) {
#if defined(__SSE2__)
            // Index and fraction of all three channels at once.
            const __m128i words = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                     _mm_setzero_si128());
            const __m128 scaled = _mm_mul_ps(_mm_cvtepi32_ps(words), _mm_set1_ps(scale));
            __m128i index = _mm_cvttps_epi32(scaled);
            const __m128i beyond = _mm_cmpgt_epi32(index, _mm_set1_epi32(last));
            index = _mm_or_si128(_mm_andnot_si128(beyond, index), _mm_and_si128(beyond, _mm_set1_epi32(last)));
            alignas(16) int32_t i[4];
            alignas(16) float f[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
            _mm_store_ps(f, _mm_sub_ps(scaled, _mm_cvtepi32_ps(index)));
            const Tetrahedron t = locate(i[0] * sr + i[1] * sg + i[2] * sb, f[0], f[1], f[2], sr, sg, sb);
#else
            const float fr = p[0] * scale, fg = p[1] * scale, fb = p[2] * scale;
            const int ir = std::min(static_cast<int>(fr), last);
            const int ig = std::min(static_cast<int>(fg), last);
            const int ib = std::min(static_cast<int>(fb), last);
            const Tetrahedron t =
                locate(ir * sr + ig * sg + ib * sb, fr - ir, fg - ig, fb - ib, sr, sg, sb);
#endif
#if defined(__SSE2__)
            const __m128 v = _mm_min_ps(_mm_max_ps(_mm_mul_ps(interpolate(lut, t), _mm_set1_ps(65535.0f)),
                                                   _mm_setzero_ps()),
                                        _mm_set1_ps(65535.0f));
            alignas(16) int32_t out[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_cvtps_epi32(v));
            p[0] = static_cast<uint16_t>(out[0]);
            p[1] = static_cast<uint16_t>(out[1]);
            p[2] = static_cast<uint16_t>(out[2]);
#else
            const auto v = interpolateScalar(lut, t);
            p[0] = toWord(v[0]);
            p[1] = toWord(v[1]);
            p[2] = toWord(v[2]);
#endif
        }
    }
}

}  // namespace

GradeLUT GradeLUT::bake(WorkerPool& pool, int size, const std::function<Rgb(double, double, double)>& grade) {
    GradeLUT lut;
    lut.size_ = size;
    lut.cells_.assign(static_cast<size_t>(size) * size * size * 4, 0.0f);
    const double step = 1.0 / (size - 1);
    // One blue slice per range: the grade is evaluated tens of thousands of times.
    pool.parallelFor(size, size, 0, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b)
            for (int g = 0; g < size; ++g)
                for (int r = 0; r < size; ++r) {
                    const Rgb v = grade(r * step, g * step, b * step);
                    float* cell = &lut.cells_[((static_cast<size_t>(b) * size + g) * size + r) * 4];
                    // Bounded far beyond any output so that the integer conversions of `apply` cannot wrap.
                    for (int c = 0; c < 3; ++c)
                        cell[c] = std::isnan(v[c]) ? 0.0f : static_cast<float>(std::clamp(v[c], -65536.0, 65536.0));
                }
    });
    return lut;
}

std::array<float, 3> GradeLUT::at(int r, int g, int b) const {
    const float* cell = &cells_[((static_cast<size_t>(b) * size_ + g) * size_ + r) * 4];
    return {cell[0], cell[1], cell[2]};
}

std::array<float, 3> GradeLUT::sample(float r, float g, float b) const {
    const int last = size_ - 2;
    auto axis = [&](float v, int& index) {
        const float scaled = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(size_ - 1);
        index = std::min(static_cast<int>(scaled), last);
        return scaled - static_cast<float>(index);
    };
    int ir, ig, ib;
    const float fr = axis(r, ir), fg = axis(g, ig), fb = axis(b, ib);
    const int sr = 4, sg = 4 * size_, sb = 4 * size_ * size_;
    return interpolateScalar(cells_.data(), locate(ir * sr + ig * sg + ib * sb, fr, fg, fb, sr, sg, sb));
}

void GradeLUT::apply(WorkerPool& pool, const PixelBuffer& pixels, int maxThreads) const {
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0 || size_ < 2) return;
    // Small images (thumbnails) are not worth waking other threads for.
    const long long pixelCount = static_cast<long long>(pixels.width) * pixels.height;
    const int threads = pixelCount < 65536 ? 1 : (maxThreads > 0 ? maxThreads : pool.concurrency());
    const int chunks = std::min(pixels.height, threads * 4);
    const float* lut = cells_.data();
    if (pixels.format == PixelFormat::rgba16) {
        pool.parallelFor(pixels.height, chunks, threads,
                         [&](int y0, int y1) { applyRows16(lut, size_, pixels, y0, y1); });
        return;
    }
    AxisTable axes;
    fillAxisTable(axes, size_);
    if (pixels.format == PixelFormat::bgra8)
        pool.parallelFor(pixels.height, chunks, threads,
                         [&](int y0, int y1) { applyRows8<2>(lut, size_, axes, pixels, y0, y1); });
    else
        pool.parallelFor(pixels.height, chunks, threads,
                         [&](int y0, int y1) { applyRows8<0>(lut, size_, axes, pixels, y0, y1); });
}

}  // namespace dorvik
