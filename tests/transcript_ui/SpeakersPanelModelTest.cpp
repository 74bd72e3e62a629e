#include "transcript_ui/SpeakersPanelModel.h"

#include "model/ProjectCache.h"
#include "model/TranscriptSidecar.h"
#include "speech/SpeakerPalette.h"
#include "speech/TranscriptSidecarStore.h"
#include "transcript_ui/SpeakerScreenRig.h"
#include "transcript_ui/SpeakerTexts.h"
#include "transcript_ui/TranscriptFixtures.h"
#include "transcript_ui/TranscriptTextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using namespace transcript_fixtures;
using Filter = SpeakersPanelModel::Filter;
using Mode = Filter::Mode;
using ChipState = SpeakersPanelModel::ChipState;

using speaker_test::speechClip;

// Anna's cue a (0–2 s), Ben's untimed cue b (3–5 s), Anna's cue c (7–9 s) with a word of Ben's, cue d of no one.
Transcript talk(std::optional<std::vector<TranscriptSpeaker>> speakers = annaAndBen()) {
    WordTiming bens = word("yes", 7.5, 8);
    bens.speakerId = "speaker_2";
    return transcript({timed("a", {word("hi", 0, 1), word("there", 1, 2)}, "speaker_1"), untimed("b", "well", 3, 5, "speaker_2"),
                       timed("c", {word("so", 7, 7.5), bens, word("ok", 8, 9)}, "speaker_1"),
                       untimed("d", "hm", 9, 9.5)},
                      std::move(speakers));
}

struct Rig : speaker_test::SpeakerScreen {
    explicit Rig(const std::optional<Transcript>& sidecar = talk(), std::vector<VideoItem> clips = {speechClip("c0"), speechClip("c1")}) {
        speaker_test::openProject(rig, dir, clips);
        screen.setSeeker([](double) {});
        if (sidecar) save(clips.front().id, *sidecar);
        screen.appear();
    }
    void save(const std::string& clipId, Transcript t) {
        t.videoId = clipId;
        TranscriptSidecarStore::save(t, project());
    }
    fs::path sidecarPath(const std::string& clipId) const {
        return project_cache::folder(project().filePath) / project_cache::transcript(clipId);
    }
    std::optional<Transcript> sidecar(const std::string& clipId = "c0") const { return TranscriptSidecarStore::load(clipId, project()); }
    const Transcript& shown() const { return *screen.transcript(); }
    std::vector<std::optional<std::string>> cueSpeakers() const {
        std::vector<std::optional<std::string>> ids;
        for (const TranscriptCue& cue : shown().cues) ids.push_back(cue.speakerId);
        return ids;
    }
    std::vector<std::string> speakerIds() const {
        std::vector<std::string> ids;
        for (const TranscriptSpeaker& s : panel.speakers()) ids.push_back(s.id);
        return ids;
    }
};

using Ids = std::vector<std::optional<std::string>>;
const std::optional<std::string> kNone;
const std::optional<std::string> kAnna = std::string("speaker_1");
const std::optional<std::string> kBen = std::string("speaker_2");

std::vector<TranscriptSpeaker> speakersWithIds(std::vector<std::string> ids) {
    std::vector<TranscriptSpeaker> speakers;
    for (std::size_t i = 0; i < ids.size(); ++i) speakers.push_back({ids[i], "S" + std::to_string(i), std::nullopt});
    return speakers;
}

TEST(SpeakersPanelModel, AddingToATranscriptWithoutSpeakersGivesTheFirstSpeakerAndWritesIt) {
    Rig r(talk(std::nullopt));
    EXPECT_TRUE(r.panel.showsPanel());
    EXPECT_TRUE(r.panel.speakers().empty());
    EXPECT_FALSE(r.panel.showsClearAll());
    const auto added = r.panel.addSpeaker();
    const TranscriptSpeaker first{"speaker_1", "Speaker 1", std::string("speaker.cyan")};
    EXPECT_EQ(added, first);
    EXPECT_TRUE(r.panel.showsClearAll());
    ASSERT_TRUE(r.sidecar());
    EXPECT_EQ(r.sidecar()->speakers, std::vector<TranscriptSpeaker>{first});
    EXPECT_TRUE(r.dialogs.failures.empty());
}

