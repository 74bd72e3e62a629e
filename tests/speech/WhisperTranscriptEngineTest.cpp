// The speech-recognition engine on whisper.cpp with a random-weight model: the decoding it asks for, words
// from tokens, the four progress steps, each failure's sentence, both cancel points, and real speech through
// the engine. Random weights give junk text, so transcripts are checked for their structure, not their words.
#include "WhisperEngineRig.h"

#include "platform/net/HttpRequest.h"
#include "speech/PcmWaveSamples.h"
#include "speech/WhisperTokenWords.h"

#include <gtest/gtest.h>

#include <set>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using test::WhisperEngineRig;

constexpr double kSampleSeconds = 11.0;  // the length of the speech sample

// Every cue and word has finite times, start ≤ end, inside the audio, cues in order and words in order
// inside their cue; every cue id is distinct.
void expectWellFormed(const Transcript& t, double audioSeconds) {
    // ASSERT returns from this helper only, so the calling test runs on after an empty transcript;
    // without it the loop below would pass having checked nothing.
    ASSERT_FALSE(t.cues.empty());
    std::set<std::string> ids;
    double cueStart = 0;
    bool anyWord = false;
    for (const TranscriptCue& cue : t.cues) {
        EXPECT_TRUE(ids.insert(cue.id).second) << "a repeated cue id " << cue.id;
        EXPECT_EQ(cue.id.size(), 36u);
        // Each start is held against the start of the cue before, not its end, so overlapping cues
        // pass and only a step backwards fails.
        EXPECT_LE(cueStart, cue.startSeconds) << cue.text;
        EXPECT_LE(cue.startSeconds, cue.endSeconds) << cue.text;
        EXPECT_GE(cue.startSeconds, 0);
        EXPECT_LE(cue.endSeconds, audioSeconds) << cue.text;
        cueStart = cue.startSeconds;
        // Starting from the cue's own start makes the first word's check also prove that no word
        // begins before its cue.
        double wordStart = cue.startSeconds;
        for (const WordTiming& word : cue.wordTimings) {
            anyWord = true;
            EXPECT_FALSE(word.word.empty());
            EXPECT_LE(wordStart, word.startSeconds) << word.word;
            EXPECT_LE(word.startSeconds, word.endSeconds) << word.word;
            EXPECT_LE(word.endSeconds, cue.endSeconds) << word.word;
            EXPECT_FALSE(word.speakerId);
            wordStart = word.startSeconds;
        }
        EXPECT_FALSE(cue.speakerId);
    }
    // One word in the whole transcript is enough: a cue without word timings passes, since random
    // weights promise no words for a given cue.
    EXPECT_TRUE(anyWord);
}

TEST(WhisperDecoding, TheEngineIsAskedForGreedyTimedEnglishTranscription) {
    // The argument is the thread count, which must come back unchanged in `threads`; zero, tried
    // last, stands for no choice and must still give a positive count.
    const auto s = WhisperTranscriptEngine::decodingSettings(3);
    EXPECT_TRUE(s.greedy);
    EXPECT_EQ(s.bestOf, 5);
    EXPECT_EQ(s.temperature, 0.0f);
    EXPECT_FLOAT_EQ(s.temperatureIncrement, 0.2f);
    EXPECT_FLOAT_EQ(s.entropyThreshold, 2.4f);
    EXPECT_FLOAT_EQ(s.logProbabilityThreshold, -1.0f);
    EXPECT_FLOAT_EQ(s.noSpeechThreshold, 0.6f);
    // Words take their times from their tokens, as the cases of the next test show, so a decode
    // without token times would leave nothing to build word timings from.
    EXPECT_TRUE(s.tokenTimestamps);
    EXPECT_FALSE(s.noTimestamps);
    EXPECT_FALSE(s.suppressBlank);
    EXPECT_FALSE(s.translate);
    EXPECT_EQ(s.language, "en");
    // In whisper.cpp this flag ends the call once the language is detected, with no transcription,
    // so it must stay off while the language is fixed.
    EXPECT_FALSE(s.detectLanguage);
    EXPECT_FALSE(s.printsToConsole);
    // The abort callback is the one way into a decode that is already running;
    // AHardCancelStopsARunningDecode depends on it.
    EXPECT_TRUE(s.hasAbortCallback);
    EXPECT_EQ(s.threads, 3);
    EXPECT_GT(WhisperTranscriptEngine::decodingSettings(0).threads, 0) << "the engine's default";
}

