/*
 * Checks how a speaker's cues become subclips, first as a plan of padded, labelled ranges and then
 * through the transcript screen and the project store. The screen tests open a project, save a
 * transcript for its clip and only then let the screen appear, so the transcript is there to be
 * found. Asking the panel for a speaker's turns changes the clip in the store, and the tests read
 * the project back to see the result. Callbacks that count or record stand in for making pictures.
 */
#include "transcript_ui/TurnSubclips.h"

#include "model/ProjectCache.h"
#include "speech/TranscriptSidecarStore.h"
#include "support/Await.h"
#include "transcript_ui/SpeakerScreenRig.h"
#include "transcript_ui/TranscriptFixtures.h"
#include "transcript_ui/TranscriptSubclips.h"

#include <gtest/gtest.h>

#include <limits>

namespace dorvik {
namespace {

using namespace transcript_fixtures;
using turn_subclips::Padding;
using turn_subclips::Turn;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The id doubles as the cue's text, since the plan's expected results depend only on times and
// speakers. An empty `speaker` makes a cue of no speaker.
TranscriptCue cue(const char* id, double start, double end, std::optional<std::string> speaker) {
    return untimed(id, id, start, end, std::move(speaker));
}

TEST(TurnSubclips, OneSubclipPerRunOfTheSpeakersCues) {
    const std::optional<std::string> s1 = std::string("s1"), s2 = std::string("s2"), none;
    struct Case {
        const char* name;
        std::vector<TranscriptCue> cues;
        double duration;
        std::vector<Turn> expected;
    };
    // Runs break on a change of speaker, not on silence: the gap from 2 to 2.5 keeps A and B
    // together. In the clamped case, A would run from 9.7 to 9.74, which is only 0.04 s, so it is
    // dropped and the turn at 1 s is still number 1. In the case of exactly the minimum, the
    // padded end is cut from 0.35 to 0.05, and a length of 0.05 is not enough.
    const std::vector<Case> cases = {
        {"a long pause inside a run stays one turn; another speaker splits",
         {cue("A", 0, 2, s1), cue("B", 2.5, 4, s1), cue("C", 4, 6, s2), cue("D", 6, 8, s1)},
         10,
         {{0, 4.35, "Anna turn 1"}, {5.8, 8.35, "Anna turn 2"}}},
        {"a cue of no speaker splits too",
         {cue("A", 1, 2, s1), cue("B", 2, 3, none), cue("C", 3, 4, s1)},
         10,
         {{0.8, 2.35, "Anna turn 1"}, {2.8, 4.35, "Anna turn 2"}}},
        {"clamped to the clip and too short: skipped without using up a number",
         {cue("A", 9.9, 9.95, s1), cue("B", 9.0, 9.96, s2), cue("C", 1, 2, s1), cue("D", 3, 4, s2)},
         9.74,
         {{0.8, 2.35, "Anna turn 1"}}},
        {"exactly the minimum is too short", {cue("A", 0, 0.0, s1)}, 0.05, {}},
        {"times that are not numbers: in from 0, out never long enough",
         {cue("A", kNaN, 2, s1), cue("B", 3, 4, s2), cue("C", 5, kNaN, s1)},
         10,
         {{0, 2.35, "Anna turn 1"}}},
        {"the speaker has no cues", {cue("A", 0, 2, s2)}, 10, {}},
    };
    for (const Case& c : cases) {
        // The expected times rest on the default padding, 0.2 s before a run and 0.35 s after it:
        // cues from 6 to 8 give 5.8 to 8.35. Padding may reach into the next speaker's cue, as
        // 4.35 does where C starts at 4.
        const auto turns = turn_subclips::plan(transcript(c.cues), "s1", "Anna", c.duration, Padding{});
        // Stops the test on a mismatch, because the loop below indexes `expected` by the position
        // in `turns`.
        ASSERT_EQ(turns.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < turns.size(); ++i) {
            EXPECT_NEAR(turns[i].inSeconds, c.expected[i].inSeconds, 1e-9) << c.name;
            EXPECT_NEAR(turns[i].outSeconds, c.expected[i].outSeconds, 1e-9) << c.name;
            EXPECT_EQ(turns[i].label, c.expected[i].label) << c.name;
        }
    }
}

// A moved project's copied clip whose file is not its own (the file at its stored path is another): subclips made
// from its words or its speaker's turns are made, but no picture is taken of that file.
TEST(TurnSubclips, SubclipsOfAClipWhoseFileIsNotItsOwnGetNoPicture) {
    speaker_test::SpeakerScreen r;
    const std::filesystem::path stored = r.dir / "old" / "media" / "c0.mov";
    test::writeFile(stored, "another file by now");
    // The media folder exists beside the moved project but holds no c0.mov, so the only file of
    // that name is the other one at the stored path.
    std::filesystem::create_directories(r.dir / "moved" / "media");
    VideoItem clip = speaker_test::speechClip("c0");
    clip.sourceImportMode = SourceImportMode::copied;
    clip.sourcePath = stored.string();
    clip.contentHash = std::string(64, '0');
    Project project;
    project.id = "P";
    project.filePath = (r.dir / "old" / "P.qvdorvik").string();
    project.videos.push_back(clip);
    const std::filesystem::path file = r.dir / "moved" / "P.qvdorvik";
    // The project is opened from the moved path while its own `filePath` still names the old
    // folder; that difference is what makes it a moved project.
    r.rig.io->files[file] = project;
    test::await(r.rig.store.open(file));
    // Confirms the setup before anything is made; otherwise a count of zero pictures would not
    // show that the foreign file was the reason.
    ASSERT_TRUE(r.rig.store.pointsAtForeignFile("c0", stored.string()));
    Transcript t = transcript({cue("A", 0, 2, "speaker_1"), cue("B", 4, 6, "speaker_2")}, annaAndBen());
    t.videoId = "c0";
    TranscriptSidecarStore::save(t, r.project());
    r.screen.appear();

    int pictures = 0;
    // Subclips made from words and those made from turns ask for pictures through separate hooks,
    // so both feed the same counter.
    r.screen.subclips().setThumbnailStarter([&](const Subclip&, const std::filesystem::path&, const std::filesystem::path&,
                                                double) { ++pictures; });
    r.panel.setThumbnailMaker([&](const VideoItem&, const Subclip&, const std::filesystem::path&) { ++pictures; });
    r.screen.updateSelectedTimeRange(TimeRange{1.0, 2.0});
    r.screen.subclips().makeSubclipForFocusedClip();
    EXPECT_EQ(r.panel.makeTurnSubclips("speaker_1").size(), 1u);
    // One subclip from the selected words and one from the single run of speaker_1.
    EXPECT_EQ(r.project().videos.front().subclips.size(), 2u);
    EXPECT_EQ(pictures, 0);
}

TEST(TurnSubclips, TheScreenMakesThemOnTheFocusedClipAsOneUndoStep) {
    speaker_test::SpeakerScreen r;
    VideoItem clip = speaker_test::speechClip("c0");
    Subclip earlier;
    earlier.id = "old";
    // An index above the number of subclips shows that numbering goes on from the existing index:
    // the first new turn gets 5.
    earlier.creationIndex = 4;
    clip.subclips.push_back(earlier);
    speaker_test::openProject(r.rig, r.dir, {clip});
    const std::string projectFile = r.project().filePath;
    const std::optional<std::string> s1 = std::string("speaker_1"), s2 = std::string("speaker_2");
    Transcript t = transcript({cue("A", 0, 2, s1), cue("B", 2.5, 4, s1), cue("C", 4, 6, s2), cue("D", 6, 8, s1)}, annaAndBen());
    t.videoId = "c0";
    TranscriptSidecarStore::save(t, r.project());
    r.screen.appear();
    SpeakersPanelModel& panel = r.panel;
    TranscriptScreenModel& screen = r.screen;
    test::StoreRig& rig = r.rig;

    // A show-only filter on the other speaker changes nothing: turns come from the full transcript.
    panel.setSpeakerFilter("speaker_2", SpeakersPanelModel::Filter::Mode::hide);
    // Differs from the default padding, so the ranges below show that this source is used: 4 + 0.5
    // gives 4.5, 6 - 0.5 gives 5.5, and the first start stays at 0.
    panel.setPaddingSource([] { return Padding{0.5, 0.5}; });
    std::vector<std::string> thumbnails;
    panel.setThumbnailMaker([&](const VideoItem& c, const Subclip& s, const std::filesystem::path& cache) {
        EXPECT_EQ(c.id, "c0");
        EXPECT_EQ(cache, project_cache::folder(projectFile));
        thumbnails.push_back(s.id);
    });
    const std::size_t depth = rig.store.undoDepth();
    const auto made = panel.makeTurnSubclips("speaker_1");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(rig.store.undoDepth(), depth + 1);

    // A reference into the store's project, not a copy. The undo below shortens this list, so its
    // elements must not be read after that.
    const auto& stored = rig.store.project()->videos.front().subclips;
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].label, std::optional<std::string>("Anna turn 1"));
    EXPECT_EQ(stored[1].creationIndex, 5);
    EXPECT_DOUBLE_EQ(stored[1].inSeconds, 0);
    EXPECT_DOUBLE_EQ(stored[1].outSeconds, 4.5);
    EXPECT_EQ(stored[2].label, std::optional<std::string>("Anna turn 2"));
    EXPECT_DOUBLE_EQ(stored[2].inSeconds, 5.5);
    EXPECT_TRUE(stored[2].selectedForExport);
    EXPECT_EQ(made[0], stored[1]);
    // One picture is asked for per new turn, in turn order, under the ids that the store holds;
    // the earlier subclip gets none.
    EXPECT_EQ(thumbnails, (std::vector<std::string>{stored[1].id, stored[2].id}));
    EXPECT_FALSE(screen.activeSubclipId()) << "no subclip becomes active";

    rig.store.undo();
    EXPECT_EQ(rig.store.project()->videos.front().subclips.size(), 1u) << "one undo takes every turn back";

    // A speaker without cues makes nothing and takes no step.
    const std::size_t before = rig.store.undoDepth();
    EXPECT_TRUE(panel.makeTurnSubclips("speaker_9").empty());
    EXPECT_EQ(rig.store.undoDepth(), before);
}

}  // namespace
}  // namespace dorvik