// The count of speakers would name the new one after a deletion: speaker_1 and speaker_3 left give speaker_3
// again. It takes the lowest free number instead, and the colour of the palette's next unused token.
TEST(SpeakersPanelModel, ANewSpeakerTakesTheLowestFreeIdAndTheNextUnusedColour) {
    struct Case {
        const char* name;
        std::vector<TranscriptSpeaker> before;
        std::string id, displayName, token;
    };
    std::vector<TranscriptSpeaker> allEight;
    for (int i = 0; i < 9; ++i)
        allEight.push_back({"s" + std::to_string(i), "x", std::string(SpeakerPalette::tokenAt(std::size_t(i)))});
    const std::vector<Case> cases = {
        {"a gap after a deletion", speakersWithIds({"speaker_1", "speaker_3"}), "speaker_2", "Speaker 2", "speaker.cyan"},
        {"the first gone", speakersWithIds({"speaker_2", "speaker_3"}), "speaker_1", "Speaker 1", "speaker.cyan"},
        {"no gap", speakersWithIds({"speaker_1", "speaker_2"}), "speaker_3", "Speaker 3", "speaker.cyan"},
        {"cyan and green in use",
         {{"speaker_1", "A", std::string("speaker.cyan")}, {"speaker_2", "B", std::string("speaker.green")}},
         "speaker_3", "Speaker 3", "speaker.rose"},
        {"all eight in use among nine", allEight, "speaker_1", "Speaker 1", "speaker.rose"},
    };
    for (const Case& c : cases) {
        Rig r(talk(c.before));
        const auto added = r.panel.addSpeaker();
        ASSERT_TRUE(added) << c.name;
        EXPECT_EQ(*added, (TranscriptSpeaker{c.id, c.displayName, c.token})) << c.name;
        std::set<std::string> unique;
        const auto written = r.sidecar();
        for (const TranscriptSpeaker& s : written->speakers.value()) unique.insert(s.id);
        EXPECT_EQ(unique.size(), c.before.size() + 1) << c.name << ": ids stay unique in the sidecar";
    }
}

