#include "color/engine/GradeLUT.h"

#include "platform/WorkerPool.h"
#include "platform/base/StopFlag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define DORVIK_GRADE_AVX2 1
#else
#define DORVIK_GRADE_AVX2 0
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

// One 8-bit pixel; `redAt` is the byte of red (0 for RGBA, 2 for BGRA), blue sits at 2 − redAt.
template <int redAt>
inline void applyPixel8(const float* lut, const AxisTable& axes, int sr, int sg, int sb, uint8_t* p) {
    constexpr int blueAt = 2 - redAt;
    const int r = p[redAt], g = p[1], b = p[blueAt];
    const Tetrahedron t = locate(axes.offset[0][r] + axes.offset[1][g] + axes.offset[2][b], axes.fraction[r],
                                 axes.fraction[g], axes.fraction[b], sr, sg, sb);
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

template <int redAt>
void applyRows8(const float* lut, int size, const AxisTable& axes, const PixelBuffer& px, int y0, int y1) {
    const int sr = 4, sg = 4 * size, sb = 4 * size * size;
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = px.row(y);
        for (int x = 0; x < px.width; ++x, p += 4) applyPixel8<redAt>(lut, axes, sr, sg, sb, p);
    }
}

#if DORVIK_GRADE_AVX2
// Eight 8-bit pixels at a time: their tetrahedra are found together, then each pair of pixels is interpolated
// in one register from its corners' four floats. Gathering the channels instead costs more than the loads it
// saves. Every step is the one-pixel path's float arithmetic in the same order (the lattice position as
// `fillAxisTable` computes it, no fused multiply-add) with the same rounding and packs, so both give the same
// bytes.

// Lattice fraction of one channel's 8-bit values; adds their index times `stride` to `offset`.
__attribute__((target("avx2"))) inline __m256 axis8(__m256i values, __m256 scale, __m256i last, __m256i stride,
                                                    __m256i& offset) {
    const __m256 scaled = _mm256_mul_ps(_mm256_cvtepi32_ps(values), scale);
    const __m256i index = _mm256_min_epi32(_mm256_cvttps_epi32(scaled), last);
    offset = _mm256_add_epi32(offset, _mm256_mullo_epi32(index, stride));
    return _mm256_sub_ps(scaled, _mm256_cvtepi32_ps(index));
}

// Pixels `pixel` and `pixel` + 1 of eight: their corner offsets and weights in, red, green, blue and the unused
// column out as rounded codes, the first pixel in the low half.
__attribute__((target("avx2"))) inline __m256i interpolatePair(const float* lut, const int32_t (&corners)[4][8],
                                                               const __m256 (&weights)[4], int pixel) {
    const __m256i pick = _mm256_setr_epi32(pixel, pixel, pixel, pixel, pixel + 1, pixel + 1, pixel + 1, pixel + 1);
    __m256 v;
    for (int k = 0; k < 4; ++k) {
        const __m256 corner = _mm256_loadu2_m128(lut + corners[k][pixel + 1], lut + corners[k][pixel]);
        const __m256 term = _mm256_mul_ps(corner, _mm256_permutevar8x32_ps(weights[k], pick));
        v = k == 0 ? term : _mm256_add_ps(v, term);
    }
    return _mm256_cvtps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)));
}