TEST(WhisperTokenWords, ALeadingSpaceStartsAWordAndSpecialTokensAreSkipped) {
    using whisper_words::TokenPiece;
    // A token reads as text, special or not, start, end; a word as text, start, end and speaker,
    // which stays unset here.
    struct Case {
        const char* name;
        std::vector<TokenPiece> tokens;
        std::vector<WordTiming> words;
    };
    // A word runs from the start of its first piece to the end of its last ordinary one: " Amer"
    // at 2.0 and "icans" ending at 2.6 give 2.0 to 2.6, and the end token at 3.0 does not stretch
    // it. Broken characters may only be replaced after the pieces are joined: C3 and A9 arrive
    // apart and make one valid character, while E4 BD lacks its third byte and becomes a single
    // U+FFFD.
    const std::vector<Case> cases{
        {"nothing", {}, {}},
        {"only special tokens", {{"[_BEG_]", true, 0, 0}, {"[_TT_50]", true, 1, 1}}, {}},
        {"one word of three pieces",
         {{" Ask", false, 0.1, 0.3}, {"ed", false, 0.3, 0.4}, {"ly", false, 0.4, 0.6}},
         {{" Askedly", 0.1, 0.6, {}}}},
        {"two words, spaces kept",
         {{" And", false, 0.0, 0.2}, {" so", false, 0.2, 0.5}},
         {{" And", 0.0, 0.2, {}}, {" so", 0.2, 0.5, {}}}},
        {"a first piece without a space starts a word",
         {{"my", false, 1.0, 1.1}, {" fellow", false, 1.1, 1.5}},
         {{"my", 1.0, 1.1, {}}, {" fellow", 1.1, 1.5, {}}}},
        {"special tokens between pieces neither split nor end a word",
         {{"[_BEG_]", true, 0, 0}, {" Amer", false, 2.0, 2.2}, {"[_TT_9]", true, 2.2, 2.2}, {"icans", false, 2.2, 2.6},
          {"[_EOT_]", true, 3.0, 3.0}},
         {{" Amer" "icans", 2.0, 2.6, {}}}},
        {"punctuation joins the word before it",
         {{" country", false, 4.0, 4.4}, {",", false, 4.4, 4.5}, {" ask", false, 4.6, 4.8}},
         {{" country,", 4.0, 4.5, {}}, {" ask", 4.6, 4.8, {}}}},
        {"an empty piece is skipped", {{"", false, 5.0, 5.1}, {" not", false, 5.1, 5.3}}, {{" not", 5.1, 5.3, {}}}},
        {"a lone space is a word of its own", {{" ", false, 6.0, 6.1}, {"x", false, 6.1, 6.2}}, {{" x", 6.0, 6.2, {}}}},
        {"a character in two pieces joins up, one cut at the end is replaced",
         {{" caf\xC3", false, 7.0, 7.2}, {"\xA9", false, 7.2, 7.3}, {" \xE4\xBD", false, 7.3, 7.4}},
         {{" caf\xC3\xA9", 7.0, 7.3, {}}, {" \xEF\xBF\xBD", 7.3, 7.4, {}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(whisper_words::fromTokens(c.tokens), c.words) << c.name;
}

TEST(PcmWaveSamples, ReadsTheExtractionsFormatAndRefusesAnyOther) {
    test::TempDir dir;
    const std::string good = test::pcmWave({0, 16384, -32768, 32767});
    test::writeFile(dir / "good.wav", good);
    // Samples are divided by 32768 whatever their sign: 16384 gives 0.5 and -32768 exactly -1,
    // while the largest value, 32767, stays just below 1.
    EXPECT_EQ(PcmWaveSamples::read(dir / "good.wav"), (std::vector<float>{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));

    // Patches one byte of a copy, leaving `good` intact. Offsets follow the header `pcmWave`
    // writes: format at 20, channels at 22, rate from 24, bits at 34. Fields are little-endian, so
    // 0x44 at 24 turns 16000 (0x3E80) into 15940 (0x3E44).
    const auto withByte = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // A chunk the reader skips, with its pad byte, before the format.
    std::string skipped = good.substr(0, 12) + std::string("LIST\x03\0\0\0abc\0", 12) + good.substr(12);
    // The chunk declares 3 bytes but takes 4 with its pad; a reader that moved on by 3 would look
    // for the format one byte early. The RIFF size still says 44 although 56 bytes now follow it,
    // so getting all four samples also shows that the reader does not stop at that size.
    test::writeFile(dir / "skipped.wav", skipped);
    EXPECT_EQ(PcmWaveSamples::read(dir / "skipped.wav").size(), 4u);

    // `good` is a 44-byte header and 8 bytes of samples. Cut short, it still declares 8 data bytes
    // but holds 6; cut at 36, it ends right after the format chunk.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"not a WAVE file", "just text, no header at all"},
        {"stereo", withByte(22, 2)},
        {"another rate", withByte(24, 0x44)},
        {"8-bit", withByte(34, 8)},
        {"floating point", withByte(20, 3)},
        {"cut short", good.substr(0, good.size() - 2)},
        {"no data chunk", good.substr(0, 36)},
    };
    for (const auto& [name, bytes] : refused) {
        test::writeFile(dir / "bad.wav", bytes);
        EXPECT_THROW(PcmWaveSamples::read(dir / "bad.wav"), PcmWaveSamples::Unreadable) << name;
    }
    // A file that cannot be opened gives the same exception type as one with bad content, so a
    // caller needs one handler for both.
    EXPECT_THROW(PcmWaveSamples::read(dir / "missing.wav"), PcmWaveSamples::Unreadable);
}

TEST(WhisperTranscriptEngine, SpeechBecomesCuesWithWordsInFourProgressSteps) {
    WhisperEngineRig rig;
    const Transcript t = rig.transcribe(test::speechSample(), "clip-7");
    // The values mark how far a call came, and the failure tests below rely on that: 0.02 comes
    // before the model load, 0.1 after it, 0.95 after the decode and 1.0 only on success. Exact
    // comparison of doubles works because the values are reported as fixed constants.
    EXPECT_EQ(rig.reports, (std::vector<double>{0.02, 0.1, 0.95, 1.0}));
    EXPECT_EQ(t.videoId, "clip-7");
    EXPECT_EQ(t.engine, "local-whisper");
    EXPECT_EQ(t.modelVersion, "openai_whisper-tiny.en");
    EXPECT_EQ(t.language, "en");
    EXPECT_FALSE(t.speakers);
    expectWellFormed(t, kSampleSeconds);
    // The vocabulary's word-starting pieces begin with a space, which words and cue texts keep.
    bool leadingSpace = false;
    for (const TranscriptCue& cue : t.cues)
        for (const WordTiming& w : cue.wordTimings) leadingSpace = leadingSpace || w.word.front() == ' ';
    EXPECT_TRUE(leadingSpace);

    // A second call loads again from the verified copy, without a download.
    const std::size_t requests = rig.hub.requests().size();
    // The rig appends the reports of every call to one list; left uncleared, it would hold eight
    // values after the second call.
    rig.reports.clear();
    // The rig builds a new engine for each call, so nothing kept inside the first engine can
    // explain the missing downloads; what the two calls share is the rig's store.
    rig.transcribe(test::speechSample());
    EXPECT_EQ(rig.hub.requests().size(), requests);
    EXPECT_EQ(rig.reports, (std::vector<double>{0.02, 0.1, 0.95, 1.0}));
}

TEST(WhisperTranscriptEngine, AMissingAudioFileFailsFirst) {
    WhisperEngineRig rig;
    const fs::path missing = rig.dir / "gone away.wav";
    const auto error = rig.failure(missing);
    // `failure` returns nothing when the transcription succeeds, so this must stop the test before
    // `error` is dereferenced.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TranscriptionErrorKind::audioMissing);
    EXPECT_EQ(std::string(error->what()), "Audio file missing at " + missing.string() + ".");
    // Not even 0.02 is reported, so the file's existence is checked before the first step.
    EXPECT_TRUE(rig.reports.empty());
    EXPECT_TRUE(rig.hub.requests().empty()) << "the store was not asked";
}

TEST(WhisperTranscriptEngine, StoreRefusalsAndUnloadableModelsAreModelLoadFailures) {
    // No manifest for the tier's variant.
    {
        // Only the speech model's manifest is left out: the hub still serves the model and the
        // tokenizer's manifest is still registered, so the refusal comes from the missing entry
        // alone.
        WhisperEngineRig rig(test::randomWhisperModel(), false);
        const auto error = rig.failure(test::speechSample());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), TranscriptionErrorKind::modelLoadFailed);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix; the rest of the message is left open.
        EXPECT_EQ(std::string(error->what()).rfind("Could not load the transcription model: ", 0), 0u) << error->what();
        EXPECT_NE(std::string(error->what()).find("openai_whisper-tiny.en"), std::string::npos) << error->what();
        EXPECT_EQ(rig.reports, (std::vector<double>{0.02}));
    }
    // The tokenizer's files fail their digests: the hub serves other bytes.
    {
        WhisperEngineRig rig;
        const ModelIntegrityManifest* tokenizer = rig.manifests.manifestForTokenizerRepo("openai/whisper-tiny.en");
        // The manifest still describes "{}", and "[]" is just as long, so a check of the size
        // alone would let it through; only the digest tells them apart.
        rig.hub.serve(test::hubPath(*tokenizer, "config.json"), "[]");
        const auto error = rig.failure(test::speechSample());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), TranscriptionErrorKind::modelLoadFailed);
        EXPECT_EQ(std::string(error->what()).rfind("Could not load the transcription model: ", 0), 0u) << error->what();
        EXPECT_EQ(rig.reports, (std::vector<double>{0.02}));
    }
    // A verified file that is no ggml model.
    {
        // The rig makes the manifest from these same bytes, so the store accepts the file and the
        // refusal has to come from whisper.cpp's loader.
        WhisperEngineRig rig(std::string(4096, 'x'));
        const auto error = rig.failure(test::speechSample());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), TranscriptionErrorKind::modelLoadFailed);
        EXPECT_STREQ(error->what(), "Could not load the transcription model: the speech-recognition engine could not "
                                    "read the model file ggml-tiny.en.bin");
        EXPECT_EQ(rig.reports, (std::vector<double>{0.02}));
    }
}

