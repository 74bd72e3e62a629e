// The sentences of the engines' errors, and the tiers as they are stored.
#include "model/JsonRead.h"
#include "model/TranscriptionModelTier.h"
#include "speech/DiarizationError.h"
#include "speech/TranscriptionError.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

TEST(SpeechErrors, Sentences) {
    // Each what() belongs to a temporary error, so its text is copied into a std::string before
    // that temporary goes at the end of the declaration. The empty reason shows that the prefix
    // keeps its colon and space, and the paths with spaces show that they are inserted without
    // quotes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {TranscriptionError::modelLoadFailed("").what(), "Could not load the transcription model: "},
        {TranscriptionError::transcriptionFailed("project cache folder unavailable").what(),
         "Transcription failed: project cache folder unavailable"},
        {TranscriptionError::audioMissing("/tmp/my clip.wav").what(), "Audio file missing at /tmp/my clip.wav."},
        {TranscriptionError::cancelled().what(), "Transcription cancelled."},
        {TranscriptionError::wordTimingsUnavailable().what(),
         "The model returned no word-level timings. Switch tiers and try again."},
        {DiarizationError::modelLoadFailed("x").what(), "Could not load the speaker-labeling model: x"},
        {DiarizationError::diarizationFailed("y").what(), "Speaker labeling failed: y"},
        {DiarizationError::audioMissing("/a b/c.wav").what(), "Audio file missing at /a b/c.wav."},
        {DiarizationError::cancelled().what(), "Speaker labeling cancelled."},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(TranscriptionModelTier, RawValuesAreExact) {
    // Comparing whole arrays fixes the number of tiers and their order as well as their values.
    EXPECT_EQ(allValues<TranscriptionModelTier>(),
              (std::array{TranscriptionModelTier::fast, TranscriptionModelTier::balanced,
                          TranscriptionModelTier::accurate, TranscriptionModelTier::highestAccuracy}));
    // Matching is exact: a capital letter, a leading space, empty text and an unknown word each
    // give no value.
    for (const char* text : {"Fast", " fast", "", "medium"}) EXPECT_FALSE(enumFromString<TranscriptionModelTier>(text)) << text;
    EXPECT_EQ(enumFromString<TranscriptionModelTier>("highestAccuracy"), TranscriptionModelTier::highestAccuracy);
    // The input is JSON text, so the quotes are part of it.
    EXPECT_EQ(decodeJsonText<TranscriptionModelTier>("\"balanced\""), TranscriptionModelTier::balanced);
    // The same unknown word that gives an empty result from enumFromString is an exception when it
    // is decoded from JSON.
    EXPECT_THROW(decodeJsonText<TranscriptionModelTier>("\"medium\""), JsonDecodeError);
}

}  // namespace
}  // namespace dorvik
