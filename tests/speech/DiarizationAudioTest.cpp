// The speaker-labelling engine's audio decoding: the first channel as floats, by sample kind, and the
// frame-count and file errors.
#include "speech/DiarizationAudio.h"

#include "platform/base/FileError.h"

#include "speech/WaveFiles.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using test::writeWave;

// Each case writes a small WAVE file and decodes it. The numbers after the path are the format tag
// (1 integer PCM, 3 float, 0xFFFE extensible) and the channel count; the extensible cases give the
// real kind as the last argument. Unsupported kinds give an empty result, just as a file without
// frames does, and not an error.
TEST(DiarizationAudio, TheFirstChannelAsFloatsBySampleKind) {
    test::TempDir dir;
    struct Case {
        const char* name;
        fs::path file;
        std::vector<float> expected;
    } cases[] = {
        {"16-bit: ÷ 32767", writeWave<std::int16_t>(dir / "a.wav", 1, 1, {32767, -32768, 0, 16384}),
         {1.0F, -32768.0F / 32767.0F, 0.0F, 16384.0F / 32767.0F}},
        {"32-bit integer: × 2^-31", writeWave<std::int32_t>(dir / "b.wav", 1, 1, {1 << 30, INT32_MIN, 0}), {0.5F, -1.0F, 0.0F}},
        {"32-bit float as it is", writeWave<float>(dir / "c.wav", 3, 1, {0.25F, -2.0F}), {0.25F, -2.0F}},
        {"stereo: the first channel only", writeWave<std::int16_t>(dir / "d.wav", 1, 2, {32767, 0, -32767, 5, 0, 7}),
         {1.0F, -1.0F, 0.0F}},
        {"extensible 16-bit", writeWave<std::int16_t>(dir / "e.wav", 0xFFFE, 1, {32767}, 1), {1.0F}},
        {"extensible float", writeWave<float>(dir / "f.wav", 0xFFFE, 1, {0.5F}, 3), {0.5F}},
        {"no frames", writeWave<std::int16_t>(dir / "g.wav", 1, 1, {}), {}},
        {"8-bit is none of the kinds", writeWave<std::uint8_t>(dir / "h.wav", 1, 1, {1, 2, 3}), {}},
        {"64-bit float is none of the kinds", writeWave<double>(dir / "i.wav", 3, 1, {0.5}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison works because the expected values are either exact in binary, such as
        // 2^30 × 2^-31 = 0.5, or formed by the same float division.
        EXPECT_EQ(diarization_audio::loadSamples(c.file), c.expected);
    }
    // The lowest 16-bit value lands just below -1. The tolerance is narrow enough that clamping to
    // -1.0 would fail, being about 0.00003 away.
    EXPECT_NEAR(diarization_audio::loadSamples(dir / "a.wav")[1], -1.00003, 1e-5);
}

// The highest accepted count is 2^32 - 1. Negative counts must be refused as they are and not wrap
// round to large unsigned ones.
TEST(DiarizationAudio, FrameCountsOutsideThe32BitCapacityAreRefused) {
    struct Case {
        std::int64_t frames;
        const char* text;  // empty: accepted
    } cases[] = {
        {0, ""},
        {4294967295LL, ""},
        {4294967296LL, "Audio file frame count 4294967296 is out of range."},
        {-1, "Audio file frame count -1 is out of range."},
        {INT64_MIN, "Audio file frame count -9223372036854775808 is out of range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        if (!*c.text) {
            EXPECT_EQ(diarization_audio::checkedFrameCount(c.frames), c.frames);
            continue;
        }
        try {
            diarization_audio::checkedFrameCount(c.frames);
            // Reached only when nothing was thrown. Unlike FAIL, it lets the remaining cases run.
            ADD_FAILURE();
        } catch (const DiarizationAudioError& e) {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.code(), DiarizationAudioError::frameCountOutOfRange);
            // Fixes the number behind the name, so reordering the codes is noticed.
            EXPECT_EQ(int(e.code()), 2);
        }
    }
    EXPECT_EQ(int(DiarizationAudioError::allocationFailed), 1);
    EXPECT_STREQ(DiarizationAudioError::kDomain, "SpeakerDiarizationService");
}

TEST(DiarizationAudio, UnreadableFilesAreRefused) {
    test::TempDir dir;
    EXPECT_THROW(diarization_audio::loadSamples(dir / "missing.wav"), FileError);
    EXPECT_THROW(diarization_audio::loadSamples(dir.path()), FileError);
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read. The file opens well and fails on its content, hence the more general exception type
    // below.
    std::ofstream(dir / "text.wav") << "not audio at all";
    EXPECT_THROW(diarization_audio::loadSamples(dir / "text.wav"), std::runtime_error);
    // A data chunk that announces more than the file holds gives what is there (a streamed file).
    const fs::path cut = writeWave<std::int16_t>(dir / "cut.wav", 1, 1, {32767, 32767, 32767, 32767});
    // Four 16-bit samples take 8 bytes. Cutting 3 leaves 5, which is two whole samples and an odd
    // byte that is dropped.
    fs::resize_file(cut, fs::file_size(cut) - 3);
    EXPECT_EQ(diarization_audio::loadSamples(cut).size(), 2u);
}

}  // namespace
}  // namespace dorvik
