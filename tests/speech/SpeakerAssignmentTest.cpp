// Speaker assignment: which turn labels a cue (largest single overlap) and a word (summed overlap per
// speaker), the speaker list and the palette order; and the speaker a user adds.
#include "speech/SpeakerAssignment.h"
#include "speech/SpeakerPalette.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using speaker_assignment::assignSpeakers;
using Segs = std::vector<DiarizationSegment>;

// The cue starts without a speaker; tests that need an old label set it afterwards. Words move in
// with whatever speaker the caller gave them.
Transcript oneCue(double start, double end, std::vector<WordTiming> words = {}) {
    Transcript t;
    t.videoId = "A";
    t.cues.push_back({"c1", "text", start, end, std::move(words), std::nullopt});
    return t;
}

TEST(SpeakerAssignment, NoSegmentsLeaveTheTranscriptAsItWas) {
    Transcript t = oneCue(0, 1, {{"w", 0, 1, "speaker_9"}});
    t.cues[0].speakerId = "speaker_9";
    t.speakers = std::vector<TranscriptSpeaker>{{"speaker_9", "Bob", "speaker.teal"}};
    const Transcript before = t;
    // With no segments the old labels and the speaker list stay, whereas the cases further down
    // show that segments which miss a cue or word do clear its label.
    assignSpeakers({}, t);
    EXPECT_EQ(t, before);
}

TEST(SpeakerAssignment, SpeakersInOrderOfFirstAppearanceWithPaletteTokens) {
    // The cue lies far from the turns at 0 to 1, so the list has to come from the segments and not
    // from labelled cues. The old speaker is dropped from it.
    Transcript t = oneCue(100, 101);
    t.speakers = std::vector<TranscriptSpeaker>{{"old", "Old name", "speaker.indigo"}};
    Segs segs;
    // Ten segments name nine speakers, as speaker_0 comes twice and keeps its first place. The
    // ninth, s8, is at index 8, and 8 mod 8 gives the first colour again.
    for (const char* id : {"speaker_2", "speaker_0", "speaker_1", "speaker_0", "s3", "s4", "s5", "s6", "s7", "s8"})
        segs.push_back({id, 0, 1});
    assignSpeakers(segs, t);
    ASSERT_TRUE(t.speakers);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"speaker_2", "speaker.cyan"}, {"speaker_0", "speaker.rose"}, {"speaker_1", "speaker.green"},
        {"s3", "speaker.violet"},      {"s4", "speaker.coral"},       {"s5", "speaker.teal"},
        {"s6", "speaker.magenta"},     {"s7", "speaker.indigo"},      {"s8", "speaker.cyan"},
    };
    ASSERT_EQ(t.speakers->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*t.speakers)[i].id, expected[i].first);
        // The number is the place in the list counted from 1, not the number in the id: speaker_2
        // becomes Speaker 1.
        EXPECT_EQ((*t.speakers)[i].displayName, "Speaker " + std::to_string(i + 1));
        EXPECT_EQ((*t.speakers)[i].colorName, expected[i].second);
    }
}

