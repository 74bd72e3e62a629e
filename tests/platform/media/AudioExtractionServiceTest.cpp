/*
 * Tests the extraction of a source's first audio track into a 16 kHz mono 16-bit WAVE file whose
 * path is derived from a job id. Helpers generate small clips, ax::extractAudio runs on them, and
 * expectWholeWave judges the result both through ffprobe and from the raw bytes. Each extraction
 * gets its own Job, whose new id keeps runs apart and whose destructor clears the path, and its
 * own CancelToken, so a raised stage cannot reach the next run. Failures are checked by kind and
 * exact text, and by what is left at the job's path.
 */
#include "platform/media/AudioExtractionService.h"

#include "platform/base/Uuid.h"
#include "platform/media/MediaError.h"
#include "support/MediaFixtures.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
namespace ax = dorvik::audio_extraction;

namespace {

using Kind = AudioExtractionError::Kind;

// The values ffprobe reports for `entries` of the first audio stream (or the format), one per line.
QStringList probe(const fs::path& file, const QString& entries, const QStringList& extra = {}) {
    // The output options drop section wrappers and key names, leaving bare values that can be
    // compared by position.
    QStringList args{"-v", "error", "-select_streams", "a:0", "-show_entries", entries, "-of", "default=nw=1:nk=1"};
    args << extra << QString::fromStdString(file.string());
    QString out;
    EXPECT_EQ(runProgram("ffprobe", args, &out), 0) << out.toStdString();
    return out.trimmed().split('\n');
}

// A job's own id and file, removed again when the test ends.
struct Job {
    // Must be declared before file, since members are initialised in declaration order and the
    // path is built from the id.
    std::string id = newUuidString();
    fs::path file = ax::temporaryAudioPath(id);
    ~Job() {
        std::error_code ignored;
        // Removes recursively because one test puts a folder at this path. The error_code form
        // keeps the destructor from throwing when nothing is there or removal fails.
        fs::remove_all(file, ignored);
    }
};

// Reads four bytes, lowest first: 44 AC 00 00 in hex gives 0xAC44, or 44100. Each byte goes
// through uint8_t because a signed char above 0x7F would otherwise spread its sign over the higher
// bits. The caller must make sure that at + 3 lies within the string.
uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// A whole extraction of `source`: 16 kHz mono s16le PCM in WAVE, as long as the source's sound within one of its
// packets, with header sizes that match the file and sound in it.
void expectWholeWave(const fs::path& wave, const fs::path& source) {
    // An ASSERT here leaves only this helper; the calling test is marked failed but carries on.
    ASSERT_TRUE(fs::is_regular_file(wave));
    EXPECT_EQ(probe(wave, "format=format_name").value(0), "wav");
    EXPECT_EQ(probe(wave, "stream=codec_name,sample_rate,channels,bits_per_sample"),
              (QStringList{"pcm_s16le", "16000", "1", "16"}));
    const double sourceSeconds = probe(source, "stream=duration").value(0).toDouble();
    // The read interval stops after the first packet, whose length becomes the tolerance below.
    // For AAC with 1024 samples at 48 kHz that is about 0.021 s.
    const double packetSeconds = probe(source, "packet=duration_time", {"-read_intervals", "%+#1"}).value(0).toDouble();
    ASSERT_GT(sourceSeconds, 0);
    ASSERT_GT(packetSeconds, 0);
    EXPECT_NEAR(probe(wave, "stream=duration").value(0).toDouble(), sourceSeconds, packetSeconds);

    const std::string bytes = readFile(wave);
    // A plain PCM header takes 44 bytes. The RIFF size leaves out its own first 8 bytes, so 48,000
    // bytes of sound make a file of 48,044 with 48,036 at offset 4 and 48,000 at offset 40. An
    // extra chunk, or sizes never filled in after writing, would break these equalities.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);    // RIFF size
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);  // data size
    int peak = 0;
    // Walks the 16-bit samples after the header; the i + 1 test keeps a stray last byte from being
    // read as half a sample. The peak must pass 1000 of a possible 32767, so a file of the right
    // length but silent fails.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8)));
    EXPECT_GT(peak, 1000) << "the tone is in the file";
}

