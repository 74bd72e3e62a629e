#pragma once
// WAVE files written byte by byte, for exact sample values in the speaker-labelling tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dorvik::test {

// A WAVE file of `format` (1 integer PCM, 3 float, 0xFFFE extensible over `subFormat`) with interleaved
// samples of `bits` bits.
template <typename T>
inline std::filesystem::path writeWave(const std::filesystem::path& file, std::uint16_t format, std::uint16_t channels, const std::vector<T>& samples,
                   std::uint16_t subFormat = 0) {
    std::string out;
    auto u16 = [&](std::uint16_t v) { out.append({char(v & 0xFF), char(v >> 8)}); };
    auto u32 = [&](std::uint32_t v) { u16(std::uint16_t(v & 0xFFFF)), u16(std::uint16_t(v >> 16)); };
    const std::uint16_t bits = sizeof(T) * 8, block = std::uint16_t(channels * sizeof(T));
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * sizeof(T));
    const bool extensible = format == 0xFFFE;
    out += "RIFF";
    u32(0);  // readers do not rely on it
    out += "WAVE";
    out += "LIST";  // a chunk before the format that a reader must step over
    u32(3);
    out.append("abc\0", 4);  // odd size, padded
    out += "fmt ";
    u32(extensible ? 40 : 16);
    u16(format);
    u16(channels);
    u32(16000);
    u32(16000U * block);
    u16(block);
    u16(bits);
    if (extensible) {
        u16(22);
        u16(bits);
        u32(0);
        u16(subFormat);
        out.append(14, '\0');
    }
    out += "data";
    u32(dataBytes);
    out.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    std::ofstream(file, std::ios::binary) << out;
    return file;
}

}  // namespace dorvik::test