TEST(SpeakersPanelModel, AssigningGoesByTimeOverTheFullTranscript) {
    struct Case {
        const char* name;
        std::optional<TimeRange> selection;
        std::optional<std::string> speaker;
        Ids expected;
    };
    const std::vector<Case> cases = {
        {"cues that only touch the range at its ends keep theirs", TimeRange{2, 3}, kBen, {kAnna, kBen, kAnna, kNone}},
        {"a range reaching into a cue takes it", TimeRange{1.5, 3.5}, kBen, {kBen, kBen, kAnna, kNone}},
        {"a cue just after the range does not", TimeRange{4.5, 6.99}, kAnna, {kAnna, kAnna, kAnna, kNone}},
        {"none clears", TimeRange{0, 9.5}, kNone, {kNone, kNone, kNone, kNone}},
        {"no selection: nothing", std::nullopt, kBen, {kAnna, kBen, kAnna, kNone}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.screen.updateSelectedTimeRange(c.selection);
        r.panel.assignSpeakerToSelection(c.speaker);
        EXPECT_EQ(r.cueSpeakers(), c.expected) << c.name;
        EXPECT_EQ(r.sidecar()->cues[2].wordTimings[1].speakerId, kBen) << c.name << ": words keep their own";
        EXPECT_EQ(r.sidecar()->cues, r.shown().cues) << c.name << ": the sidecar follows";
    }

    // A cue whose times are not numbers never matches (a sidecar cannot hold one: it is put on screen directly).
    Rig r;
    Transcript odd = r.shown();
    odd.cues[3].startSeconds = std::numeric_limits<double>::quiet_NaN();
    r.screen.storeEditedTranscript(odd);
    r.screen.updateSelectedTimeRange(TimeRange{0, 10});
    r.panel.assignSpeakerToSelection(kBen);
    EXPECT_EQ(r.cueSpeakers(), (Ids{kBen, kBen, kBen, kNone}));
}

// Three cues that follow one another end to start (and the same with 0.1 s gaps): the words of the middle one
// selected give it the speaker, and its neighbours keep theirs.
TEST(SpeakersPanelModel, AssigningToTheWordsOfOneOfTouchingCuesRelabelsThatCueAlone) {
    for (const double gap : {0.0, 0.1}) {
        const Transcript three = transcript(
            {timed("a", {word("one", 0, 1), word("two", 1, 2)}, "speaker_1"),
             timed("b", {word("three", 2 + gap, 3), word("four", 3, 4)}, "speaker_1"),
             timed("c", {word("five", 4 + gap, 5), word("six", 5, 6)}, "speaker_1")},
            annaAndBen());
        Rig r(three);
        // As the text view reports a selection of cue b's two words: the first one's start to the last one's end.
        r.screen.updateSelectedTimeRange(TimeRange{2 + gap, 4});
        r.panel.assignSpeakerToSelection(kBen);
        EXPECT_EQ(r.cueSpeakers(), (Ids{kAnna, kBen, kAnna})) << "gap " << gap;
        EXPECT_EQ(r.sidecar()->cues, r.shown().cues) << "gap " << gap << ": the sidecar follows";

        // Words of two cues give both.
        r.screen.updateSelectedTimeRange(TimeRange{1, 3});
        r.panel.assignSpeakerToSelection(kNone);
        EXPECT_EQ(r.cueSpeakers(), (Ids{kNone, kNone, kAnna})) << "gap " << gap;
    }

    // One zero-length word: the cue that starts at its instant, the cue that holds it, the last cue at its end.
    const Transcript touching = transcript({timed("a", {word("one", 0, 2)}), timed("b", {word("two", 2, 4)}),
                                            timed("c", {word("three", 4, 6)})},
                                           annaAndBen());
    const std::vector<std::pair<double, Ids>> instants = {
        {2, {kNone, kBen, kNone}}, {5, {kNone, kNone, kBen}}, {6, {kNone, kNone, kBen}}};
    for (const auto& [at, expected] : instants) {
        Rig r(touching);
        r.screen.updateSelectedTimeRange(TimeRange{at, at});
        r.panel.assignSpeakerToSelection(kBen);
        EXPECT_EQ(r.cueSpeakers(), expected) << "at " << at;
    }

    // A zero-length cue inside the selection counts, one at its edge only touches it.
    Rig r(transcript({timed("a", {word("x", 0, 1)}, "speaker_1"), untimed("b", "mm", 1.5, 1.5, "speaker_1"),
                      untimed("c", "hm", 2, 2, "speaker_1")},
                     annaAndBen()));
    r.screen.updateSelectedTimeRange(TimeRange{1, 2});
    r.panel.assignSpeakerToSelection(kBen);
    EXPECT_EQ(r.cueSpeakers(), (Ids{kAnna, kBen, kAnna}));
}

// Cues that overlap by a few hundredths, as speech engines write them: the words of one selected in the text give that
// cue the speaker, and its neighbours keep theirs; words of two cues give both.
TEST(SpeakersPanelModel, TheWordsOfOverlappingCuesRelabelTheirCuesAlone) {
    const Transcript overlapping =
        transcript({timed("a", {word("one", 0, 1), word("two", 1, 2.04)}, "speaker_1"),
                    timed("b", {word("three", 2.0, 3), word("four", 3, 4.03)}, "speaker_1"),
                    timed("c", {word("five", 4.0, 5)}, "speaker_1")},
                   annaAndBen());
    struct Case {
        const char* name;
        std::size_t firstCue, lastCue;
        Ids expected;
    };
    for (const Case& c : {Case{"one cue", 1, 1, {kAnna, kBen, kAnna}}, Case{"two cues", 0, 1, {kBen, kBen, kAnna}}}) {
        Rig r(overlapping);
        // As the text view reports a selection from the first cue's first word to the last cue's last word.
        TranscriptTextLayout layout;
        layout.rebuild(r.shown());
        const TranscriptTextLayout::Cue& lastCue = layout.cues()[c.lastCue];
        const TextRange from = layout.words()[std::size_t(layout.cues()[c.firstCue].firstWord)].range;
        const TextRange to = layout.words()[std::size_t(lastCue.firstWord + lastCue.wordCount - 1)].range;
        const TextRange selection{from.location, to.end() - from.location};
        r.screen.updateSelectedTimeRange(layout.timeRangeForSelection(selection), layout.cueIdsForSelection(selection));
        r.panel.assignSpeakerToSelection(kBen);
        EXPECT_EQ(r.cueSpeakers(), c.expected) << c.name;
        EXPECT_EQ(r.sidecar()->cues, r.shown().cues) << c.name << ": the sidecar follows";
    }
}

TEST(SpeakersPanelModel, UnderAShowOnlyFilterAssignmentAlsoTakesTheHiddenCuesBetween) {
    Rig r;
    r.panel.setSpeakerFilter("speaker_1", Mode::hide);
    ASSERT_EQ(r.screen.displayedTranscript()->cues.size(), 2u);
    r.screen.updateSelectedTimeRange(TimeRange{1, 8});  // across Anna's two cues
    r.panel.addSpeakerAndAssignToSelection();
    const std::optional<std::string> third = std::string("speaker_3");
    EXPECT_EQ(r.cueSpeakers(), (Ids{third, third, third, kNone}));
    EXPECT_EQ(r.screen.speakerFilter(), (Filter{"speaker_1", Mode::hide})) << "the filter is left alone";
}

TEST(SpeakersPanelModel, RenameRecolourClearAllAndDeleteChangeTheTranscriptAndTheSidecar) {
    Rig r;
    r.panel.renameSpeaker("speaker_1", QStringLiteral("  Anne Marie \n"));
    EXPECT_EQ(r.panel.speakers()[0].displayName, "Anne Marie");
    r.panel.recolorSpeaker("speaker_2", "speaker.indigo");
    EXPECT_EQ(r.panel.speakers()[1].colorName, std::optional<std::string>("speaker.indigo"));
    EXPECT_EQ(r.sidecar()->speakers, r.shown().speakers);

    // A blank name changes nothing and writes nothing.
    fs::remove(r.sidecarPath("c0"));
    r.panel.renameSpeaker("speaker_1", QStringLiteral(" \t\n"));
    EXPECT_EQ(r.panel.speakers()[0].displayName, "Anne Marie");
    EXPECT_FALSE(r.sidecar()) << "no write";

    // Unknown ids: the list is unchanged, yet the transcript is written.
    r.panel.recolorSpeaker("nobody", "speaker.teal");
    ASSERT_TRUE(r.sidecar());
    EXPECT_EQ(r.sidecar()->speakers, r.shown().speakers);

    r.panel.clearAllSpeakerAssignments();
    EXPECT_EQ(r.cueSpeakers(), (Ids{kNone, kNone, kNone, kNone}));
    EXPECT_EQ(r.speakerIds(), (std::vector<std::string>{"speaker_1", "speaker_2"})) << "the chips stay";
    EXPECT_EQ(r.shown().cues[2].wordTimings[1].speakerId, kBen) << "and the words' speakers";

    Rig d;
    d.panel.deleteSpeaker("speaker_2");
    EXPECT_EQ(d.speakerIds(), std::vector<std::string>{"speaker_1"});
    EXPECT_EQ(d.cueSpeakers(), (Ids{kAnna, kNone, kAnna, kNone}));
    EXPECT_EQ(d.shown().cues[2].wordTimings[1].speakerId, kNone);
    EXPECT_EQ(d.sidecar()->cues, d.shown().cues);
}

TEST(SpeakersPanelModel, ChipClicksCycleTheFilterOrAssignWhileTextIsSelected) {
    Rig r;
    using F = std::optional<Filter>;
    const std::vector<std::pair<std::string, F>> clicks = {
        {"speaker_1", Filter{"speaker_1", Mode::dim}}, {"speaker_1", Filter{"speaker_1", Mode::hide}},
        {"speaker_1", std::nullopt},                   {"speaker_1", Filter{"speaker_1", Mode::dim}},
        {"speaker_2", Filter{"speaker_2", Mode::dim}},  // another chip starts at highlight
    };
    for (const auto& [id, after] : clicks) {
        r.panel.speakerChipTapped(id, false);
        EXPECT_EQ(r.screen.speakerFilter(), after) << id;
    }
    r.screen.updateSelectedTimeRange(TimeRange{0, 1});
    r.panel.speakerChipTapped("speaker_2", true);
    EXPECT_EQ(r.cueSpeakers()[0], kBen);
    EXPECT_EQ(r.screen.speakerFilter(), (F{Filter{"speaker_2", Mode::dim}})) << "assigning leaves the filter";
    EXPECT_TRUE(r.panel.showsAssignMenu());
}

TEST(SpeakersPanelModel, ChipsShowTheFilterInTheirLookHelpAndMenu) {
    struct Case {
        std::optional<Filter> filter;
        bool selected;
        ChipState state;
        SpeakersPanelModel::ChipLook look;
        QString help;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, ChipState::plain, {0.18, 0},
         "Click to highlight Anna (others fade). Click again to show only Anna. Once more to clear."},
        {Filter{"speaker_2", Mode::hide}, false, ChipState::plain, {0.18, 0},
         "Click to highlight Anna (others fade). Click again to show only Anna. Once more to clear."},
        {Filter{"speaker_1", Mode::dim}, false, ChipState::highlighted, {0.3, 1.5},
         "Highlighting Anna. Click to show only Anna. Click again to clear."},
        {Filter{"speaker_1", Mode::hide}, false, ChipState::shownOnly, {0.5, 1.5},
         "Showing only Anna. Click to clear and show every speaker again."},
        {Filter{"speaker_1", Mode::hide}, true, ChipState::shownOnly, {0.5, 1.5}, "Click to assign Anna to the selected cues."},
    };
    for (const Case& c : cases) {
        Rig r;
        r.screen.setSpeakerFilter(c.filter);
        EXPECT_EQ(r.panel.chipState("speaker_1"), c.state);
        EXPECT_EQ(SpeakersPanelModel::chipLook(c.state), c.look);
        EXPECT_EQ(SpeakersPanelModel::chipHelp(c.selected, c.state, QStringLiteral("Anna")), c.help);
        EXPECT_EQ(r.panel.offersShowAll("speaker_1"), c.state != ChipState::plain);
        EXPECT_FALSE(r.panel.offersShowAll("nobody"));
    }
    EXPECT_EQ(speaker_texts::colorTitle("speaker.magenta"), QStringLiteral("Magenta"));
}

