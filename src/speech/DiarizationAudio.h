#pragma once
// The speaker-labelling engine's audio: a WAVE file read whole into memory, first channel only, as 32-bit
// float samples at the file's own rate (the job's extracted audio is 16 kHz; nothing is resampled).
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvik {

// A failure of the decoding step itself, with its domain and code; file errors pass through as they are.
class DiarizationAudioError : public std::runtime_error {
public:
    static constexpr const char* kDomain = "SpeakerDiarizationService";
    enum Code { allocationFailed = 1, frameCountOutOfRange = 2 };

    DiarizationAudioError(Code code, const std::string& sentence) : std::runtime_error(sentence), code_(code) {}
    Code code() const { return code_; }

private:
    Code code_;
};

namespace diarization_audio {

// The largest frame count a buffer may hold (the largest 32-bit capacity).
inline constexpr std::int64_t kMaxFrames = 4294967295LL;

// `frames` when it lies in 0…kMaxFrames; otherwise throws frameCountOutOfRange,
// "Audio file frame count <frames> is out of range.".
std::int64_t checkedFrameCount(std::int64_t frames);

// The first channel of the WAVE file at `audio`: 32-bit float samples as they are, 16-bit integers ÷ 32767,
// 32-bit integers × 2⁻³¹; any other sample kind, or no frames, gives an empty array. Throws FileError when
// the file cannot be read, std::runtime_error when it is no WAVE file this reader knows, and
// DiarizationAudioError (allocationFailed, "Could not allocate PCM buffer") when memory runs out.
std::vector<float> loadSamples(const std::filesystem::path& audio);

}  // namespace diarization_audio
}  // namespace dorvik