TEST(WhisperTranscriptEngine, ARequestForTheTokenizerDuringTheLoadRefusesIt) {
    WhisperEngineRig rig;
    // What the engine's hub client would do if it reached for the tokenizer while loading.
    rig.beforeModelRead = [&rig] {
        HttpRequest request;
        request.url = QUrl(rig.hub.endpoint() + "/openai/whisper-tiny.en/resolve/main/tokenizer.json");
        // True only if the guard is armed for this repository at this moment, which places the
        // hook inside the guarded part of the load. A failing ASSERT here leaves the lambda, not
        // the test.
        ASSERT_TRUE(rig.guard.tripwire().canHandle(request));
        // The response is dropped; what counts is that the request was seen. The model and
        // tokenizer files are all valid, so the load fails for this reason alone.
        rig.guard.tripwire().respond(request);
    };
    const auto error = rig.failure(test::speechSample());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TranscriptionErrorKind::modelLoadFailed);
    EXPECT_EQ(std::string(error->what()),
              "Could not load the transcription model: " +
                  std::string(TokenizerLocalOnlyGuard::RemoteFallbackDetected("openai/whisper-tiny.en").what()));
    EXPECT_EQ(rig.reports, (std::vector<double>{0.02}));
    EXPECT_FALSE(rig.guard.tripwire().isTripped("openai/whisper-tiny.en")) << "disarmed after the load";
}

