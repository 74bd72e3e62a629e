/*
 * Turns 8-bit planar 4:4:4 YUV into opaque RGBA row by row, in fixed-point arithmetic with 16
 * fractional bits. The factors are derived once per picture and passed to a row routine: the AVX2
 * one where both build and processor allow it, otherwise the portable one. Both do the same sums,
 * so the portable routine can finish a row that the vector loop began, and a change to the formula
 * has to be made in both.
 */
#include "platform/media/YuvToRgba.h"

#include <algorithm>
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define DORVIK_YUV_AVX2 1
#else
#define DORVIK_YUV_AVX2 0
#endif

namespace dorvik::ff {

namespace {

// Fixed-point factors in 1/65536, as swscale derives them for its full-chroma output.
struct Coefficients {
    int32_t y, yOffset, crv, cbu, cgu, cgv;
};

// Limited-range luma spans 219 steps from 16 to 235, so its factor is 65536 × 255 / 219 = 76309,
// and 235 comes out as 255 after rounding. The table expects chroma spanning 224 steps; full-range
// chroma spans 255, so its factors shrink by 224/255.
Coefficients coefficients(int matrix, bool fullRange) {
    const int* table = sws_getCoefficients(matrix);  // crv, cbu, cgu, cgv for limited-range chroma
    Coefficients c{1 << 16, 0, table[0], table[1], table[2], table[3]};
    if (fullRange) {
        c.crv = static_cast<int32_t>(int64_t(c.crv) * 224 / 255);
        c.cbu = static_cast<int32_t>(int64_t(c.cbu) * 224 / 255);
        c.cgu = static_cast<int32_t>(int64_t(c.cgu) * 224 / 255);
        c.cgv = static_cast<int32_t>(int64_t(c.cgv) * 224 / 255);
    } else {
        c.y = static_cast<int32_t>(int64_t(1 << 16) * 255 / 219);
        c.yOffset = 16;
    }
    return c;
}

// The shift keeps the sign, so a sum below zero ends as 0 instead of wrapping to a bright value.
inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v >> 16, 0, 255)); }

void rowPortable(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int from, int width,
                 const Coefficients& c) {
    for (int x = from; x < width; ++x) {
        // The added half makes the later shift round to the nearest value instead of down.
        const int32_t luma = (y[x] - c.yOffset) * c.y + (1 << 15);
        const int32_t cb = u[x] - 128, cr = v[x] - 128;
        uint8_t* pixel = out + 4 * x;
        pixel[0] = clampByte(luma + c.crv * cr);
        pixel[1] = clampByte(luma - c.cgu * cb - c.cgv * cr);
        pixel[2] = clampByte(luma + c.cbu * cb);
        pixel[3] = 255;
    }
}

#if DORVIK_YUV_AVX2
// Compiles just the marked functions for AVX2 while the rest keeps the build's baseline, so they
// may run only after hasAvx2() has returned true.
#define DORVIK_AVX2 __attribute__((target("avx2")))

DORVIK_AVX2 inline __m256i load8(const uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// The top 16 bits of each sum, held to 0…255.
DORVIK_AVX2 inline __m256i byte8(__m256i v) {
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Eight pixels a step; the row's last few go the portable way.
DORVIK_AVX2 void rowAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width,
                         const Coefficients& c) {
    const __m256i cy = _mm256_set1_epi32(c.y), offset = _mm256_set1_epi32(c.yOffset);
    const __m256i half = _mm256_set1_epi32(1 << 15), centre = _mm256_set1_epi32(128);
    const __m256i crv = _mm256_set1_epi32(c.crv), cbu = _mm256_set1_epi32(c.cbu);
    const __m256i cgu = _mm256_set1_epi32(c.cgu), cgv = _mm256_set1_epi32(c.cgv);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xff000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i luma = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(load8(y + x), offset), cy), half);
        const __m256i cb = _mm256_sub_epi32(load8(u + x), centre), cr = _mm256_sub_epi32(load8(v + x), centre);
        const __m256i r = byte8(_mm256_add_epi32(luma, _mm256_mullo_epi32(cr, crv)));
        const __m256i g = byte8(
            _mm256_sub_epi32(_mm256_sub_epi32(luma, _mm256_mullo_epi32(cb, cgu)), _mm256_mullo_epi32(cr, cgv)));
        const __m256i b = byte8(_mm256_add_epi32(luma, _mm256_mullo_epi32(cb, cbu)));
        // Red sits in the low byte of each 32-bit lane, which x86 stores first, so memory reads R,
        // G, B, A.
        const __m256i rgba = _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                                             _mm256_or_si256(_mm256_slli_epi32(b, 16), alpha));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), rgba);
    }
    // x is now the first pixel not yet written: for a width of 1922 the loop covers 1920 and two
    // remain here.
    rowPortable(y, u, v, out, x, width, c);
}

bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace

void yuv444ToRgba(const AVFrame* src, AVFrame* dst, int matrix, bool fullRange) {
    const Coefficients c = coefficients(matrix, fullRange);
    const int width = std::min(src->width, dst->width), height = std::min(src->height, dst->height);
    for (int row = 0; row < height; ++row) {
        const uint8_t* y = src->data[0] + static_cast<std::ptrdiff_t>(row) * src->linesize[0];
        const uint8_t* u = src->data[1] + static_cast<std::ptrdiff_t>(row) * src->linesize[1];
        const uint8_t* v = src->data[2] + static_cast<std::ptrdiff_t>(row) * src->linesize[2];
        uint8_t* out = dst->data[0] + static_cast<std::ptrdiff_t>(row) * dst->linesize[0];
#if DORVIK_YUV_AVX2
        if (hasAvx2()) {
            rowAvx2(y, u, v, out, width, c);
            continue;
        }
#endif
        rowPortable(y, u, v, out, 0, width, c);
    }
}

}  // namespace dorvik::ff