template <int redAt>
__attribute__((target("avx2"))) void applyRows8Avx2(const float* lut, int size, const AxisTable& axes,
                                                     const PixelBuffer& px, int y0, int y1) {
    constexpr int blueAt = 2 - redAt;
    const int sr = 4, sg = 4 * size, sb = 4 * size * size;
    const __m256i stepR = _mm256_set1_epi32(sr), stepG = _mm256_set1_epi32(sg), stepB = _mm256_set1_epi32(sb);
    const __m256i farStep = _mm256_set1_epi32(sr + sg + sb), last = _mm256_set1_epi32(size - 2);
    const __m256i byteMask = _mm256_set1_epi32(0xFF), alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256 scale = _mm256_set1_ps(static_cast<float>(size - 1) / 255.0f), one = _mm256_set1_ps(1.0f);
    const __m256i redBlueSwap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5,
                                                 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = px.row(y);
        int x = 0;
        for (; x + 8 <= px.width; x += 8, p += 32) {
            const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            __m256i base = _mm256_setzero_si256();
            const __m256i r = _mm256_and_si256(_mm256_srli_epi32(source, 8 * redAt), byteMask);
            const __m256i g = _mm256_and_si256(_mm256_srli_epi32(source, 8), byteMask);
            const __m256i b = _mm256_and_si256(_mm256_srli_epi32(source, 8 * blueAt), byteMask);
            const __m256 fr = axis8(r, scale, last, stepR, base), fg = axis8(g, scale, last, stepG, base),
                         fb = axis8(b, scale, last, stepB, base);
            // The tetrahedron, as `locate` picks it: masks in place of its 0-or-1 comparisons.
            const __m256 rg = _mm256_cmp_ps(fr, fg, _CMP_GE_OQ), rb = _mm256_cmp_ps(fr, fb, _CMP_GE_OQ),
                         gb = _mm256_cmp_ps(fg, fb, _CMP_GE_OQ);
            const __m256i redIsMax = _mm256_castps_si256(_mm256_and_ps(rg, rb));
            const __m256i greenIsMax = _mm256_andnot_si256(redIsMax, _mm256_castps_si256(gb));
            const __m256i maxStep = _mm256_blendv_epi8(_mm256_blendv_epi8(stepB, stepG, greenIsMax), stepR, redIsMax);
            const __m256i blueIsMin = _mm256_castps_si256(_mm256_and_ps(gb, rb));
            const __m256i greenIsMin = _mm256_andnot_si256(blueIsMin, _mm256_castps_si256(rg));
            const __m256i minStep = _mm256_blendv_epi8(_mm256_blendv_epi8(stepR, stepG, greenIsMin), stepB, blueIsMin);
            const __m256 hi = _mm256_max_ps(fr, _mm256_max_ps(fg, fb));
            const __m256 lo = _mm256_min_ps(fr, _mm256_min_ps(fg, fb));
            const __m256 mid = _mm256_max_ps(_mm256_min_ps(fr, fg), _mm256_min_ps(_mm256_max_ps(fr, fg), fb));
            const __m256i c3 = _mm256_add_epi32(base, farStep);
            alignas(32) int32_t corners[4][8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(corners[0]), base);
            _mm256_store_si256(reinterpret_cast<__m256i*>(corners[1]), _mm256_add_epi32(base, maxStep));
            _mm256_store_si256(reinterpret_cast<__m256i*>(corners[2]), _mm256_sub_epi32(c3, minStep));
            _mm256_store_si256(reinterpret_cast<__m256i*>(corners[3]), c3);
            const __m256 weights[4] = {_mm256_sub_ps(one, hi), _mm256_sub_ps(hi, mid), _mm256_sub_ps(mid, lo), lo};
            // Saturated to 0…255 by the packs, as one pixel at a time; the packs work within each half, which
            // leaves the pixels in the order 0, 2, 4, 6, 1, 3, 5, 7.
            const __m256i words01 = _mm256_packs_epi32(interpolatePair(lut, corners, weights, 0),
                                                       interpolatePair(lut, corners, weights, 2));
            const __m256i words23 = _mm256_packs_epi32(interpolatePair(lut, corners, weights, 4),
                                                       interpolatePair(lut, corners, weights, 6));
            __m256i codes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words01, words23),
                                                        _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
            if constexpr (redAt == 2) codes = _mm256_shuffle_epi8(codes, redBlueSwap);
            const __m256i out = _mm256_or_si256(_mm256_andnot_si256(alphaMask, codes), _mm256_and_si256(source, alphaMask));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
        }
        for (; x < px.width; ++x, p += 4) applyPixel8<redAt>(lut, axes, sr, sg, sb, p);
    }
}
#endif

