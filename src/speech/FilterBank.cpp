#include "speech/FilterBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace dorvik::filter_bank {

namespace {

constexpr std::size_t kFftSize = 512;
constexpr std::size_t kBins = kFftSize / 2 + 1;
constexpr double kSampleRate = 16000;

double melOf(double hz) { return 1127.0 * std::log(1.0 + hz / 700.0); }

struct Tables {
    std::array<float, kFrameLength> window{};
    // Each band's weights over the spectrum bins, as (first bin, weights).
    std::array<std::pair<std::size_t, std::vector<float>>, kBands> bands;
    std::array<std::complex<double>, kFftSize / 2> twiddles{};

    Tables() {
        for (std::size_t i = 0; i < kFrameLength; ++i)
            window[i] = float(std::pow(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(kFrameLength - 1)), 0.85));
        const double low = melOf(20.0), high = melOf(kSampleRate / 2);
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
                    if (first != kBins) break;
                    continue;
                }
                if (first == kBins) first = k;
                weights.push_back(float(w));
            }
            bands[b] = {first == kBins ? 0 : first, std::move(weights)};
        }
        for (std::size_t k = 0; k < kFftSize / 2; ++k)
            twiddles[k] = std::polar(1.0, -2 * std::numbers::pi * double(k) / double(kFftSize));
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// In-place iterative radix-2 FFT of kFftSize points.
void fft(std::array<std::complex<double>, kFftSize>& x, const Tables& t) {
    for (std::size_t i = 1, j = 0; i < kFftSize; ++i) {
        std::size_t bit = kFftSize >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= kFftSize; len <<= 1) {
        const std::size_t stride = kFftSize / len;
        for (std::size_t i = 0; i < kFftSize; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * t.twiddles[k * stride];
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
    }
}

}  // namespace

std::size_t frameCount(std::size_t samples) {
    return samples < kFrameLength ? 0 : 1 + (samples - kFrameLength) / kFrameShift;
}

std::vector<float> compute(std::span<const float> samples) {
    const Tables& t = tables();
    const std::size_t frames = frameCount(samples.size());
    std::vector<float> out(frames * kBands);
    std::array<double, kFrameLength> frame{};
    std::array<std::complex<double>, kFftSize> spectrum{};
    for (std::size_t f = 0; f < frames; ++f) {
        const float* in = samples.data() + f * kFrameShift;
        double mean = 0;
        for (std::size_t i = 0; i < kFrameLength; ++i) mean += (frame[i] = double(in[i]) * 32768.0);
        mean /= double(kFrameLength);
        for (double& s : frame) s -= mean;
        for (std::size_t i = kFrameLength - 1; i > 0; --i) frame[i] -= 0.97 * frame[i - 1];
        frame[0] -= 0.97 * frame[0];
        spectrum.fill({});
        for (std::size_t i = 0; i < kFrameLength; ++i) spectrum[i] = frame[i] * t.window[i];
        fft(spectrum, t);
        float* row = out.data() + f * kBands;
        for (std::size_t b = 0; b < kBands; ++b) {
            const auto& [first, weights] = t.bands[b];
            double energy = 0;
            for (std::size_t k = 0; k < weights.size(); ++k) energy += double(weights[k]) * std::norm(spectrum[first + k]);
            row[b] = float(std::log(std::max(energy, double(std::numeric_limits<float>::epsilon()))));
        }
    }
    for (std::size_t b = 0; b < kBands && frames > 0; ++b) {
        double mean = 0;
        for (std::size_t f = 0; f < frames; ++f) mean += out[f * kBands + b];
        mean /= double(frames);
        for (std::size_t f = 0; f < frames; ++f) out[f * kBands + b] -= float(mean);
    }
    return out;
}

}  // namespace dorvik::filter_bank