TEST(WhisperTranscriptEngine, UnreadableAudioIsATranscriptionFailure) {
    WhisperEngineRig rig;
    test::writeFile(rig.dir / "noise.wav", "this is no wave file");
    // The file exists, so it passes the check for missing audio; its content is read only after
    // the model has loaded, hence the 0.1 among the reports.
    const auto error = rig.failure(rig.dir / "noise.wav");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TranscriptionErrorKind::transcriptionFailed);
    EXPECT_STREQ(error->what(), "Transcription failed: the audio file is not a WAVE file");
    EXPECT_EQ(rig.reports, (std::vector<double>{0.02, 0.1}));
}

TEST(WhisperTranscriptEngine, NoWordsAnywhereIsNoWordTimings) {
    // No samples: the engine returns no segment at all.
    WhisperEngineRig rig;
    // A valid header with zero data bytes is readable audio, so the call passes through the decode
    // and fails only when the words are looked for, after 0.95.
    test::writeFile(rig.dir / "empty.wav", test::pcmWave({}));
    const auto error = rig.failure(rig.dir / "empty.wav");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TranscriptionErrorKind::wordTimingsUnavailable);
    EXPECT_STREQ(error->what(), "The model returned no word-level timings. Switch tiers and try again.");
    EXPECT_EQ(rig.reports, (std::vector<double>{0.02, 0.1, 0.95}));
}

