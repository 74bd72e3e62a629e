/*
 * Tests the transcript record and the JSON sidecar that keeps it beside a project. The first tests
 * stay in memory and cover the key rules, the size limits and the repair of timings. The sidecar
 * tests each work in a temporary folder: write and read derive the file's place from the project
 * path and the video id, so the project file itself is never created. A sidecar that is not there
 * reads as nothing, while one that is there but unusable throws a TranscriptSidecarError whose
 * kind tells the reason.
 */
#include "support/Samples.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "model/TranscriptSidecar.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvik;

namespace {

// Leaves language, model version and speakers unset, and its second word has no speaker; a test
// that needs these sets them itself.
Transcript sampleTranscript() {
    Transcript t;
    t.videoId = "C1";
    t.engine = "whisper.cpp";
    t.createdAt = test::sampleDate();
    TranscriptCue cue{
        "CUE-1", "Hello there", 0.5, 1.75, {{"Hello", 0.5, 1.0, "speaker_1"}, {"there", 1.0, 1.75, {}}}, "speaker_1"};
    t.cues = {cue};
    return t;
}

}  // namespace

// A null language reads as absent, and unknown keys are skipped both in the cue and at the top
// level. In the rewritten text the absent fields are gone, the whole number 0 has become 0.0 and
// the time has gained three fraction digits.
TEST(Transcript, OptionalFieldsAndKeyRules) {
    const char* text = R"({"videoId":"C1","cues":[{"id":"A","text":"hi","startSeconds":0,"endSeconds":1,
        "wordTimings":[],"extra":1}],"language":null,"engine":"e","createdAt":"2025-03-14T09:26:53Z","more":{}})";
    const auto t = decodeJsonText<Transcript>(text);
    EXPECT_FALSE(t.language);
    EXPECT_FALSE(t.speakers);
    EXPECT_FALSE(t.cues[0].speakerId);
    EXPECT_EQ(encodeJsonText(t),
              "{\n  \"videoId\": \"C1\",\n  \"cues\": [\n    {\n      \"id\": \"A\",\n      \"text\": \"hi\",\n"
              "      \"startSeconds\": 0.0,\n      \"endSeconds\": 1.0,\n      \"wordTimings\": []\n    }\n  ],\n"
              "  \"engine\": \"e\",\n  \"createdAt\": \"2025-03-14T09:26:53.000Z\"\n}\n");

    // Each text breaks one rule, in this order: no videoId, a null engine, no cues, no createdAt,
    // a cue without wordTimings, a date without a time.
    for (
        const char* bad : {
            R"({"cues":[],"engine":"e","createdAt":"2025-03-14T09:26:53Z"})",
            R"({"videoId":"C1","cues":[],"engine":null,"createdAt":"2025-03-14T09:26:53Z"})",
            R"({"videoId":"C1","engine":"e","createdAt":"2025-03-14T09:26:53Z"})",
            R"({"videoId":"C1","cues":[],"engine":"e"})",
            R"({"videoId":"C1","cues":[{"id":"A","text":"t","startSeconds":0,"endSeconds":1}],"engine":"e","createdAt":"2025-03-14T09:26:53Z"})",
            R"({"videoId":"C1","cues":[],"engine":"e","createdAt":"2025-03-14"})",
        }) {
        EXPECT_THROW(decodeJsonText<Transcript>(bad), JsonDecodeError) << bad;
    }

    auto full = sampleTranscript();
    full.language = "en";
    full.modelVersion = "base";
    full.speakers = std::vector<TranscriptSpeaker>{{"speaker_1", "Speaker 1", "speaker.cyan"}};
    EXPECT_EQ(decodeJsonText<Transcript>(encodeJsonText(full)), full);
    // An empty speaker list and no list are different states, so equality and hash must both keep
    // them apart.
    auto empty = full;
    empty.speakers = std::vector<TranscriptSpeaker>{};
    auto absent = full;
    absent.speakers.reset();
    EXPECT_NE(empty, absent);
    EXPECT_NE(hashValue(empty), hashValue(absent));
}

