#pragma once
// The samples of the WAVE file that audio extraction writes (16 kHz, mono, 16-bit integer PCM), as the
// floats the speech-recognition engine takes: each sample ÷ 32768, so -1 ≤ s < 1.
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace dorvik {

class PcmWaveSamples {
public:
    // Any other layout, a file cut short or unreadable. what() is a lower-case detail.
    class Unreadable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr int kSampleRate = 16000;

    // Reads the whole data chunk; chunks other than "fmt " and "data" are skipped. Throws Unreadable.
    static std::vector<float> read(const std::filesystem::path& wave);
};

}  // namespace dorvik