// Puts a video stream beside the sound and needs both a stereo-to-mono mix and a 48 to 16 kHz
// conversion.
fs::path makeStereoClip(const TempDir& dir) {
    const auto out = dir / "stereo.mp4";
    generateMedia(out, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "libx264", "-preset", "ultrafast",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-shortest"});
    return out;
}

// Sound only and already mono, at a rate that is no whole multiple of 16 kHz, with a space in the
// file name.
fs::path makeMonoAudio(const TempDir& dir) {
    const auto out = dir / "mono 44k.m4a";
    generateMedia(out, {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=2.5", "-c:a", "aac", "-ac", "1"});
    return out;
}

// Already a WAVE file, but stereo, 24-bit and 22.05 kHz, so copying its samples unchanged would
// not do.
fs::path makeWaveSource(const TempDir& dir) {
    const auto out = dir / "wide.wav";
    generateMedia(out, {"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=22050:duration=1.5", "-ac", "2", "-c:a", "pcm_s24le"});
    return out;
}

// A long-enough AAC clip whose header comes first, cut in the middle of its sound: the file ends before the track.
fs::path makeCutClip(const TempDir& dir) {
    const auto whole = dir / "whole.mp4";
    // The faststart flag moves the index ahead of the sound. Cutting the file in half then leaves
    // an index that still promises 20 s, so the clip opens and fails only during the copy; with
    // the index at the end it could not be opened at all.
    generateMedia(whole, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=20", "-ac", "2", "-c:a",
                          "aac", "-movflags", "+faststart"});
    const auto out = dir / "cut.mp4";
    fs::copy_file(whole, out);
    fs::resize_file(out, fs::file_size(whole) / 2);
    return out;
}

// Runs the call and returns the kind of the AudioExtractionError it throws, copying the text out
// if asked. Other exception types pass through to the test.
template <typename F>
AudioExtractionError::Kind extractionFailure(F&& run, std::string* text = nullptr) {
    try {
        run();
    } catch (const AudioExtractionError& e) {
        if (text) *text = e.what();
        return e.kind();
    }
    // Records the failure first, because the value returned next is also one that a caller may
    // expect.
    ADD_FAILURE() << "no AudioExtractionError";
    return Kind::extractionFailed;
}

}  // namespace

TEST(AudioExtractionTest, TemporaryFileIsNamedAfterTheJobInTheTemporaryFolder) {
    EXPECT_EQ(ax::temporaryAudioPath("0A1B-22"), fs::path(QDir::tempPath().toStdString()) / "dorvik-transcribe-0A1B-22.wav");
    Job job;
    ax::removeTemporaryAudio(job.id);  // nothing there: no error
    writeFile(job.file, "x");
    ax::removeTemporaryAudio(job.id);
    EXPECT_FALSE(fs::exists(job.file));
}

TEST(AudioExtractionTest, ErrorsSayWhatWentWrong) {
    struct Case {
        AudioExtractionError error;
        Kind kind;
        const char* text;
    };
    // The source is given with its folders, yet only the file name may appear in the text.
    const Case cases[] = {
        {AudioExtractionError::noAudioTrack("/media/shoot day 2/A001 take.mov"), Kind::noAudioTrack,
         "Source has no audio track: A001 take.mov. Dorvik cannot transcribe a video without audio."},
        {AudioExtractionError::readerSetup("no decoder"), Kind::readerSetup, "Audio reader setup: no decoder"},
        {AudioExtractionError::writerSetup("File exists"), Kind::writerSetup, "Audio writer setup: File exists"},
        {AudioExtractionError::extractionFailed("unknown"), Kind::extractionFailed, "Audio extraction failed: unknown"},
        {AudioExtractionError::cancelled(), Kind::cancelled, "Cancelled"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

TEST(AudioExtractionTest, CopiesTheFirstAudioTrackAsSixteenKilohertzMonoPcm) {
    TempDir dir;
    for (const fs::path& source : {makeStereoClip(dir), makeMonoAudio(dir), makeWaveSource(dir)}) {
        SCOPED_TRACE(source.filename().string());
        Job job;
        CancelToken token;
        EXPECT_EQ(ax::extractAudio(source, job.id, token), job.file);
        expectWholeWave(job.file, source);
    }
}

// 1.5 s of 22.05 kHz PCM is exactly 24,000 samples at 16 kHz: the resampler's tail at the end is kept too.
TEST(AudioExtractionTest, APcmSourceKeepsEverySampleToItsEnd) {
    TempDir dir;
    Job job;
    CancelToken token;
    ax::extractAudio(makeWaveSource(dir), job.id, token);
    // 1.5 × 16,000 is 24,000 samples of 2 bytes, plus the header: 48,044 bytes. The exact size
    // matters because expectWholeWave allows a packet's difference and could miss a lost tail.
    EXPECT_EQ(readFile(job.file).size(), 44u + 24000u * 2u);
}

TEST(AudioExtractionTest, RemovesAnEarlierFileOfTheJobBeforeWriting) {
    TempDir dir;
    const fs::path source = makeMonoAudio(dir);
    {
        Job job;
        // Longer than the new file, which is about 80,000 bytes for 2.5 s, so writing over it
        // without removing or truncating it would leave old bytes at the end and the header sizes
        // would not match.
        writeFile(job.file, std::string(100000, 'x'));
        CancelToken token;
        ax::extractAudio(source, job.id, token);
        expectWholeWave(job.file, source);
    }
    {
        // Removed before the copy starts, so a copy that stops leaves neither file.
        Job job;
        writeFile(job.file, "an earlier run's file");
        CancelToken token;
        // Raises the hard stage from the first progress report, when the copy is already under
        // way.
        const auto stopAtOnce = [&token](double) { token.escalate(CancelStage::hard); };
        EXPECT_EQ(extractionFailure([&] { ax::extractAudio(source, job.id, token, stopAtOnce); }), Kind::cancelled);
        EXPECT_FALSE(fs::exists(job.file));
    }
    {
        // A link there is removed, never written through.
        Job job;
        const fs::path other = dir / "someone else's.txt";
        writeFile(other, "keep me");
        fs::create_symlink(other, job.file);
        CancelToken token;
        ax::extractAudio(source, job.id, token);
        // Looks at the link itself. The reads in expectWholeWave would follow a link and could not
        // tell the difference.
        EXPECT_FALSE(fs::is_symlink(job.file));
        expectWholeWave(job.file, source);
        EXPECT_EQ(readFile(other), "keep me");
    }
}

TEST(AudioExtractionTest, OnlyAHardCancelStopsTheCopy) {
    TempDir dir;
    const fs::path source = makeStereoClip(dir);
    struct Case {
        // The stage used in both kinds of case: with raisedBeforeStart it is set before the call,
        // and the progress callback raises the same stage again if it is reached.
        CancelStage raisedAfterFirstChunk;
        bool raisedBeforeStart;
        bool completes;
    };
    for (const Case& c : {Case{CancelStage::graceful, false, true}, Case{CancelStage::graceful, true, true},
                          Case{CancelStage::hard, false, false}, Case{CancelStage::hard, true, false}}) {
        SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(c.raisedAfterFirstChunk) << ", before start "
                                        << c.raisedBeforeStart);
        Job job;
        CancelToken token;
        if (c.raisedBeforeStart) token.escalate(c.raisedAfterFirstChunk);
        int chunks = 0;
        const auto raise = [&](double seconds) {
            // Raises the stage once but goes on counting, so the number of later reports shows
            // whether the copy carried on.
            if (++chunks == 1) {
                EXPECT_GT(seconds, 0);
                token.escalate(c.raisedAfterFirstChunk);
            }
        };
        if (c.completes) {
            EXPECT_EQ(ax::extractAudio(source, job.id, token, raise), job.file);
            expectWholeWave(job.file, source);
            // More than ten reports mean that the copy went on well past the first, where the
            // graceful stage was raised.
            EXPECT_GT(chunks, 10);
        } else {
            std::string text;
            EXPECT_EQ(extractionFailure([&] { ax::extractAudio(source, job.id, token, raise); }, &text), Kind::cancelled);
            EXPECT_EQ(text, "Cancelled");
            // Zero is allowed for a cancel raised before the start, one for a cancel raised inside
            // the first report.
            EXPECT_LE(chunks, 1) << "the copy stops at the next packet";
            EXPECT_FALSE(fs::exists(job.file)) << "no partial file is left to pass for a whole one";
        }
    }
}

TEST(AudioExtractionTest, ASourceThatEndsBeforeItsTrackFailsAndLeavesNoFile) {
    TempDir dir;
    Job job;
    CancelToken token;
    std::string text;
    const fs::path cut = makeCutClip(dir);
    EXPECT_EQ(extractionFailure([&] { ax::extractAudio(cut, job.id, token); }, &text), Kind::extractionFailed);
    EXPECT_EQ(text, "Audio extraction failed: the file ends before its audio track does");
    EXPECT_FALSE(fs::exists(job.file));
}

TEST(AudioExtractionTest, SourcesWithoutSoundOrUnreadableAreRefusedWithoutAFile) {
    TempDir dir;
    {
        Job job;
        CancelToken token;
        std::string text;
        const fs::path silent = makeRateClip(dir, "no sound.mp4", "25", 1.0, 25, true);
        EXPECT_EQ(extractionFailure([&] { ax::extractAudio(silent, job.id, token); }, &text), Kind::noAudioTrack);
        EXPECT_EQ(text, "Source has no audio track: no sound.mp4. Dorvik cannot transcribe a video without audio.");
        EXPECT_FALSE(fs::exists(job.file));
    }
    // What cannot be opened as media gives the media layer's sentence, which names the file.
    struct Case {
        fs::path source;
        const char* text;
    };
    for (const Case& c : {Case{makeTextMov(dir), "Cannot open notes.mov: not a media file."},
                          Case{makeTruncatedClip(dir), "Cannot open cut.mp4: not a media file."},
                          Case{dir / "gone.mp4", "Cannot open gone.mp4: it is not a file."}}) {
        SCOPED_TRACE(c.source.filename().string());
        Job job;
        CancelToken token;
        // Catches by hand because extractionFailure handles only AudioExtractionError, while a
        // source that cannot be opened throws MediaError.
        try {
            ax::extractAudio(c.source, job.id, token);
            ADD_FAILURE() << "extracted";
        } catch (const MediaError& e) {
            EXPECT_EQ(e.kind(), MediaError::Kind::cannotOpen);
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_FALSE(fs::exists(job.file));
    }
}

TEST(AudioExtractionTest, AFileThatCannotBeCreatedIsAWriterSetupError) {
    TempDir dir;
    const fs::path source = makeMonoAudio(dir);
    Job job;
    // The inner folder matters: an empty folder could be deleted by a plain remove, but one with
    // contents cannot.
    fs::create_directories(job.file / "inside");  // a folder in the way, not removable
    CancelToken token;
    std::string text;
    EXPECT_EQ(extractionFailure([&] { ax::extractAudio(source, job.id, token); }, &text), Kind::writerSetup);
    // This is the system's text for a name already taken, as exclusive creation reports it; an
    // ordinary open for writing on a folder gives a different error on POSIX systems.
    EXPECT_EQ(text, "Audio writer setup: File exists");
    // The service must not clear the way by deleting recursively; only the Job's destructor does
    // that, after the test.
    EXPECT_TRUE(fs::is_directory(job.file / "inside"));
}