// Each fill lands exactly on a limit when extra is 0 and one past it when extra is 1.
TEST(Transcript, RecordLimitsAreInclusive) {
    struct Case {
        const char* what;
        void (*fill)(Transcript&, int extra);
    };
    const Case cases[] = {
        {"cues", [](Transcript& t, int extra) { t.cues.resize(Transcript::kMaxCues + extra); }},
        {"words per cue",
         [](Transcript& t, int extra) {
             t.cues.resize(1);
             t.cues[0].wordTimings.resize(Transcript::kMaxWordsPerCue + extra);
         }},
        {"words in all",
         [](Transcript& t, int extra) {
             // Spreads the total over ten cues and adds the extra word to the last. This tests the
             // total alone only while it divides evenly by ten and a tenth plus one word stays
             // within the limit for a single cue.
             t.cues.resize(10);
             for (auto& c : t.cues) c.wordTimings.resize(Transcript::kMaxWordsTotal / 10);
             t.cues[9].wordTimings.resize(Transcript::kMaxWordsTotal / 10 + extra);
         }},
        {"speakers", [](Transcript& t, int extra) { t.speakers.emplace(Transcript::kMaxSpeakers + extra); }},
        {"cue text bytes",
         [](Transcript& t, int extra) {
             t.cues.resize(1);
             // The limit counts bytes, not characters. Both texts have the same number of
             // characters, but the two-byte é brings the first to the limit exactly, and the
             // three-byte euro sign takes the second one byte over.
             t.cues[0].text = std::string(Transcript::kMaxTextBytes - 2, 'a') + (extra ? "\xE2\x82\xAC" : "\xC3\xA9");
         }},
        {"cue id",
         [](Transcript& t, int extra) {
             t.cues.resize(1);
             t.cues[0].id.assign(Transcript::kMaxTextBytes + extra, 'i');
         }},
        {"word",
         [](Transcript& t, int extra) {
             t.cues.resize(1);
             t.cues[0].wordTimings.resize(1);
             t.cues[0].wordTimings[0].word.assign(Transcript::kMaxTextBytes + extra, 'w');
         }},
        {"speaker name",
         [](Transcript& t, int extra) {
             t.speakers.emplace(1);
             (*t.speakers)[0].displayName.assign(Transcript::kMaxTextBytes + extra, 'n');
         }},
    };
    for (const auto& c : cases) {
        Transcript atLimit, over;
        c.fill(atLimit, 0);
        c.fill(over, 1);
        EXPECT_FALSE(atLimit.exceedsRecordLimits()) << c.what;
        EXPECT_TRUE(over.exceedsRecordLimits()) << c.what;
    }
    Transcript unlimited = sampleTranscript();
    unlimited.cues[0].speakerId = std::string(300'000, 's');
    unlimited.speakers.emplace(1);
    (*unlimited.speakers)[0].colorName = std::string(300'000, 'c');
    EXPECT_FALSE(unlimited.exceedsRecordLimits());
}

// Each pair is an input and its expected result. Timings are held between 0 and 10,000,000
// seconds. Values that are not finite become 0, so positive infinity gives 0 although the finite
// 1e308 gives the upper bound.
TEST(Transcript, ClampRepairsEachTimingOnItsOwn) {
    Transcript t = sampleTranscript();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> cases[] = {
        {-0.5, 0}, {1e308, 1e7}, {10'000'000.5, 1e7}, {1e7, 1e7}, {0, 0}, {inf, 0}, {-inf, 0}, {NAN, 0}, {2.5, 2.5},
    };
    t.cues.assign(std::size(cases), t.cues[0]);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        t.cues[i].startSeconds = cases[i].first;
        t.cues[i].wordTimings[0].endSeconds = cases[i].first;
    }
    t.cues[0].endSeconds = 3;
    t.cues[0].startSeconds = 5;  // a start after its end stays so
    t.clampTimings();
    EXPECT_EQ(t.cues[0].startSeconds, 5);
    EXPECT_EQ(t.cues[0].endSeconds, 3);
    for (std::size_t i = 1; i < std::size(cases); ++i) {
        EXPECT_EQ(t.cues[i].startSeconds, cases[i].second) << i;
        EXPECT_EQ(t.cues[i].wordTimings[0].endSeconds, cases[i].second) << i;
    }
}

TEST(TranscriptSidecar, WritesAndReadsBesideTheProject) {
    test::TempDir dir;
    const auto project = dir.path() / "Shoot.qvdorvik";
    auto t = sampleTranscript();
    t.cues[0].endSeconds = -3;
    const auto file = transcript_sidecar::write(project, t);
    EXPECT_EQ(file, dir.path() / ".qvdorvik-cache" / "transcripts" / "C1.json");
    const auto read = transcript_sidecar::read(project, "C1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cues[0].endSeconds, 0);  // clamped on reading

    EXPECT_FALSE(transcript_sidecar::read(project, "C2"));     // no file: not an error
    EXPECT_FALSE(transcript_sidecar::read(project, "../C1"));  // unusable id: nothing read
    auto unsafe = t;
    // An id that cannot be used makes write throw and leave no file, whereas read just returns
    // nothing for one.
    unsafe.videoId = std::string(129, 'a');
    EXPECT_THROW(transcript_sidecar::write(project, unsafe), TranscriptSidecarError);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".qvdorvik-cache" / "transcripts" / (unsafe.videoId + ".json")));

    struct Case {
        std::string bytes;
        TranscriptSidecarError::Kind kind;
    };
    // In turn: 101 nested arrays, one level too deep; a text that breaks off; a transcript without
    // createdAt; and a valid transcript with a second videoId put in front.
    const Case cases[] = {
        {std::string(101, '[') + std::string(101, ']'), TranscriptSidecarError::Kind::invalidJSON},
        {"{\"videoId\":", TranscriptSidecarError::Kind::decodeFailed},
        {R"({"videoId":"C3","cues":[],"engine":"e"})", TranscriptSidecarError::Kind::decodeFailed},
        {"{\"videoId\":\"C9\"," + encodeJsonText(t).substr(1), TranscriptSidecarError::Kind::invalidJSON},
    };
    for (const auto& c : cases) {
        test::writeFile(dir.path() / ".qvdorvik-cache" / "transcripts" / "C3.json", c.bytes);
        try {
            transcript_sidecar::read(project, "C3");
            ADD_FAILURE() << c.bytes;
        } catch (const TranscriptSidecarError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.bytes;
            EXPECT_NE(std::string(e.what()).find("C3.json"), std::string::npos);
        }
    }
    try {
        transcript_sidecar::decode(cases[3].bytes, "/p/C3.json");
        ADD_FAILURE() << "read with a repeated key";
    } catch (const TranscriptSidecarError& e) {
        EXPECT_STREQ(e.what(), "The transcript file \"/p/C3.json\" could not be used: it repeats the key \"videoId\" on "
                               "line 2, in the top-level object.");
    }
}

