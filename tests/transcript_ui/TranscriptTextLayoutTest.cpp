/*
 * Checks how a transcript becomes one run of text, how positions in that text map to times and
 * back, and which colours and underlines each styling pass puts on it. Many of the tests build a
 * layout from the same three-cue transcript and call its passes directly. A pass returns no spans
 * when nothing has changed since its last call, because the layout remembers what it has applied.
 * Text replays the returned spans on a per-character copy, so they must be applied in call order
 * with none left out before the final state is checked.
 */
#include "transcript_ui/TranscriptTextLayout.h"

#include "app/Styling.h"
#include "transcript_ui/TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dorvik {
namespace {

using namespace transcript_fixtures;
using Layout = TranscriptTextLayout;

// What each character carries after the spans so far; a foreground of none is the built colour.
struct CharStyle {
    std::optional<QColor> foreground;
    std::optional<QColor> background;
    std::optional<QColor> underline;
    UnderlineStyle underlineStyle = UnderlineStyle::none;
};

// Sized from the layout once, so it must be made from a layout that is already built and doesn't
// follow a later rebuild. It begins with no colours of its own, which means every character as
// built.
struct Text {
    std::vector<CharStyle> chars;
    explicit Text(const Layout& layout) : chars(std::size_t(layout.length())) {}
    // Later spans overwrite earlier ones for the same attribute, so the result depends on their
    // order. A span with no colour isn't skipped: it clears the attribute, and that is how a pass
    // hands a range back to the built colour.
    void apply(const std::vector<StyleSpan>& spans) {
        for (const StyleSpan& span : spans) {
            for (int i = span.range.location; i < span.range.end(); ++i) {
                CharStyle& c = chars[std::size_t(i)];
                if (span.attribute == StyleAttribute::foreground) c.foreground = span.color;
                if (span.attribute == StyleAttribute::background) c.background = span.color;
                if (span.attribute == StyleAttribute::underline) {
                    c.underline = span.color;
                    c.underlineStyle = span.underline;
                }
            }
        }
    }
    // Every character of [from, to) has this foreground.
    bool foreground(int from, int to, std::optional<QColor> color) const {
        for (int i = from; i < to; ++i)
            if (chars[std::size_t(i)].foreground != color) return false;
        return true;
    }
    bool background(int from, int to, std::optional<QColor> color) const {
        for (int i = from; i < to; ++i)
            if (chars[std::size_t(i)].background != color) return false;
        return true;
    }
};

// "Hello big world Uh huh. Yes indeed": Anna's timed cue a, Ben's untimed cue b, Ben's timed cue c.
//  0     6   10    16  20  24  28
Transcript standard() {
    // The text has 34 characters; the spaces at 15 and 23 close cues a and b. The cues cover
    // 0–1.5, 2–3 and 3.5–4.6 s, which leaves two gaps where nothing is active. Words inside a cue
    // abut in time, each starting when the one before ends, and several results below depend on
    // that.
    return transcript({timed("a", {word("Hello", 0, 0.5), word("big", 0.5, 1.0), word("world", 1.0, 1.5)}, "speaker_1"),
                       untimed("b", "Uh huh.", 2, 3, "speaker_2"),
                       timed("c", {word("Yes", 3.5, 4), word("indeed", 4, 4.6)}, "speaker_2")},
                      annaAndBen());
}

Layout built(const Transcript& t = standard()) {
    Layout layout;
    layout.rebuild(t);
    return layout;
}

TEST(TranscriptTextLayout, ContentKey) {
    struct Case {
        const char* name;
        Transcript transcript;
        std::string key;
    };
    // The key is made of video id, cue count, first cue id, last cue id and model version, with a
    // dash for what is missing. The cues between first and last, here m1 to m7, count towards the
    // 9 but their ids don't appear.
    Transcript nine = transcript({});
    nine.videoId = "abc";
    for (int i = 0; i < 9; ++i) nine.cues.push_back(untimed(i == 0 ? std::string("x") : i == 8 ? std::string("y") : "m" + std::to_string(i), "t", i, i + 1));
    Transcript versioned = nine;
    versioned.modelVersion = "fast-2";
    const std::vector<Case> cases = {
        {"no cues", transcript({}), "clip|0|-|-|-"},
        {"nine cues, no model version", nine, "abc|9|x|y|-"},
        {"with a model version", versioned, "abc|9|x|y|fast-2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Layout::contentKey(c.transcript), c.key) << c.name;

    // Edits that keep the key keep the built text: a changed word, a new speaker on a cue.
    Layout layout;
    Transcript t = standard();
    layout.update(t, {});
    const QString before = layout.text();
    // The key stays clip|3|a|c|- through both edits, so update() keeps the old text with "Hello"
    // in it. Setting modelVersion further down changes the last field and forces the rebuild.
    t.cues[0].wordTimings[0].word = "Goodbye";
    t.cues[0].speakerId = "speaker_2";
    EXPECT_FALSE(layout.update(t, {}).rebuilt);
    EXPECT_EQ(layout.text(), before);
    t.modelVersion = "new";
    EXPECT_TRUE(layout.update(t, {}).rebuilt);
}

TEST(TranscriptTextLayout, BuildsTheTextWithSeparatorsAndColours) {
    struct Case {
        const char* name;
        Transcript transcript;
        QString text;
        std::vector<TextRange> words;
        std::vector<TextRange> cues;
    };
    // A word's range takes in the separator before it, so " big" is {5, 4}; a cue's range takes in
    // the space after it unless it is the last, so cue a is 15 + 1 = 16 long. In the third case
    // "Hi there" ends at 8, the cue's space sits there and " so" brings its own, giving two
    // spaces. In the fourth, "x" isn't the first word, so it gets a separator although nothing
    // stands before it.
    const std::vector<Case> cases = {
        {"no cues", transcript({}), "", {}, {}},
        {"words, an untimed cue, words", standard(), "Hello big world Uh huh. Yes indeed",
         {{0, 5}, {5, 4}, {9, 6}, {24, 3}, {27, 7}}, {{0, 16}, {16, 8}, {24, 10}}},
        {"a word with its own space gets no separator; the first word of a cue never does",
         transcript({timed("a", {word("Hi", 0, 1), word(" there", 1, 2)}), timed("b", {word(" so", 2, 3)})}),
         "Hi there  so", {{0, 2}, {2, 6}, {9, 3}}, {{0, 9}, {9, 3}}},
        {"an empty later word is one space; an empty first word is nothing",
         transcript({timed("a", {word("", 0, 1), word("x", 1, 2), word("", 2, 3)})}), " x ",
         {{0, 0}, {0, 2}, {2, 1}}, {{0, 3}}},
    };
    for (const Case& c : cases) {
        const Layout layout = built(c.transcript);
        EXPECT_EQ(layout.text(), c.text) << c.name;
        std::vector<TextRange> words, cues;
        for (const auto& w : layout.words()) words.push_back(w.range);
        for (const auto& cue : layout.cues()) cues.push_back(cue.range);
        EXPECT_EQ(words, c.words) << c.name;
        EXPECT_EQ(cues, c.cues) << c.name;
    }
    // Anna's words take her colour; Ben's untimed cue his at 0.78; the space after a cue has no colour.
    const auto colors = built().builtColors();
    const QColor anna = style::speakerTextColor(std::string("speaker.cyan"));
    QColor benCue = style::speakerTextColor(std::string("speaker.rose"));
    benCue.setAlphaF(0.78f);
    ASSERT_GE(colors.size(), 4u);
    // Words and separators of one colour are joined into one span: Anna's three words give {0,
    // 15}. The space at 15 stands alone, and Ben's untimed text is 7 long without its closing
    // space at 23.
    EXPECT_EQ(colors[0], (StyleSpan{{0, 15}, StyleAttribute::foreground, anna}));
    EXPECT_EQ(colors[1], (StyleSpan{{15, 1}, StyleAttribute::foreground, std::nullopt}));
    EXPECT_EQ(colors[2], (StyleSpan{{16, 7}, StyleAttribute::foreground, benCue}));
    // Without a speaker list, plain colours.
    Transcript plain = standard();
    plain.speakers.reset();
    const Layout plainLayout = built(plain);
    EXPECT_EQ(plainLayout.words()[0].color, Layout::plainWordColor());
    EXPECT_EQ(plainLayout.segments()[4].color, Layout::plainCueColor());  // "Uh huh."
}

TEST(TranscriptTextLayout, SelectionToTimeRange) {
    const Layout layout = built();
    struct Case {
        const char* name;
        TextRange selection;
        std::optional<TimeRange> range;
    };
    // The range runs from the start of the first word touched to the end of the last, whole words
    // even when only part of one is selected. A word owns the space before it: {0, 6} reaches the
    // space at 5, which belongs to "big", so the end is 1.0 and not 0.5. Untimed text adds
    // nothing, so {18, 8} counts from "Yes" at 3.5.
    const std::vector<Case> cases = {
        {"empty selection", {3, 0}, std::nullopt},
        {"exactly one word", {6, 3}, TimeRange{0.5, 1.0}},
        {"part of a word", {1, 2}, TimeRange{0, 0.5}},
        {"a word and the space after it reaches the next word", {0, 6}, TimeRange{0, 1.0}},
        {"only inside the untimed cue", {17, 4}, std::nullopt},
        {"from the untimed cue into the next words", {18, 8}, TimeRange{3.5, 4.0}},
        {"across all cues", {0, 34}, TimeRange{0, 4.6}},
        {"past the last word", {34, 2}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(layout.timeRangeForSelection(c.selection), c.range) << c.name;
    EXPECT_EQ(Layout().timeRangeForSelection({0, 3}), std::nullopt) << "no words";
}

TEST(TranscriptTextLayout, ClickToSeekOrMark) {
    Layout layout = built();
    // click() looks marks up among the underlines recorded here, so this call has to come first.
    // s1 covers "big" and "world", s2 "world" alone; index 7 therefore meets one mark and index 11
    // both.
    layout.applySubclipUnderlines({{"s1", 0.6, 1.5, false}, {"s2", 1.1, 1.5, false}});
    struct Case {
        const char* name;
        int index;
        bool marksClickable;
        Layout::Click click;
    };
    const std::vector<Case> cases = {
        {"a word", 2, true, {std::nullopt, 0.0}},
        {"an underlined word gives its mark", 7, true, {"s1", std::nullopt}},
        {"overlapping underlines give the earliest mark", 11, true, {"s1", std::nullopt}},
        {"without a mark handler the word", 11, false, {std::nullopt, 1.0}},
        {"inside the untimed cue: the word before it", 18, true, {std::nullopt, 1.0}},
        {"the last character", 33, true, {std::nullopt, 4.0}},
        {"after the text: nothing", 40, true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(layout.click(c.index, c.marksClickable), c.click) << c.name;

    // An untimed cue before every word seeks to the first word; after every word, nothing.
    const Layout first = built(transcript({untimed("u", "Intro", 0, 1), timed("a", {word("go", 1, 2)})}));
    EXPECT_EQ(first.click(2, true), (Layout::Click{std::nullopt, 1.0}));
    const Layout last = built(transcript({timed("a", {word("go", 1, 2)}), untimed("u", "Outro", 2, 3)}));
    // Index 5 lies in "Outro", which starts at 3. Unlike an untimed cue between words, it doesn't
    // go back to the word before it.
    EXPECT_EQ(last.click(5, true), Layout::Click{});
}

TEST(TranscriptTextLayout, WordLookupsAtCueEdges) {
    const Layout layout = built();
    struct Case {
        double seconds;
        std::optional<int> cue;
        std::optional<int> word;
    };
    // Word indices count through the whole transcript, so the first word of cue 2 is 3 and not 0.
    // The word lookup is given the cue found for the same time; without a cue there is no word.
    const std::vector<Case> cases = {
        {-0.1, std::nullopt, std::nullopt},
        {0.0, 0, 0},         // a cue's start counts as inside it
        {0.25, 0, 0},
        {1.5, 0, 2},         // and so does its end
        {1.75, std::nullopt, std::nullopt},  // the gap between cues
        {2.0, 1, std::nullopt},              // an untimed cue has no words
        {3.25, std::nullopt, std::nullopt},
        {3.5, 2, 3},
        {4.6, 2, 4},
        {5.0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.cueIndexAtTime(c.seconds), c.cue) << c.seconds;
        EXPECT_EQ(layout.wordIndexAtTime(c.cue, c.seconds), c.word) << c.seconds;
    }
    EXPECT_EQ(layout.wordIndexRangeOfCue(0), (std::pair{0, 2}));
    EXPECT_EQ(layout.wordIndexRangeOfCue(1), std::nullopt);
    EXPECT_EQ(layout.wordIndexRangeOfCue(2), (std::pair{3, 4}));

    struct Mark {
        const char* name;
        double start, end;
        std::optional<TextRange> range;
    };
    // A mark takes every word whose time it touches, ends included. "Hello" ends and "big" starts
    // at 0.5, so a mark from 0.5 takes both, {0, 9}. The last case runs from the space before
    // "world" at 9 to the end of "Yes" at 27, 18 characters with all of Ben's untimed text
    // between.
    const std::vector<Mark> marks = {
        {"one word", 0.6, 0.9, TextRange{5, 4}},
        {"abutting words: a mark from a word's start also takes the word before", 0.5, 0.9, TextRange{0, 9}},
        {"and one ending at a word's end the word after", 0.6, 1.0, TextRange{5, 10}},
        {"a gap between words gives nothing", 1.6, 1.9, std::nullopt},
        {"across cues, untimed text included", 1.2, 3.6, TextRange{9, 18}},
    };
    for (const Mark& m : marks) EXPECT_EQ(layout.markTextRange(m.start, m.end), m.range) << m.name;
}

TEST(TranscriptTextLayout, KeysAnswerReturnAndEsc) {
    using K = Layout::KeyAnswer;
    // The first flag outranks the second: when it is true, Return commits whatever the second
    // says, and Esc is passed on even with the second set. The two empty answers come when only
    // the second is set.
    EXPECT_EQ(Layout::returnKey(true, false), K::commitSubclip);
    EXPECT_EQ(Layout::returnKey(true, true), K::commitSubclip);
    EXPECT_EQ(Layout::returnKey(false, true), K::returnEmpty);
    EXPECT_EQ(Layout::returnKey(false, false), K::passOn);
    EXPECT_EQ(Layout::escapeKey(false, true), K::escapeEmpty);
    EXPECT_EQ(Layout::escapeKey(true, true), K::passOn);
    EXPECT_EQ(Layout::escapeKey(false, false), K::passOn);
}

TEST(TranscriptTextStyling, SubclipUnderlines) {
    Layout layout = built();
    EXPECT_TRUE(layout.applySubclipUnderlines({}).empty()) << "no marks and nothing recorded";
    // s1 ends at 0.4, short of 0.5 where "big" starts, so it covers "Hello" alone. The flag picks
    // the line: thick for false, thick double for true.
    const std::vector<SubclipMark> marks = {{"s1", 0, 0.4, false}, {"s2", 3.5, 4.6, true}, {"gap", 1.6, 1.9, false}};
    const auto spans = layout.applySubclipUnderlines(marks);
    const std::vector<StyleSpan> expected = {
        {{0, 5}, StyleAttribute::underline, Layout::underlineColor(false), UnderlineStyle::thick},
        {{24, 10}, StyleAttribute::underline, Layout::underlineColor(true), UnderlineStyle::thickDouble},
    };
    EXPECT_EQ(spans, expected);
    EXPECT_EQ(layout.underlineAssignments().size(), 2u) << "the mark in a gap gets no underline and no click";
    EXPECT_TRUE(layout.applySubclipUnderlines(marks).empty()) << "same marks";
    // The layout has to remember the ranges it underlined, since the empty list doesn't carry
    // them; each comes back as a span with no colour and no style.
    const auto removal = layout.applySubclipUnderlines({});
    const std::vector<StyleSpan> removed = {
        {{0, 5}, StyleAttribute::underline, std::nullopt, UnderlineStyle::none},
        {{24, 10}, StyleAttribute::underline, std::nullopt, UnderlineStyle::none},
    };
    EXPECT_EQ(removal, removed);
    EXPECT_TRUE(layout.underlineAssignments().empty());
}

TEST(TranscriptTextStyling, SpeakerDimming) {
    Layout layout = built();
    Text text(layout);
    text.apply(layout.applySpeakerDim(std::nullopt));
    EXPECT_TRUE(text.foreground(0, 34, std::nullopt)) << "no target: every character as built";

    // Dimming to Anna hides Ben's cues (untimed text and the space after it included).
    const auto spans = layout.applySpeakerDim(std::string("speaker_1"));
    // The pass covers the whole text in two joined spans: cue a with its space goes back to the
    // built colour, cues b and c are dimmed together, 16 + 18 = 34.
    const std::vector<StyleSpan> expected = {
        {{0, 16}, StyleAttribute::foreground, std::nullopt},
        {{16, 18}, StyleAttribute::foreground, Layout::dimmedText()},
    };
    EXPECT_EQ(spans, expected);
    text.apply(spans);
    EXPECT_TRUE(layout.applySpeakerDim(std::string("speaker_1")).empty()) << "the same target dims once";

    // Lifting the dimming gives every character its built colour back, the untimed cue's text too.
    text.apply(layout.applySpeakerDim(std::nullopt));
    EXPECT_TRUE(text.foreground(16, 23, std::nullopt)) << "untimed cue text stays invisible";
    EXPECT_TRUE(text.foreground(0, 34, std::nullopt));

    // Moving the dimming to Ben fades Anna's cue and brings Ben's back.
    text.apply(layout.applySpeakerDim(std::string("speaker_1")));
    // Goes from one target to the other without lifting the dimming first, so a single pass must
    // both restore Ben's text and fade Anna's.
    text.apply(layout.applySpeakerDim(std::string("speaker_2")));
    EXPECT_TRUE(text.foreground(0, 16, Layout::dimmedText()));
    EXPECT_TRUE(text.foreground(16, 34, std::nullopt));

    // A cue without a speaker is dimmed whatever the target.
    Layout unlabelled = built(transcript({timed("a", {word("x", 0, 1)}), timed("b", {word("y", 1, 2)}, "speaker_1")}, annaAndBen()));
    Text other(unlabelled);
    other.apply(unlabelled.applySpeakerDim(std::string("speaker_1")));
    EXPECT_TRUE(other.foreground(0, 2, Layout::dimmedText()));
    EXPECT_TRUE(other.foreground(2, 3, std::nullopt));
}

TEST(TranscriptTextStyling, SearchHighlights) {
    Layout layout = built();
    Text text(layout);
    // Matches are given as times, so each one colours the words its time touches. The second ends
    // at 4.0 where "indeed" starts, and so reaches 34 rather than 27.
    const std::vector<SubclipMark> matches = {{"w-a-0", 0, 0.5, false}, {"w-c-0", 3.5, 4.0, false}};
    // "Hello" abuts "big", so the first match reaches it.
    auto spans = layout.applySearchHighlights(matches, 0);
    text.apply(spans);
    EXPECT_TRUE(text.background(0, 9, Layout::activeMatchBackground()));
    EXPECT_TRUE(text.foreground(0, 9, Layout::matchText()));
    EXPECT_TRUE(text.background(24, 34, Layout::matchBackground()));
    EXPECT_TRUE(layout.applySearchHighlights(matches, 0).empty()) << "same matches, same index";

    // Changing only the active index re-applies every match, the new one in the active colour.
    text.apply(layout.applySearchHighlights(matches, 1));
    EXPECT_TRUE(text.background(0, 9, Layout::matchBackground()));
    EXPECT_TRUE(text.background(24, 34, Layout::activeMatchBackground()));

    // Clearing restores the built colours and no background.
    text.apply(layout.applySearchHighlights({}, std::nullopt));
    EXPECT_TRUE(text.foreground(0, 34, std::nullopt));
    EXPECT_TRUE(text.background(0, 34, std::nullopt));

    // Matches out of time order mark the same text as in order, and clear as cleanly.
    const std::vector<SubclipMark> shuffled = {{"w-c-1", 4, 4.6, false}, {"w-a-2", 1, 1.5, false}, {"w-a-0", 0, 0.5, false}};
    // The active index is a position in the list as given: 2 is "w-a-0", the earliest in time. Its
    // text is 0–9, while "w-a-2" from 1 s also touches "big" and covers 5–15; where they overlap
    // the active colour wins.
    text.apply(layout.applySearchHighlights(shuffled, 2));
    EXPECT_TRUE(text.background(0, 9, Layout::activeMatchBackground()));
    EXPECT_TRUE(text.background(10, 15, Layout::matchBackground()));
    EXPECT_TRUE(text.background(24, 34, Layout::matchBackground()));
    EXPECT_TRUE(text.background(15, 24, std::nullopt));
    text.apply(layout.applySearchHighlights({}, std::nullopt));
    EXPECT_TRUE(text.background(0, 34, std::nullopt));
    EXPECT_TRUE(text.foreground(0, 34, std::nullopt));
}

TEST(TranscriptTextStyling, RemovingAHighlightRestoresSpeakerColourAndDimmingBeneath) {
    Layout layout = built();
    Text text(layout);
    // Three layers go on in turn: dimming, cue tint, then matches. Taking the matches off must
    // uncover whatever lies beneath each character, so the layout has to restore from the current
    // state of the other passes and not from a plain default.
    text.apply(layout.applySpeakerDim(std::string("speaker_1")));
    text.apply(layout.applyActiveHighlight(0.2, true));  // cue a tinted
    // One highlight over several words of Anna's visible cue, one over words of Ben's dimmed cue.
    text.apply(layout.applySearchHighlights({{"m1", 0.6, 1.5, false}, {"m2", 3.6, 4.5, false}}, 0));
    EXPECT_TRUE(text.foreground(5, 15, Layout::matchText()));
    EXPECT_TRUE(text.foreground(24, 34, Layout::matchText())) << "a match shows inside a dimmed cue";
    text.apply(layout.applySearchHighlights({}, std::nullopt));
    EXPECT_TRUE(text.foreground(5, 15, std::nullopt)) << "Anna's words return to her colour, not to white";
    EXPECT_TRUE(text.background(5, 15, Layout::cueTint())) << "inside the active cue the tint returns";
    EXPECT_TRUE(text.foreground(24, 34, Layout::dimmedText())) << "Ben's words stay dimmed";
    EXPECT_TRUE(text.background(24, 34, std::nullopt));
}

TEST(TranscriptTextStyling, ActiveCueAndWord) {
    Layout layout = built();
    Text text(layout);
    // Receives the range to scroll to when a new cue becomes active with autoscroll on.
    std::optional<TextRange> scroll;
    text.apply(layout.applyActiveHighlight(0.1, true, &scroll));
    EXPECT_EQ(scroll, (TextRange{0, 16})) << "a newly active cue scrolls into view";
    EXPECT_TRUE(text.background(0, 5, Layout::activeWordBackground()));
    EXPECT_TRUE(text.foreground(0, 5, Layout::activeWordText()));
    EXPECT_TRUE(text.background(5, 16, Layout::cueTint()));

    scroll.reset();
    EXPECT_TRUE(layout.applyActiveHighlight(0.3, true, &scroll).empty()) << "moving inside one word";

    // The next word of the same cue: the previous word gets the tint and its colour back; no scrolling.
    const auto next = layout.applyActiveHighlight(0.7, true, &scroll);
    // The word left behind is restored before the new one is coloured. Nothing else is returned,
    // since the rest of the cue already has its tint.
    const std::vector<StyleSpan> expected = {
        {{0, 5}, StyleAttribute::background, Layout::cueTint()},
        {{0, 5}, StyleAttribute::foreground, std::nullopt},
        {{5, 4}, StyleAttribute::background, Layout::activeWordBackground()},
        {{5, 4}, StyleAttribute::foreground, Layout::activeWordText()},
    };
    EXPECT_EQ(next, expected);
    EXPECT_EQ(scroll, std::nullopt);
    text.apply(next);

    // Into the gap between cues: tint and word highlight go, no scrolling.
    text.apply(layout.applyActiveHighlight(1.8, true, &scroll));
    EXPECT_EQ(scroll, std::nullopt);
    EXPECT_TRUE(text.background(0, 34, std::nullopt));
    EXPECT_TRUE(text.foreground(0, 34, std::nullopt));

    // Without autoscroll a new cue is tinted but not scrolled to.
    text.apply(layout.applyActiveHighlight(3.7, false, &scroll));
    EXPECT_EQ(scroll, std::nullopt);
    EXPECT_TRUE(text.background(27, 34, Layout::cueTint()));
}

TEST(TranscriptTextStyling, ActiveWordInADimmedCueAndThroughASearchMatch) {
    Layout layout = built();
    Text text(layout);
    text.apply(layout.applySpeakerDim(std::string("speaker_1")));
    // 4.1–4.5 lies wholly inside "indeed", so the match is 27–34 and doesn't touch "Yes".
    text.apply(layout.applySearchHighlights({{"w-c-1", 4.1, 4.5, false}}, 0));
    text.apply(layout.applyActiveHighlight(3.7, true));
    EXPECT_TRUE(text.foreground(24, 27, Layout::activeWordText())) << "active inside a dimmed cue";
    // Playback passes through the match: while active the word shows the active colours; afterwards the
    // match is highlighted again.
    text.apply(layout.applyActiveHighlight(4.2, true));
    EXPECT_TRUE(text.foreground(24, 27, Layout::dimmedText())) << "the word left behind is faded again";
    EXPECT_TRUE(text.background(27, 34, Layout::activeWordBackground()));
    // Past the last cue nothing is active, so the match's colours, hidden while its word was
    // playing, must come back over the dimming.
    text.apply(layout.applyActiveHighlight(9, true));
    EXPECT_TRUE(text.background(27, 34, Layout::activeMatchBackground()));
    EXPECT_TRUE(text.foreground(27, 34, Layout::matchText()));
}

TEST(TranscriptTextStyling, ARebuildAppliesEverythingAfresh) {
    Layout layout;
    Transcript t = standard();
    Layout::Inputs inputs;
    inputs.activeTimeSeconds = 0.2;
    inputs.subclipRanges = {{"s", 0, 0.5, false}};
    inputs.searchMatches = {{"w-c-0", 3.5, 4.0, false}};
    inputs.activeSearchMatchIndex = 0;
    inputs.dimNonMatchingSpeakerId = "speaker_1";
    auto first = layout.update(t, inputs);
    EXPECT_TRUE(first.rebuilt);
    EXPECT_FALSE(first.underlines.empty());
    EXPECT_FALSE(first.dimming.empty());
    EXPECT_FALSE(first.search.empty());
    EXPECT_FALSE(first.active.empty());
    auto same = layout.update(t, inputs);
    EXPECT_TRUE(same.underlines.empty() && same.dimming.empty() && same.search.empty() && same.active.empty());
    // This changes the content key while the text stays the same. The rebuild must still drop what
    // the passes have recorded, or they would take the styling as already applied and return
    // nothing for the new text. Cue a counts as newly active again, hence the scroll to {0, 16}.
    t.videoId = "other";
    auto again = layout.update(t, inputs);
    EXPECT_TRUE(again.rebuilt);
    EXPECT_FALSE(again.underlines.empty());
    EXPECT_FALSE(again.dimming.empty());
    EXPECT_FALSE(again.search.empty());
    EXPECT_EQ(again.scrollTo, (TextRange{0, 16}));
}

}  // namespace
}  // namespace dorvik
