/*
 * Turns 16 kHz samples into rows of log mel band energies. logMel scales, centres, pre-emphasises
 * and windows each frame, then takes it through powerSpectrum and the bands' triangular weights to
 * a log. compute passes the finished rows to removeBandMeans, which needs them together because it
 * averages over frames. The window, band weights and transform factors are built on the first call
 * and only read afterwards, so later calls share them.
 */
#include "speech/FilterBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>

namespace dorvik::filter_bank {

namespace {

constexpr std::size_t kFftSize = 512;
constexpr std::size_t kBins = kFftSize / 2 + 1;
constexpr std::size_t kHalf = kFftSize / 2;
constexpr double kSampleRate = 16000;

double melOf(double hz) { return 1127.0 * std::log(1.0 + hz / 700.0); }

struct Tables {
    std::array<float, kFrameLength> window{};
    // Each band's weights over the spectrum bins, as (first bin, weights).
    std::array<std::pair<std::size_t, std::vector<float>>, kBands> bands;
    // The half-size complex transform's twiddles, and those that split its result into the real input's.
    std::array<std::complex<float>, kHalf / 2> twiddles{};
    std::array<std::complex<float>, kHalf> split{};
    std::array<std::uint16_t, kHalf> reversed{};

    Tables() {
        for (std::size_t i = 0; i < kFrameLength; ++i)
            window[i] = float(std::pow(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(kFrameLength - 1)), 0.85));
        const double low = melOf(20.0), high = melOf(kSampleRate / 2);
        // The 80 centres and the two outer edges divide the range into 81 equal steps: from about
        // 31.75 to 2840.04 mel, so a step is about 34.67. Each triangle spans two steps.
        const double delta = (high - low) / double(kBands + 1);
        for (std::size_t b = 0; b < kBands; ++b) {
            const double left = low + double(b) * delta, centre = left + delta, right = centre + delta;
            std::size_t first = kBins;
            std::vector<float> weights;
            for (std::size_t k = 0; k < kBins; ++k) {
                const double mel = melOf(kSampleRate * double(k) / double(kFftSize));
                double w = 0;
                if (mel > left && mel < right) w = mel <= centre ? (mel - left) / delta : (right - mel) / delta;
                if (w <= 0) {
                    // A triangle's non-zero bins are contiguous, so the first zero after them ends
                    // the search. Band 0 spans about 31.75 to 101.09 mel: bin 0 is skipped, bins 1
                    // (49.2 mel) and 2 (96.4 mel) weigh about 0.50 and 0.14, and bin 3 lies
                    // outside, so first is 1.
                    if (first != kBins) break;
                    continue;
                }
                if (first == kBins) first = k;
                weights.push_back(float(w));
            }
            bands[b] = {first == kBins ? 0 : first, std::move(weights)};
        }
        for (std::size_t k = 0; k < kHalf / 2; ++k)
            twiddles[k] = std::polar(1.0F, float(-2 * std::numbers::pi * double(k) / double(kHalf)));
        for (std::size_t k = 0; k < kHalf; ++k)
            split[k] = std::polar(1.0F, float(-2 * std::numbers::pi * double(k) / double(kFftSize)));
        for (std::size_t i = 0, j = 0; i < kHalf; ++i) {
            reversed[i] = std::uint16_t(j);
            std::size_t bit = kHalf >> 1;
            // Adds one to j with its bits mirrored, the carry running from the top bit down: 0,
            // 128, 64, 192. After the last index every bit is set and bit shifts to 0, which ends
            // the loop.
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// The power spectrum (kBins values) of kFftSize real samples: one complex transform of half the size over
// the even and odd samples, then split.
void powerSpectrum(const std::array<float, kFftSize>& real, std::array<float, kBins>& power, const Tables& t) {
    std::array<std::complex<float>, kHalf> z;
    // Storing in bit-reversed order lets the butterflies below work in place and leave the result
    // in natural order.
    for (std::size_t i = 0; i < kHalf; ++i) z[t.reversed[i]] = {real[2 * i], real[2 * i + 1]};
    for (std::size_t len = 2; len <= kHalf; len <<= 1) {
        // The twiddles are laid out for length 256; shorter lengths step through them, with stride
        // 128 at length 2.
        const std::size_t stride = kHalf / len;
        for (std::size_t i = 0; i < kHalf; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<float> u = z[i + k], v = z[i + k + len / 2] * t.twiddles[k * stride];
                z[i + k] = u + v;
                z[i + k + len / 2] = u - v;
            }
    }
    for (std::size_t k = 0; k <= kHalf; ++k) {
        // The modulo makes k = 0 and k = 256 both read z[0], since the transform is periodic.
        // split has no entry 256, hence the literal -1 below.
        const std::complex<float> a = z[k % kHalf], b = std::conj(z[(kHalf - k) % kHalf]);
        const std::complex<float> even = 0.5F * (a + b), odd = std::complex<float>(0, -0.5F) * (a - b);
        const std::complex<float> x = even + (k < kHalf ? t.split[k] : std::complex<float>(-1, 0)) * odd;
        power[k] = std::norm(x);
    }
}

}  // namespace

std::size_t frameCount(std::size_t samples) {
    // The test keeps the unsigned subtraction from wrapping. 559 samples give one frame, 560 give
    // two; a partial tail is dropped.
    return samples < kFrameLength ? 0 : 1 + (samples - kFrameLength) / kFrameShift;
}

std::vector<float> logMel(std::span<const float> samples) {
    const Tables& t = tables();
    const std::size_t frames = frameCount(samples.size());
    std::vector<float> out(frames * kBands);
    std::array<float, kFrameLength> frame{};
    // The loop writes only the first 400 entries; the other 112 stay zero and pad each frame to
    // the transform's length.
    std::array<float, kFftSize> windowed{};
    std::array<float, kBins> power{};
    for (std::size_t f = 0; f < frames; ++f) {
        const float* in = samples.data() + f * kFrameShift;
        float mean = 0;
        for (std::size_t i = 0; i < kFrameLength; ++i) mean += (frame[i] = in[i] * 32768.0F);
        mean /= float(kFrameLength);
        for (float& s : frame) s -= mean;
        // Runs backwards so that frame[i - 1] still holds its value from before the emphasis. The
        // first sample has no predecessor and uses itself.
        for (std::size_t i = kFrameLength - 1; i > 0; --i) frame[i] -= 0.97F * frame[i - 1];
        frame[0] -= 0.97F * frame[0];
        for (std::size_t i = 0; i < kFrameLength; ++i) windowed[i] = frame[i] * t.window[i];
        powerSpectrum(windowed, power, t);
        float* row = out.data() + f * kBands;
        for (std::size_t b = 0; b < kBands; ++b) {
            const auto& [first, weights] = t.bands[b];
            float energy = 0;
            for (std::size_t k = 0; k < weights.size(); ++k) energy += weights[k] * power[first + k];
            // The floor keeps silence finite: zero energy gives about -15.94 instead of minus
            // infinity.
            row[b] = std::log(std::max(energy, std::numeric_limits<float>::epsilon()));
        }
    }
    return out;
}

void removeBandMeans(std::span<float> rows) {
    const std::size_t frames = rows.size() / kBands;
    // Avoids dividing by zero. With a single frame each value equals its own mean, so the whole
    // row becomes zero.
    if (frames == 0) return;
    for (std::size_t b = 0; b < kBands; ++b) {
        double mean = 0;
        for (std::size_t f = 0; f < frames; ++f) mean += rows[f * kBands + b];
        mean /= double(frames);
        for (std::size_t f = 0; f < frames; ++f) rows[f * kBands + b] -= float(mean);
    }
}

std::vector<float> compute(std::span<const float> samples) {
    std::vector<float> rows = logMel(samples);
    removeBandMeans(rows);
    return rows;
}

}  // namespace dorvik::filter_bank
