#pragma once
// Log mel filter-bank features as speaker-embedding nets of the WeSpeaker family take them: 25 ms frames every
// 10 ms at 16 kHz, 80 mel bands from 20 Hz to the Nyquist frequency, samples scaled to 16-bit range, DC
// removed, pre-emphasis 0.97, Povey window, 512-point power spectrum, natural log; then each band's mean over
// the frames is subtracted.
#include <cstddef>
#include <span>
#include <vector>

namespace dorvik::filter_bank {

inline constexpr std::size_t kBands = 80;
inline constexpr std::size_t kFrameLength = 400;  // samples at 16 kHz
inline constexpr std::size_t kFrameShift = 160;

// The number of whole frames in `samples` samples (0 below one frame).
std::size_t frameCount(std::size_t samples);

// frameCount(samples.size()) rows of kBands log energies, row by row, band means not yet removed. Row r
// covers samples [r × kFrameShift, r × kFrameShift + kFrameLength).
std::vector<float> logMel(std::span<const float> samples);

// Subtracts each band's mean over the rows.
void removeBandMeans(std::span<float> rows);

// logMel with the band means removed.
std::vector<float> compute(std::span<const float> samples);

}  // namespace dorvik::filter_bank
