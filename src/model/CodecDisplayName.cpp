#include "model/CodecDisplayName.h"

#include <array>
#include <utility>

namespace dorvik {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 45> kNames{{
    // Video.
    {"avc1", "H.264"},
    {"avc3", "H.264"},
    {"hvc1", "HEVC"},
    {"hev1", "HEVC"},
    {"dvh1", "HEVC"},
    {"dvhe", "HEVC"},
    {"apco", "ProRes 422 Proxy"},
    {"apcs", "ProRes 422 LT"},
    {"apcn", "ProRes 422"},
    {"apch", "ProRes 422 HQ"},
    {"ap4h", "ProRes 4444"},
    {"ap4x", "ProRes 4444 XQ"},
    {"AVdn", "DNxHD"},
    {"AVdh", "DNxHR"},
    {"mp4v", "MPEG-4"},
    {"mp2v", "MPEG-2"},
    {"jpeg", "Motion JPEG"},
    {"mjpa", "Motion JPEG"},
    {"mjpb", "Motion JPEG"},
    {"vp08", "VP8"},
    {"vp09", "VP9"},
    {"av01", "AV1"},
    {"dvc ", "DV"},
    {"dvcp", "DV"},
    {"dv5n", "DVCPRO50"},
    {"dvh5", "DVCPRO HD"},
    {"dvh6", "DVCPRO HD"},
    // Audio.
    {"aac ", "AAC"},
    {"mp4a", "AAC"},
    {"lpcm", "PCM"},
    {"sowt", "PCM"},
    {"twos", "PCM"},
    {"in24", "PCM"},
    {"in32", "PCM"},
    {"fl32", "PCM"},
    {"fl64", "PCM"},
    {".mp3", "MP3"},
    {".mp2", "MP2"},
    {"ac-3", "AC-3"},
    {"ec-3", "E-AC-3"},
    {"alac", "ALAC"},
    {"flac", "FLAC"},
    {"opus", "Opus"},
    {"samr", "AMR"},
    {"ima4", "IMA ADPCM"},
}};

}  // namespace

std::string codecDisplayName(std::string_view fourCC) {
    for (const auto& [code, name] : kNames)
        if (code == fourCC) return std::string(name);
    const std::size_t first = fourCC.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(fourCC.substr(first, fourCC.find_last_not_of(' ') - first + 1));
}

}  // namespace dorvik
