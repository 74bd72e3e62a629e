/*
 * Reads a 16 kHz mono 16-bit WAVE file into floats by walking its chunks in order. The RIFF header
 * is checked first, then a format chunk must be accepted before the sample chunk, which ends the
 * walk. A running byte position is kept beside the stream so that chunk sizes can be held against
 * the real file size.
 */
#include "speech/PcmWaveSamples.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>

namespace dorvik {

namespace {

namespace fs = std::filesystem;

// Joining bytes by shifts gives the same result on any machine's byte order. Each byte is widened
// first, as a promoted int shifted by 24 could reach the sign bit.
std::uint32_t le32(const unsigned char* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}
std::uint16_t le16(const unsigned char* at) { return std::uint16_t(at[0] | at[1] << 8); }

}  // namespace

std::vector<float> PcmWaveSamples::read(const fs::path& wave) {
    std::error_code ec;
    if (!fs::is_regular_file(wave, ec)) throw Unreadable("the audio file is not a regular file");
    const std::uintmax_t fileBytes = fs::file_size(wave, ec);
    if (ec) throw Unreadable("the audio file could not be read");
    std::ifstream in(wave, std::ios::binary);
    if (!in) throw Unreadable("the audio file could not be opened");

    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        throw Unreadable("the audio file is not a WAVE file");

    bool formatSeen = false;
    std::uintmax_t at = riff.size();
    while (true) {
        std::array<unsigned char, 8> chunk{};
        if (!in.read(reinterpret_cast<char*>(chunk.data()), chunk.size())) throw Unreadable("the audio file holds no samples");
        at += chunk.size();
        const std::uint32_t size = le32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            std::array<unsigned char, 16> format{};
            if (size < format.size() || !in.read(reinterpret_cast<char*>(format.data()), format.size()))
                throw Unreadable("the audio file's format is unreadable");
            const bool pcm = le16(format.data()) == 1;
            if (!pcm || le16(format.data() + 2) != 1 || le32(format.data() + 4) != kSampleRate ||
                le16(format.data() + 14) != 16)
                throw Unreadable("the audio file is not 16 kHz mono 16-bit PCM");
            formatSeen = true;
            // Skips what follows the 16 bytes read: a size of 18 leaves 2. Chunks are padded to an
            // even length, and the pad byte is not counted in size.
            in.seekg(std::streamoff(size - format.size() + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
            if (!formatSeen) throw Unreadable("the audio file's samples come before their format");
            // The chunk header was just read from the file, so at does not exceed fileBytes and
            // the subtraction does not wrap.
            if (size > fileBytes - at) throw Unreadable("the audio file is cut short");
            // An odd last byte is dropped, and a size of 0 gives an empty result.
            const std::size_t count = size / 2;
            if (count > std::size_t(INT_MAX)) throw Unreadable("the audio file is too long");
            std::vector<float> samples(count);
            constexpr std::size_t kBlock = 1 << 16;
            std::vector<unsigned char> block(kBlock * 2);
            for (std::size_t done = 0; done < count;) {
                const std::size_t n = std::min(kBlock, count - done);
                if (!in.read(reinterpret_cast<char*>(block.data()), std::streamsize(n * 2)))
                    throw Unreadable("the audio file is cut short");
                // The cast to int16 restores the sign: bytes 00 80 give 0x8000, then -32768, then
                // -1.0.
                for (std::size_t i = 0; i < n; ++i)
                    samples[done + i] = float(std::int16_t(le16(block.data() + 2 * i))) / 32768.0f;
                done += n;
            }
            return samples;
        } else {
            in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
        }
        at += std::uintmax_t(size) + (size & 1);
        // Seeking past the end need not fail on a file stream, so the position is compared as
        // well.
        if (!in || at > fileBytes) throw Unreadable("the audio file holds no samples");
    }
}

}  // namespace dorvik