TEST(SpeakerAssignment, CueTakesTheLargestSingleOverlap) {
    struct Case {
        const char* name;
        double cueStart, cueEnd;
        Segs segments;
        std::optional<std::string> speaker;
    };
    // The least overlap that labels a cue is 0.05 s: a turn from 0.96 covers 0.04 of a cue ending
    // at 1, one from 0.95 covers 0.05. Turns are not added up, so A with a single 0.3 beats B with
    // 0.2 and 0.2.
    const std::vector<Case> cases{
        {"0.04 s is too little", 0, 1, {{"A", 0.96, 2}}, std::nullopt},
        {"0.05 s labels", 0, 1, {{"A", 0.95, 2}}, "A"},
        {"one long turn beats two shorter of another speaker", 0, 1,
         {{"B", 0, 0.2}, {"A", 0.3, 0.6}, {"B", 0.7, 0.9}}, "A"},
        {"a turn ending where the cue starts does not label it", 1, 2, {{"A", 0, 1}}, std::nullopt},
        {"a tie goes to the turn that starts first", 0, 1, {{"B", 0.5, 0.8}, {"A", 0.1, 0.4}}, "A"},
        {"equal starts: the earlier one given wins", 0, 1, {{"B", 0.2, 0.5}, {"A", 0.2, 0.5}}, "B"},
        {"no turn near the cue clears it", 5, 6, {{"A", 0, 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t = oneCue(c.cueStart, c.cueEnd);
        // A stale label lets the cases without a speaker prove that it is cleared, not just never
        // set.
        t.cues[0].speakerId = "earlier run";
        assignSpeakers(c.segments, t);
        EXPECT_EQ(t.cues[0].speakerId, c.speaker);
    }
}

TEST(SpeakerAssignment, WordTakesTheSpeakerWithTheLargestSummedOverlap) {
    struct Case {
        const char* name;
        double wordStart, wordEnd;
        Segs segments;
        std::optional<std::string> speaker;
    };
    // For a word the turns of one speaker are added up, and the sum must reach 0.8 of the word's
    // length. With a length of 1, 0.5 and 0.3 give 0.8 and label it, while 0.5 and 0.29 give 0.79
    // and do not. A length of zero or less has no such share.
    const std::vector<Case> cases{
        {"two turns of A sum to 0.8", 0, 1, {{"A", 0, 0.5}, {"B", 0.5, 0.7}, {"A", 0.7, 1.0}}, "A"},
        {"0.79 is not enough", 0, 1, {{"A", 0, 0.5}, {"B", 0.5, 0.71}, {"A", 0.71, 1.0}}, std::nullopt},
        {"a word of no length never gets one", 0.5, 0.5, {{"A", 0, 1}}, std::nullopt},
        {"a word ending before it starts neither", 0.6, 0.5, {{"A", 0, 1}}, std::nullopt},
        {"uncovered words are cleared", 3, 4, {{"A", 0, 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t = oneCue(0, 5, {{"w", c.wordStart, c.wordEnd, "earlier run"}});
        assignSpeakers(c.segments, t);
        EXPECT_EQ(t.cues[0].wordTimings[0].speakerId, c.speaker);
    }
}

TEST(SpeakerAssignment, AWordMayDifferFromItsCue) {
    Transcript t = oneCue(0, 2, {{"one", 0, 1.5, {}}, {"two", 1.5, 2, {}}});
    // A overlaps the cue by 1.5 s and B by 0.5 s, so the cue goes to A. The second word is just
    // 0.5 s long but lies wholly within B, which shows that the limit is a share of the word and
    // not 0.8 s.
    assignSpeakers({{"A", 0, 1.5}, {"B", 1.5, 2}}, t);
    EXPECT_EQ(t.cues[0].speakerId, "A");
    EXPECT_EQ(t.cues[0].wordTimings[0].speakerId, "A");
    EXPECT_EQ(t.cues[0].wordTimings[1].speakerId, "B");
}

TEST(SpeakerAssignment, ATranscriptWithoutCuesGetsTheSpeakerListOnly) {
    Transcript t;
    assignSpeakers({{"speaker_0", 0, 1}}, t);
    ASSERT_TRUE(t.speakers);
    EXPECT_EQ(t.speakers->size(), 1u);
    EXPECT_TRUE(t.cues.empty());
}

TEST(SpeakerPalette, NextUnusedToken) {
    auto speakers = [](std::vector<const char*> tokens) {
        std::vector<TranscriptSpeaker> out;
        // A null token makes a speaker without a colour, who uses up no token.
        for (const char* token : tokens) out.push_back({"id", "name", token ? std::optional<std::string>(token) : std::nullopt});
        return out;
    };
    EXPECT_EQ(SpeakerPalette::nextUnusedToken({}), "speaker.cyan");
    EXPECT_EQ(SpeakerPalette::nextUnusedToken(speakers({"speaker.cyan", "speaker.green"})), "speaker.rose");
    EXPECT_EQ(SpeakerPalette::nextUnusedToken(speakers({"Speaker.Cyan", nullptr})), "speaker.cyan")
        << "tokens compare with their letter case";
    std::vector<const char*> all(SpeakerPalette::kTokens.size());
    // data() is read as a C string here, so the tokens have to end in a null character, as views
    // of string literals do.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = SpeakerPalette::kTokens[i].data();
    all.push_back("speaker.cyan");
    all.push_back("speaker.rose");
    EXPECT_EQ(SpeakerPalette::nextUnusedToken(speakers(all)), "speaker.green") << "ten speakers: index 10 mod 8";
    // The result is optional: an index for a token of the palette, empty for text that differs,
    // here by one capital.
    EXPECT_EQ(SpeakerPalette::indexOf("speaker.indigo"), 7u);
    EXPECT_FALSE(SpeakerPalette::indexOf("Speaker.cyan"));
}

// Numbering by count alone would give speaker_3 again beside speaker_1 and speaker_3.
TEST(SpeakerAssignment, ANewSpeakerTakesTheLowestFreeId) {
    struct Case {
        std::vector<std::string> ids;
        std::string expected;
    };
    // Counting starts at 1 and the first gap wins: with 1 and 3 taken the answer is 2. In the last
    // case speaker_0 is present too, so a number made from the count, 3 + 1, would give speaker_4
    // instead of speaker_3.
    const std::vector<Case> cases{
        {{}, "speaker_1"},
        {{"speaker_1", "speaker_2"}, "speaker_3"},
        {{"speaker_1", "speaker_3"}, "speaker_2"},
        {{"speaker_0", "speaker_1", "speaker_2"}, "speaker_3"},
    };
    for (const Case& c : cases) {
        std::vector<TranscriptSpeaker> existing;
        // No existing speaker has a colour, so the first token of the palette is free in each
        // case.
        for (const std::string& id : c.ids) existing.push_back({id, id, std::nullopt});
        const TranscriptSpeaker added = speaker_assignment::newSpeaker(existing);
        EXPECT_EQ(added.id, c.expected);
        // The prefix speaker_ is eight characters long, so what remains is the number.
        EXPECT_EQ(added.displayName, "Speaker " + c.expected.substr(8));
        EXPECT_EQ(added.colorName, "speaker.cyan");
    }
}

}  // namespace
}  // namespace dorvik