#if DORVIK_GRADE_AVX2
// Sixteen 8-bit pixels at a time, four interpolated in one register: the eight-pixel kernel's steps and order
// on registers twice as wide. Every float operation is written with its rounding named, which keeps the
// compiler from fusing a multiply and an add (these processors have fused ones), so the bytes stay the same.
#define DORVIK_AVX512 __attribute__((target("avx512f")))
// GCC 12 takes the deliberately undefined lanes inside its AVX-512 intrinsics for uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

DORVIK_AVX512 inline __m512 mul16(__m512 a, __m512 b) { return _mm512_mul_round_ps(a, b, _MM_FROUND_CUR_DIRECTION); }
DORVIK_AVX512 inline __m512 add16(__m512 a, __m512 b) { return _mm512_add_round_ps(a, b, _MM_FROUND_CUR_DIRECTION); }
DORVIK_AVX512 inline __m512 sub16(__m512 a, __m512 b) { return _mm512_sub_round_ps(a, b, _MM_FROUND_CUR_DIRECTION); }

DORVIK_AVX512 inline __m512 axis16(__m512i values, __m512 scale, __m512i last, __m512i stride, __m512i& offset) {
    const __m512 scaled = mul16(_mm512_cvtepi32_ps(values), scale);
    const __m512i index = _mm512_min_epi32(_mm512_cvttps_epi32(scaled), last);
    offset = _mm512_add_epi32(offset, _mm512_mullo_epi32(index, stride));
    return sub16(scaled, _mm512_cvtepi32_ps(index));
}

// One corner's four floats for each of pixels `pixel` … `pixel` + 3, times their weights.
DORVIK_AVX512 inline __m512 cornerTerm(const float* lut, const int32_t (&corner)[16], __m512 weights, __m512i pick,
                                       int pixel) {
    __m512 values = _mm512_broadcast_f32x4(_mm_loadu_ps(lut + corner[pixel]));
    values = _mm512_insertf32x4(values, _mm_loadu_ps(lut + corner[pixel + 1]), 1);
    values = _mm512_insertf32x4(values, _mm_loadu_ps(lut + corner[pixel + 2]), 2);
    values = _mm512_insertf32x4(values, _mm_loadu_ps(lut + corner[pixel + 3]), 3);
    return mul16(values, _mm512_permutexvar_ps(pick, weights));
}

// Pixels `pixel` … `pixel` + 3 of sixteen as bytes (red, green, blue, unused each), saturated to 0…255 as the
// packs of the narrower kernels do.
DORVIK_AVX512 inline __m128i interpolateQuad(const float* lut, const int32_t (&corners)[4][16],
                                             const __m512 (&weights)[4], int pixel) {
    const __m512i pick = _mm512_setr_epi32(pixel, pixel, pixel, pixel, pixel + 1, pixel + 1, pixel + 1, pixel + 1,
                                           pixel + 2, pixel + 2, pixel + 2, pixel + 2, pixel + 3, pixel + 3,
                                           pixel + 3, pixel + 3);
    const __m512 v = add16(add16(add16(cornerTerm(lut, corners[0], weights[0], pick, pixel),
                                       cornerTerm(lut, corners[1], weights[1], pick, pixel)),
                                 cornerTerm(lut, corners[2], weights[2], pick, pixel)),
                           cornerTerm(lut, corners[3], weights[3], pick, pixel));
    const __m512i codes = _mm512_cvtps_epi32(mul16(v, _mm512_set1_ps(255.0f)));
    return _mm512_cvtepi32_epi8(_mm512_min_epi32(_mm512_max_epi32(codes, _mm512_setzero_si512()),
                                                 _mm512_set1_epi32(255)));
}