TEST(SpeakersPanelModel, TheFilterBarNamesTheFilteredSpeakerAndShowAllClearsIt) {
    Rig r;
    EXPECT_FALSE(r.panel.filterBar());
    r.panel.setSpeakerFilter("speaker_2", Mode::hide);
    auto bar = r.panel.filterBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text, QStringLiteral("Showing only Ben"));
    EXPECT_EQ(bar->symbol, QStringLiteral("line.3.horizontal.decrease.circle.fill"));
    EXPECT_EQ(bar->colorToken, std::optional<std::string>("speaker.rose"));
    r.panel.setSpeakerFilter("speaker_2", Mode::dim);
    bar = r.panel.filterBar();
    EXPECT_EQ(bar->text, QStringLiteral("Highlighting Ben \u2014 others faded"));
    EXPECT_EQ(bar->symbol, QStringLiteral("eye.slash.fill"));
    r.panel.clearSpeakerFilter();
    EXPECT_FALSE(r.panel.filterBar());
    EXPECT_FALSE(r.screen.speakerFilter());
}

// A filter on a deleted speaker would leave the pane faded (dim) or empty (hide) with no bar and no chip to
// take it back; it goes with its speaker. A transcript that has the speaker keeps it.
TEST(SpeakersPanelModel, AFilterGoesWithItsDeletedSpeakerInBothModes) {
    for (const Mode mode : {Mode::dim, Mode::hide}) {
        Rig r;
        r.save("c1", talk());
        r.panel.setSpeakerFilter("speaker_2", mode);
        EXPECT_EQ(r.screen.dimTarget().has_value(), mode == Mode::dim);
        EXPECT_EQ(r.screen.displayedTranscript()->cues.size(), mode == Mode::hide ? 1u : 4u);

        r.review.setSelectedVideoId(std::string("c1"));  // the same speaker there: the filter stays
        EXPECT_EQ(r.screen.speakerFilter(), (Filter{"speaker_2", mode}));

        r.panel.deleteSpeaker("speaker_2");
        EXPECT_FALSE(r.screen.speakerFilter());
        EXPECT_FALSE(r.screen.dimTarget());
        EXPECT_EQ(r.screen.displayedTranscript()->cues.size(), 4u) << "every cue shows again";
        EXPECT_FALSE(r.panel.filterBar());

        // Another clip's transcript without the speaker drops it too.
        r.panel.setSpeakerFilter("speaker_1", mode);
        r.save("c0", talk(speakersWithIds({"speaker_9"})));
        r.review.setSelectedVideoId(std::string("c0"));
        EXPECT_FALSE(r.screen.speakerFilter());
    }
}