// A cache or transcripts folder that is a link to the user's files, or a sidecar that is a link: nothing is read
// from or written through it, and the user's file of the sidecar's name stays as it was.
TEST(TranscriptSidecar, NothingIsReadOrWrittenThroughALink) {
    const std::string userJson = encodeJsonText(sampleTranscript());
    for (const std::filesystem::path& linked :
         {std::filesystem::path(".qvdorvik-cache"), std::filesystem::path(".qvdorvik-cache/transcripts"),
          std::filesystem::path(".qvdorvik-cache/transcripts/C1.json")}) {
        SCOPED_TRACE(linked.string());
        test::TempDir dir;
        const auto project = dir.path() / "Shoot.qvdorvik";
        const auto user = dir.path() / "user files";
        const bool file = linked.filename() == "C1.json";
        // This is where the sidecar would be found if the link were followed: a linked cache
        // folder still needs transcripts below it, while a linked transcripts folder leads
        // straight to C1.json.
        const auto userFile = user / (linked.filename() == "transcripts" || file ? "C1.json" : "transcripts/C1.json");
        test::writeFile(userFile, userJson);
        std::filesystem::create_directories((dir.path() / linked).parent_path());
        if (file)
            std::filesystem::create_symlink(userFile, dir.path() / linked);
        else
            std::filesystem::create_directory_symlink(user, dir.path() / linked);
        const auto before = test::listing(user);
        // The user's file is a valid transcript for C1, so following the link would return it. An
        // empty result shows that it was not followed.
        EXPECT_FALSE(transcript_sidecar::read(project, "C1"));
        if (file)  // the link itself is replaced by the sidecar
            EXPECT_NO_THROW(transcript_sidecar::write(project, sampleTranscript()));
        else
            EXPECT_THROW(transcript_sidecar::write(project, sampleTranscript()), TranscriptSidecarError);
        EXPECT_EQ(test::listing(user), before);
    }
}

// A sidecar may nest as deep as its screen allows; only deeper ones are refused.
TEST(TranscriptSidecar, NestingUpToOneHundredLevelsIsRead) {
    const std::string text = encodeJsonText(sampleTranscript());
    // 32 and 33 lie on either side of Boost.JSON's default depth limit, 100 and 101 on either side
    // of the sidecar's own. For a depth of 100 the extra member holds 99 arrays.
    for (const int depth : {32, 33, 100, 101}) {
        // The top-level object is the first level; an unknown member holds the rest.
        const int arrays = depth - 1;
        const std::string nested = "{\"extra\":" + std::string(arrays, '[') + std::string(arrays, ']') + "," +
                                   text.substr(text.find('{') + 1);
        if (depth <= 100) {
            EXPECT_NO_THROW(transcript_sidecar::decode(nested)) << depth;
            continue;
        }
        try {
            transcript_sidecar::decode(nested);
            ADD_FAILURE() << depth;
        } catch (const TranscriptSidecarError& e) {
            EXPECT_EQ(e.kind(), TranscriptSidecarError::Kind::invalidJSON) << depth;
        }
    }
}

TEST(TranscriptSidecar, SizeCapIsInclusive) {
    test::TempDir dir;
    const auto project = dir.path() / "P.qvdorvik";
    std::string text = encodeJsonText(sampleTranscript());
    // Pads the text to exactly the cap. The sample must be shorter than that, or resize would cut
    // it. One more space below then makes the file too large.
    text.resize(transcript_sidecar::kMaxBytes, ' ');  // JSON may end in white space
    const auto file = dir.path() / ".qvdorvik-cache" / "transcripts" / "C1.json";
    test::writeFile(file, text);
    EXPECT_TRUE(transcript_sidecar::read(project, "C1"));
    test::writeFile(file, text + " ");
    try {
        transcript_sidecar::read(project, "C1");
        FAIL();
    } catch (const TranscriptSidecarError& e) {
        EXPECT_EQ(e.kind(), TranscriptSidecarError::Kind::tooLarge);
    }
}
