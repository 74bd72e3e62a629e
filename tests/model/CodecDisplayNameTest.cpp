#include "model/CodecDisplayName.h"

#include <gtest/gtest.h>

using namespace dorvik;

TEST(CodecDisplayName, NamesTheCodecsTheProbeRecords) {
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"avc1", "H.264"},
        {"hvc1", "HEVC"},
        {"hev1", "HEVC"},
        {"apcn", "ProRes 422"},
        {"apch", "ProRes 422 HQ"},
        {"ap4x", "ProRes 4444 XQ"},
        {"AVdn", "DNxHD"},
        {"av01", "AV1"},
        {"aac ", "AAC"},  // the padding blank is part of the code
        {"lpcm", "PCM"},
        {"sowt", "PCM"},
        {".mp3", "MP3"},
        {"ec-3", "E-AC-3"},
        // Codes are case-sensitive; unknown ones read as stored, without their padding.
        {"AVC1", "AVC1"},
        {"xyz ", "xyz"},
        {"????", "????"},
        {"    ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(codecDisplayName(c.code), c.name) << '"' << c.code << '"';
}