TEST(WhisperTranscriptEngine, OnlyHardStopsAtTheCheckAfterTheLoad) {
    // Each stage gets its own rig, because the token and the reports live in it and an escalated
    // token would carry over into the next round.
    for (const CancelStage stage : {CancelStage::none, CancelStage::graceful, CancelStage::hard}) {
        WhisperEngineRig rig;
        // Raised while the model loads; the load itself goes on.
        rig.beforeModelRead = [&rig, stage] { rig.token->escalate(stage); };
        if (stage == CancelStage::hard) {
            const auto error = rig.failure(test::speechSample());
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), TranscriptionErrorKind::cancelled);
            EXPECT_STREQ(error->what(), "Transcription cancelled.");
            // The missing 0.1 shows that the token is checked before that step is reported.
            EXPECT_EQ(rig.reports, (std::vector<double>{0.02})) << "stopped before the decode";
        } else {
            const Transcript t = rig.transcribe(test::speechSample());
            EXPECT_FALSE(t.cues.empty()) << int(stage);
            EXPECT_EQ(rig.reports, (std::vector<double>{0.02, 0.1, 0.95, 1.0})) << int(stage);
        }
    }
}

TEST(WhisperTranscriptEngine, AHardCancelStopsARunningDecode) {
    WhisperEngineRig rig;
    // Raised as the decode starts: only the engine's abort callback can stop it now.
    rig.onProgress = [&rig](double value) {
        // The rig calls this from within the progress report, so the token is already at hard when
        // the engine goes on to decode. The 0.1 report lies behind the check that follows the
        // load, so that check can no longer catch the cancel.
        if (value == 0.1) rig.token->escalate(CancelStage::hard);
    };
    const auto error = rig.failure(test::speechSample());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TranscriptionErrorKind::cancelled);
    // Without 0.95 the decode did not run to its end, and the abort is reported as a cancellation
    // rather than as a failed transcription.
    EXPECT_EQ(rig.reports, (std::vector<double>{0.02, 0.1}));
}

}  // namespace
}  // namespace dorvik
