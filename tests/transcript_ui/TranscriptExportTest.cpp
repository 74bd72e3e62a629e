#include "transcript_ui/TranscriptExport.h"

#include "model/TranscriptSidecar.h"
#include "support/TempFiles.h"
#include "transcript_ui/TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using namespace transcript_fixtures;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path expected(const char* name) { return fs::path(DORVIK_TEST_DATA_DIR) / "transcript_export" / name; }

// Anna twice, Ben, no speaker, and a speaker id that names no speaker.
Transcript conversation() {
    Transcript t = transcript({untimed("c1", "Hello there.", 2.5, 3.0, "speaker_1"),
                               untimed("c2", "How are you?", 3661.5, 3662.25, "speaker_1"),
                               untimed("c3", "Fine, thanks.", 3663, 3664.125, "speaker_2"),
                               untimed("c4", "Applause.", 3665, 3666),
                               untimed("c5", "Who said that?", 3667, 3668.5, "speaker_9")},
                              annaAndBen());
    t.language = "en";
    t.engine = "test";
    t.modelVersion = "fast-1";
    t.createdAt = Date(std::chrono::milliseconds(1'700'000'000'250));
    return t;
}

TEST(TranscriptExport, FilesMatchTheExpectedTextSrtAndJson) {
    test::TempDir dir;
    struct Case {
        const char* chosen;
        const char* expected;
    };
    // The extension picks the format in any letter case; anything else is plain text.
    const std::vector<Case> cases = {
        {"out.txt", "speakers.txt"}, {"out.md", "speakers.txt"},    {"out", "speakers.txt"},
        {"out.SRT", "speakers.srt"}, {"out.srt", "speakers.srt"},   {"out.Json", "speakers.json"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / c.chosen;
        transcript_export::write(transcript_export::chosen(file), conversation());
        EXPECT_EQ(readFile(file), readFile(expected(c.expected))) << c.chosen;
    }
    // The JSON is the sidecar form: it reads back as the same transcript.
    EXPECT_EQ(transcript_sidecar::decode(readFile(dir / "out.Json")), conversation());
}

TEST(TranscriptExport, SrtTimestamps) {
    struct Case {
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "00:00:00,000"},
        {2.5, "00:00:02,500"},
        {3661.5, "01:01:01,500"},
        // Rounded to the nearest millisecond, though the stored value lies just below the decimal one.
        {1.23, "00:00:01,230"},
        {3.4, "00:00:03,400"},
        {9.1, "00:00:09,100"},
        {0.0004, "00:00:00,000"},
        {59.9996, "00:01:00,000"},  // the carry reaches the minutes
        {3599.9996, "01:00:00,000"},
        {-1, "00:00:00,000"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00,000"},
        {std::numeric_limits<double>::infinity(), "00:00:00,000"},
        {20'000'000, "2777:46:40,000"},  // capped at 10,000,000 s... whose hours are not wrapped
        {10'000'000, "2777:46:40,000"},
        {90'000, "25:00:00,000"},
    };
    for (const Case& c : cases) EXPECT_EQ(transcript_export::srtTimestamp(c.seconds), c.text) << c.seconds;
}

TEST(TranscriptExport, SpeakersWithoutAListAndEmptyTranscripts) {
    Transcript t = conversation();
    t.speakers.reset();
    // No headings; an empty line at each change of speaker but the one from no speaker to an id.
    EXPECT_EQ(transcript_export::plainText(t), "Hello there.\nHow are you?\n\nFine, thanks.\n\nApplause.\nWho said that?");
    EXPECT_EQ(transcript_export::srtText(t).find('['), std::string::npos);
    EXPECT_EQ(transcript_export::plainText(transcript({})), "");
    EXPECT_EQ(transcript_export::srtText(transcript({})), "");
    // A speaker named by two entries: the first gives the name.
    Transcript twice = conversation();
    twice.speakers->push_back({"speaker_1", "Second Anna", std::nullopt});
    EXPECT_EQ(transcript_export::srtText(twice).find("Second Anna"), std::string::npos);
}

TEST(TranscriptExport, ProposedFileNames) {
    EXPECT_EQ(transcript_export::proposedFileName("A001.mov", std::nullopt), "A001 transcript");
    EXPECT_EQ(transcript_export::proposedFileName("A001.mov", "Anna"), "A001 transcript \u2014 Anna only");
    EXPECT_EQ(transcript_export::proposedFileName("take.2.MOV", std::nullopt), "take.2 transcript");
    EXPECT_EQ(transcript_export::proposedFileName("noext", std::nullopt), "noext transcript");
}

TEST(TranscriptExport, AFailedWriteLeavesTheEarlierFile) {
    test::TempDir dir;
    const fs::path file = dir / "keep.srt";
    test::writeFile(file, "earlier");
    Transcript bad = conversation();
    bad.cues[0].startSeconds = std::numeric_limits<double>::infinity();
    // The encoder refuses.
    EXPECT_ANY_THROW(transcript_export::write(transcript_export::chosen(dir / "keep.json"), bad));
    EXPECT_FALSE(fs::exists(dir / "keep.json"));
    EXPECT_ANY_THROW(transcript_export::write(transcript_export::chosen(dir / "missing" / "x.srt"), conversation()));
    EXPECT_EQ(readFile(file), "earlier");
}

}  // namespace
}  // namespace dorvik