template <int redAt>
DORVIK_AVX512 void applyRows8Avx512(const float* lut, int size, const AxisTable& axes, const PixelBuffer& px, int y0,
                                    int y1) {
    constexpr int blueAt = 2 - redAt;
    const int sr = 4, sg = 4 * size, sb = 4 * size * size;
    const __m512i stepR = _mm512_set1_epi32(sr), stepG = _mm512_set1_epi32(sg), stepB = _mm512_set1_epi32(sb);
    const __m512i farStep = _mm512_set1_epi32(sr + sg + sb), last = _mm512_set1_epi32(size - 2);
    const __m512i byteMask = _mm512_set1_epi32(0xFF), alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512 scale = _mm512_set1_ps(static_cast<float>(size - 1) / 255.0f), one = _mm512_set1_ps(1.0f);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = px.row(y);
        int x = 0;
        for (; x + 16 <= px.width; x += 16, p += 64) {
            const __m512i source = _mm512_loadu_si512(p);
            __m512i base = _mm512_setzero_si512();
            const __m512i r = _mm512_and_si512(_mm512_srli_epi32(source, 8 * redAt), byteMask);
            const __m512i g = _mm512_and_si512(_mm512_srli_epi32(source, 8), byteMask);
            const __m512i b = _mm512_and_si512(_mm512_srli_epi32(source, 8 * blueAt), byteMask);
            const __m512 fr = axis16(r, scale, last, stepR, base), fg = axis16(g, scale, last, stepG, base),
                         fb = axis16(b, scale, last, stepB, base);
            const __mmask16 rg = _mm512_cmp_ps_mask(fr, fg, _CMP_GE_OQ), rb = _mm512_cmp_ps_mask(fr, fb, _CMP_GE_OQ),
                            gb = _mm512_cmp_ps_mask(fg, fb, _CMP_GE_OQ);
            const __mmask16 redIsMax = rg & rb, greenIsMax = ~redIsMax & gb;
            const __m512i maxStep =
                _mm512_mask_blend_epi32(redIsMax, _mm512_mask_blend_epi32(greenIsMax, stepB, stepG), stepR);
            const __mmask16 blueIsMin = gb & rb, greenIsMin = ~blueIsMin & rg;
            const __m512i minStep =
                _mm512_mask_blend_epi32(blueIsMin, _mm512_mask_blend_epi32(greenIsMin, stepR, stepG), stepB);
            const __m512 hi = _mm512_max_ps(fr, _mm512_max_ps(fg, fb));
            const __m512 lo = _mm512_min_ps(fr, _mm512_min_ps(fg, fb));
            const __m512 mid = _mm512_max_ps(_mm512_min_ps(fr, fg), _mm512_min_ps(_mm512_max_ps(fr, fg), fb));
            const __m512i c3 = _mm512_add_epi32(base, farStep);
            alignas(64) int32_t corners[4][16];
            _mm512_store_si512(corners[0], base);
            _mm512_store_si512(corners[1], _mm512_add_epi32(base, maxStep));
            _mm512_store_si512(corners[2], _mm512_sub_epi32(c3, minStep));
            _mm512_store_si512(corners[3], c3);
            const __m512 weights[4] = {sub16(one, hi), sub16(hi, mid), sub16(mid, lo), lo};
            __m512i codes = _mm512_broadcast_i32x4(interpolateQuad(lut, corners, weights, 0));
            codes = _mm512_inserti32x4(codes, interpolateQuad(lut, corners, weights, 4), 1);
            codes = _mm512_inserti32x4(codes, interpolateQuad(lut, corners, weights, 8), 2);
            codes = _mm512_inserti32x4(codes, interpolateQuad(lut, corners, weights, 12), 3);
            if constexpr (redAt == 2) {
                // Red and blue change places within each pixel's bytes.
                const __m512i red = _mm512_and_si512(codes, byteMask);
                const __m512i blue = _mm512_and_si512(_mm512_srli_epi32(codes, 16), byteMask);
                codes = _mm512_or_si512(_mm512_and_si512(codes, _mm512_set1_epi32(0xFF00)),
                                        _mm512_or_si512(blue, _mm512_slli_epi32(red, 16)));
            }
            const __m512i out =
                _mm512_or_si512(_mm512_andnot_si512(alphaMask, codes), _mm512_and_si512(source, alphaMask));
            _mm512_storeu_si512(p, out);
        }
        for (; x < px.width; ++x, p += 4) applyPixel8<redAt>(lut, axes, sr, sg, sb, p);
    }
}
#pragma GCC diagnostic pop
#undef DORVIK_AVX512
#endif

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