TEST(SpeakersPanelModel, AFailedSidecarWriteIsShownAndTheEditStaysOnScreen) {
    Rig r;
    // The cache folder is a file: the transcripts folder cannot be made.
    const fs::path cache = project_cache::folder(r.project().filePath);
    fs::remove_all(cache);
    test::writeFile(cache, "not a folder");
    r.panel.renameSpeaker("speaker_1", QStringLiteral("Annie"));
    ASSERT_EQ(r.dialogs.failures.size(), 1u);
    EXPECT_EQ(r.dialogs.failures[0].first, speaker_texts::kSaveFailed);
    EXPECT_FALSE(r.dialogs.failures[0].second.isEmpty()) << "what went wrong";
    EXPECT_EQ(r.panel.speakers()[0].displayName, "Annie");

    // No project open: nothing is written and nothing is reported.
    r.rig.store.setProject(std::nullopt);
    r.panel.recolorSpeaker("speaker_1", "speaker.teal");
    EXPECT_EQ(r.dialogs.failures.size(), 1u);
}

TEST(SpeakersPanelModel, EditsAreSavedUnderTheFocusedClipsIdNeverTheOneTheSidecarNames) {
    Rig r(std::nullopt);
    // A sidecar of c0 that names c1 inside.
    Transcript foreign = talk();
    foreign.videoId = "c1";
    const fs::path written = transcript_sidecar::write(r.project().filePath, foreign);
    fs::rename(written, r.sidecarPath("c0"));
    r.screen.reloadTranscript(*r.screen.focusedClip());
    ASSERT_TRUE(r.screen.transcript());
    // Even a transcript value that carries another id is written as the focused clip's.
    Transcript carried = *r.screen.transcript();
    carried.videoId = "c1";
    r.screen.storeEditedTranscript(carried);
    r.panel.addSpeaker();
    EXPECT_FALSE(r.sidecar("c1")) << "the other clip's sidecar is not touched";
    ASSERT_TRUE(r.sidecar("c0"));
    EXPECT_EQ(r.sidecar("c0")->speakers->size(), 3u);
    EXPECT_EQ(r.shown().videoId, "c0");
}

}  // namespace
}  // namespace dorvik
