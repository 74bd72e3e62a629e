// The transcript screen's reads and writes of sidecars: what counts as missing, what is logged, the limits
// at their edges, and a sidecar that names another clip.
#include "speech/TranscriptSidecarStore.h"

#include "model/JsonWriter.h"
#include "model/Project.h"
#include "model/TranscriptSidecar.h"
#include "speech/SpeechFakes.h"
#include "store/LogCapture.h"

#include <gtest/gtest.h>

namespace dorvik::test {
namespace {

namespace fs = std::filesystem;

// Holds a project whose path lies in a temporary folder of its own, so cases can't see each
// other's sidecars. The project file is never written; only its path matters, because the cache
// folder is expected beside it. For id "A" that gives .qvdorvik-cache/transcripts/A.json.
struct SidecarRig {
    TempDir dir;
    Project project;
    SidecarRig() { project.filePath = (dir / "P.qvdorvik").string(); }
    fs::path file(const std::string& id) const { return dir / ".qvdorvik-cache" / "transcripts" / (id + ".json"); }
};

const QString kCategory = QStringLiteral("com.quivane.dorvik.TranscriptionService");

TEST(TranscriptSidecarStore, SavesBesideTheProjectCreatingItsFoldersAndLoadsBack) {
    SidecarRig r;
    Transcript t = sampleTranscript("A");
    TranscriptSidecarStore::save(t, r.project);
    EXPECT_TRUE(fs::exists(r.file("A")));
    EXPECT_EQ(TranscriptSidecarStore::load("A", r.project), t);
}

TEST(TranscriptSidecarStore, UnusableIdsFindNothingAndWriteNothing) {
    // The first id is one byte over the limit of 128. The last needs its explicit length of 3:
    // built from the plain literal, the string would stop at the zero byte and become "a", a
    // usable id.
    const std::vector<std::string> ids{std::string(129, 'a'), "", ".", "..", "a/b", "a\\b", std::string("a\0b", 3)};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        SidecarRig r;
        LogCapture log(kCategory);
        EXPECT_FALSE(TranscriptSidecarStore::load(id, r.project));
        EXPECT_TRUE(log.messages().isEmpty()) << "nothing is logged";
        Transcript t = sampleTranscript(id);
        // Loading and saving treat the same bad id differently: load finds nothing and stays
        // silent, while save must throw so that the caller learns the transcript was not kept.
        try {
            TranscriptSidecarStore::save(t, r.project);
            ADD_FAILURE();
        } catch (const TranscriptSidecarError& e) {
            EXPECT_EQ(e.kind(), TranscriptSidecarError::Kind::unsafeFileName);
        }
        EXPECT_FALSE(fs::exists(r.dir / ".qvdorvik-cache")) << "nothing written";
    }
    SidecarRig r;
    const std::string longest(128, 'a');
    TranscriptSidecarStore::save(sampleTranscript(longest), r.project);
    EXPECT_TRUE(TranscriptSidecarStore::load(longest, r.project)) << "128 bytes is still an id";
}

// Each refusal is logged once with the file's name and its reason kept private; the file stays.
TEST(TranscriptSidecarStore, RefusalsCountAsMissingAndAreLogged) {
    const std::string good = encodeJsonText(sampleTranscript("A"));
    // Trailing spaces are legal after a JSON document, so padding reaches the byte limit without
    // changing what is decoded. 32 * 1024 * 1024 gives the 33554432 named in the message.
    std::string exactSize = good;
    exactSize.resize(transcript_sidecar::kMaxBytes, ' ');
    const int arrays = 100;  // with the top-level object, 101 levels
    // The opening brace of the good text is cut off and replaced by one that starts with the extra
    // member, so the result is still a single valid object. Only its depth differs: 99 arrays plus
    // the object make 100 levels, and 100 arrays make 101.
    const std::string tooDeep = "{\"extra\":" + std::string(arrays, '[') + std::string(arrays, ']') + "," + good.substr(good.find('{') + 1);
    const std::string deepest = "{\"extra\":" + std::string(arrays - 1, '[') + std::string(arrays - 1, ']') + "," + good.substr(good.find('{') + 1);
    Transcript overLimits = sampleTranscript("A");
    // One word more than a cue may hold. The text stays well formed and small, so only the record
    // limits can refuse it.
    overLimits.cues[0].wordTimings.assign(Transcript::kMaxWordsPerCue + 1, WordTiming{"w", 0, 1, {}});
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        QString message;
    };
    const std::vector<Case> cases{
        {"exactly 32 MiB", exactSize, true, {}},
        {"one byte more", exactSize + " ", false,
         "transcript sidecar at A.json exceeds 33554432 bytes; refusing to load. Treating as missing — will regenerate on next request."},
        {"nested 100 levels", deepest, true, {}},
        {"nested 101 levels", tooDeep, false,
         "transcript sidecar at A.json is oversized, deeply nested, or over-populated; refusing to load. Treating as missing — will regenerate on next request."},
        {"not a transcript", "{\"videoId\":1}", false,
         "transcript decode failed at A.json: <private>. Treating as missing — will regenerate on next request."},
        {"over the record limits", encodeJsonText(overLimits), false,
         "transcript sidecar at A.json exceeds record limits; refusing to load. Treating as missing — will regenerate on next request."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SidecarRig r;
        writeFile(r.file("A"), c.bytes);
        LogCapture log(kCategory);
        EXPECT_EQ(TranscriptSidecarStore::load("A", r.project).has_value(), c.loads);
        if (c.loads) {
            EXPECT_TRUE(log.messages().isEmpty());
        } else {
            // The fatal form is needed, since the next line indexes the list and an empty one
            // would be read out of bounds.
            ASSERT_EQ(log.messages().size(), 1);
            EXPECT_EQ(log.messages()[0], c.message);
        }
        EXPECT_TRUE(fs::exists(r.file("A"))) << "a refused sidecar stays untouched";
    }
}

TEST(TranscriptSidecarStore, TimingsAreClampedAndDatesMayLackFractions) {
    SidecarRig r;
    // Each time lies outside the range from 0 to 10,000,000 seconds: -1 and -5 come back as 0,
    // while 20,000,000 and 10,000,001 come back as the upper bound. The clip still loads, so a bad
    // time is corrected and not a reason for refusal.
    writeFile(r.file("A"), R"({"videoId":"A","cues":[{"id":"c","text":"t","startSeconds":-1,"endSeconds":20000000,)"
                           R"("wordTimings":[{"word":"w","startSeconds":-5,"endSeconds":10000001}]}],)"
                           R"("engine":"e","createdAt":"2024-05-01T10:00:00Z"})");
    const std::optional<Transcript> t = TranscriptSidecarStore::load("A", r.project);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->cues[0].startSeconds, 0);
    EXPECT_EQ(t->cues[0].endSeconds, 10'000'000);
    EXPECT_EQ(t->cues[0].wordTimings[0].startSeconds, 0);
    EXPECT_EQ(t->cues[0].wordTimings[0].endSeconds, 10'000'000);
}

// Saving what was loaded writes the clip's own sidecar, never the one another clip's id names.
TEST(TranscriptSidecarStore, ASidecarNamingAnotherClipIsSavedUnderTheClip) {
    SidecarRig r;
    // The file is named for clip A but its content says B. Loading must put the requested id in
    // place of the stored one, because save picks the file name from videoId.
    writeFile(r.file("A"), encodeJsonText(sampleTranscript("B")));
    std::optional<Transcript> t = TranscriptSidecarStore::load("A", r.project);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->videoId, "A");
    t->cues[0].text = "edited";
    TranscriptSidecarStore::save(*t, r.project);
    EXPECT_FALSE(fs::exists(r.file("B")));
    EXPECT_EQ(TranscriptSidecarStore::load("A", r.project)->cues[0].text, "edited");
}

}  // namespace
}  // namespace dorvik::test