GradeLUT GradeLUT::bake(WorkerPool& pool, int size, const std::function<Rgb(double, double, double)>& grade,
                        int maxThreads, const StopFlag* stop) {
    const double step = 1.0 / (size - 1);
    return bakePoints(
        pool, size, [&](int r, int g, int b) { return grade(r * step, g * step, b * step); }, maxThreads, stop);
}

GradeLUT GradeLUT::bakePoints(WorkerPool& pool, int size, const std::function<Rgb(int, int, int)>& grade,
                              int maxThreads, const StopFlag* stop) {
    GradeLUT lut;
    lut.size_ = size;
    lut.cells_.assign(static_cast<size_t>(size) * size * size * 4, 0.0f);
    // One blue slice per range: the grade is evaluated tens of thousands of times. A stop is looked at once per
    // slice, which is a fraction of a millisecond of work.
    pool.parallelFor(size, size, maxThreads, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            if (stop && stop->stopRequested()) return;
            for (int g = 0; g < size; ++g)
                for (int r = 0; r < size; ++r) {
                    const Rgb v = grade(r, g, b);
                    float* cell = &lut.cells_[((static_cast<size_t>(b) * size + g) * size + r) * 4];
                    // Bounded far beyond any output so that the integer conversions of `apply` cannot wrap.
                    for (int c = 0; c < 3; ++c)
                        cell[c] = std::isnan(v[c]) ? 0.0f : static_cast<float>(std::clamp(v[c], -65536.0, 65536.0));
                }
        }
    });
    if (stop) stop->throwIfStopRequested();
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

bool GradeLUT::supports(Kernel kernel) {
#if DORVIK_GRADE_AVX2
    // The check also needs the system to save the wide registers; it is made once, after start-up.
    static const std::array<bool, 2> wide = [] {
        __builtin_cpu_init();
        return std::array<bool, 2>{__builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("avx512f") != 0};
    }();
#else
    static constexpr std::array<bool, 2> wide{false, false};
#endif
    switch (kernel) {
        case Kernel::automatic:
        case Kernel::portable: return true;
        case Kernel::avx2: return wide[0];
        case Kernel::avx512: return wide[1];
    }
    return false;
}

bool GradeLUT::hasWideKernel() { return supports(Kernel::avx2); }

void GradeLUT::apply(WorkerPool& pool, const PixelBuffer& pixels, int maxThreads, Kernel kernel) const {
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
    using Rows = void (*)(const float*, int, const AxisTable&, const PixelBuffer&, int, int);
    const bool bgra = pixels.format == PixelFormat::bgra8;
    Rows rows = bgra ? &applyRows8<2> : &applyRows8<0>;
#if DORVIK_GRADE_AVX2
    if (kernel == Kernel::automatic) kernel = supports(Kernel::avx512) ? Kernel::avx512 : Kernel::avx2;
    if (kernel == Kernel::avx512 && supports(kernel)) rows = bgra ? &applyRows8Avx512<2> : &applyRows8Avx512<0>;
    if (kernel == Kernel::avx2 && supports(kernel)) rows = bgra ? &applyRows8Avx2<2> : &applyRows8Avx2<0>;
#endif
    pool.parallelFor(pixels.height, chunks, threads, [&](int y0, int y1) { rows(lut, size_, axes, pixels, y0, y1); });
}

}  // namespace dorvik
