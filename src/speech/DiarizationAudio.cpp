/*
 * Reads a whole WAVE file into memory and turns its first channel into float samples. loadSamples
 * drives the steps in order: the capped read, the chunk walk in parse, the frame count check, then
 * one conversion picked by format and bit depth. The layout's data is a view into the file buffer,
 * so that buffer has to stay alive until the conversion is done. A malformed file ends in
 * std::runtime_error, while a bad frame count or exhausted memory becomes a DiarizationAudioError.
 */
#include "speech/DiarizationAudio.h"

#include "platform/base/CappedFileReader.h"

#include <cstring>
#include <new>
#include <optional>
#include <string_view>

namespace dorvik::diarization_audio {

namespace {

// A WAVE file of the largest frame count with its headers.
constexpr std::uint64_t kMaxFileBytes = (std::uint64_t(1) << 32) + (1 << 20);

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Each byte passes through uint8_t because a plain char may be signed and would sign-extend from
// 0x80 upward, spoiling the high byte. Bytes 0x80 0x3E give 0x3E80, which is 16000.
std::uint16_t u16(const char* p) {
    return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}
std::uint32_t u32(const char* p) {
    return std::uint32_t(u16(p)) | std::uint32_t(u16(p + 2)) << 16;
}

[[noreturn]] void notWave(const char* why) { throw std::runtime_error(std::string("Not a readable WAVE file: ") + why + "."); }

struct WaveLayout {
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;
    std::string_view data;
    bool haveFormat = false;
    bool haveData = false;
};

// Walks the chunks up to the first data chunk, so a format chunk that follows the data is not seen
// and counts as absent.
WaveLayout parse(std::string_view file) {
    if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE") notWave("no RIFF WAVE header");
    WaveLayout layout;
    std::size_t at = 12;
    while (at + 8 <= file.size() && !layout.haveData) {
        const std::string_view id = file.substr(at, 4);
        const std::uint64_t size = u32(file.data() + at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            // 16 bytes is the least that reaches the end of bitsPerSample at offset 14.
            if (size < 16 || body + size > file.size()) notWave("a short format chunk");
            const char* p = file.data() + body;
            layout.format = u16(p);
            layout.channels = u16(p + 2);
            layout.blockAlign = u16(p + 12);
            layout.bitsPerSample = u16(p + 14);
            // An extensible header carries the real format tag in the first two bytes of its
            // subformat at offset 24, hence the minimum of 26. With a shorter chunk the extensible
            // tag stays and matches no conversion in loadSamples.
            if (layout.format == kFormatExtensible && size >= 26) layout.format = u16(p + 24);
            layout.haveFormat = true;
        } else if (id == "data") {
            // A streamed file may announce more than it holds: take what is there.
            layout.data = file.substr(body, std::size_t(std::min<std::uint64_t>(size, file.size() - body)));
            layout.haveData = true;
        }
        // Chunks are padded to an even length: a body at 44 with size 17 puts the next chunk at
        // 62.
        at = body + std::size_t(size) + (size & 1);
    }
    if (!layout.haveFormat) notWave("no format chunk");
    if (!layout.haveData) notWave("no data chunk");
    // loadSamples divides by blockAlign, so zero must not get past here.
    if (layout.channels == 0 || layout.blockAlign == 0) notWave("no channels");
    return layout;
}

// Stepping by blockAlign skips the other channels. The caller must ensure that the data holds
// `frames` whole blocks and that a block is at least sizeof(T) bytes; memcpy is used because a
// sample may lie unaligned in the buffer.
template <typename T, typename Convert>
std::vector<float> firstChannel(const WaveLayout& layout, std::int64_t frames, Convert convert) {
    std::vector<float> samples;
    samples.reserve(std::size_t(frames));
    const char* p = layout.data.data();
    for (std::int64_t f = 0; f < frames; ++f, p += layout.blockAlign) {
        T value;
        std::memcpy(&value, p, sizeof(T));
        samples.push_back(convert(value));
    }
    return samples;
}

}  // namespace

std::int64_t checkedFrameCount(std::int64_t frames) {
    if (frames < 0 || frames > kMaxFrames)
        throw DiarizationAudioError(DiarizationAudioError::frameCountOutOfRange,
                                    "Audio file frame count " + std::to_string(frames) + " is out of range.");
    return frames;
}

std::vector<float> loadSamples(const std::filesystem::path& audio) {
    try {
        std::optional<FileIdentity> identity;
        const CappedFileReader::Buffer file = CappedFileReader::readBuffer(audio, kMaxFileBytes, identity);
        const WaveLayout layout = parse(file.view());
        // The division drops an incomplete last block: 10 bytes in blocks of 4 make 2 frames.
        const std::int64_t frames = checkedFrameCount(std::int64_t(layout.data.size() / layout.blockAlign));
        if (frames == 0) return {};
        const unsigned bytes = layout.bitsPerSample / 8;
        if (bytes * layout.channels > layout.blockAlign) notWave("a block smaller than its samples");
        if (layout.format == kFormatFloat && layout.bitsPerSample == 32)
            return firstChannel<float>(layout, frames, [](float v) { return v; });
        // Dividing by 32767 maps the largest sample to exactly 1.0, so -32768 lands slightly below
        // -1.
        if (layout.format == kFormatPcm && layout.bitsPerSample == 16)
            return firstChannel<std::int16_t>(layout, frames, [](std::int16_t v) { return float(v) / 32767.0F; });
        if (layout.format == kFormatPcm && layout.bitsPerSample == 32)
            return firstChannel<std::int32_t>(layout, frames, [](std::int32_t v) { return float(double(v) * 0x1p-31); });
        return {};
    } catch (const std::bad_alloc&) {
        throw DiarizationAudioError(DiarizationAudioError::allocationFailed, "Could not allocate PCM buffer");
    }
}

}  // namespace dorvik::diarization_audio
