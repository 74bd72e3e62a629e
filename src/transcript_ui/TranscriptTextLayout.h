#pragma once
// The transcript as the text view shows it, without the widget: the flowing text built from the cues (cues
// joined by one space, words by their separators, colours from the speakers), which characters belong to
// which word and cue, and what the user's gestures mean in clip time (a selection becomes a time range, a
// click a seek time or a subclip mark). The four styling passes (subclip underlines, speaker dimming,
// search highlights, the active cue and word) each keep what they last applied and answer the attribute
// spans the text should change, nothing when their input has not changed, so a playback tick costs a few
// comparisons and binary searches.
//
// Text colours and backgrounds are worked out in layers for every character: the active word over a search
// highlight over the dimming over the built colour (backgrounds: active word, then the active or another
// match, then the active cue's tint). A pass that changes its own layer asks for the layers beneath again
// over the ranges it touched, so lifting the dimming gives untimed cue text its colour back and removing a
// search highlight leaves the speaker colour, the dimming and the cue tint as they stand.
//
// The time lookups expect cues in ascending, non-overlapping time order and the words of a cue likewise.
#include "model/Transcript.h"
#include "transcript_ui/StyleSpan.h"
#include "transcript_ui/SubclipMark.h"
#include "transcript_ui/TextRange.h"
#include "transcript_ui/TimeRange.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvik {

class TranscriptTextLayout {
public:
    // One built word; its range includes the separator put in front of it.
    struct Word {
        TextRange range;
        int cueIndex = 0;
        int wordIndex = 0;
        double startSeconds = 0;
        double endSeconds = 0;
        QColor color;  // the colour it was built with
    };
    // One built cue; its range includes the space that follows it.
    struct Cue {
        std::string id;
        TextRange range;
        double startSeconds = 0;
        double endSeconds = 0;
        std::optional<std::string> speakerId;
        int firstWord = 0;  // its words are words()[firstWord, firstWord + wordCount)
        int wordCount = 0;
    };
    // A piece of text with one built colour: a word, the text of a cue without word timings, or the space
    // after a cue (no colour: the view's text colour).
    struct Segment {
        TextRange range;
        int cueIndex = 0;
        int word = -1;  // index into words(), or -1
        std::optional<QColor> color;
    };
    // What the screen hands the view on every render.
    struct Inputs {
        double activeTimeSeconds = 0;
        std::vector<SubclipMark> subclipRanges;
        std::vector<SubclipMark> searchMatches;
        std::optional<int> activeSearchMatchIndex;
        bool autoScrollToActiveCue = true;
        std::optional<std::string> dimNonMatchingSpeakerId;
    };
    // One update's work: each pass's spans, in pass order, and the range to scroll into view first.
    struct Update {
        bool rebuilt = false;
        // The built colours that changed in a text kept as it was (a speaker given to other words, recoloured).
        std::vector<StyleSpan> recolored;
        std::vector<StyleSpan> underlines;
        std::vector<StyleSpan> dimming;
        std::vector<StyleSpan> search;
        std::vector<StyleSpan> active;
        std::optional<TextRange> scrollTo;
    };
    // What a click means: a subclip mark's id, a word's start to seek to, or nothing.
    struct Click {
        std::optional<std::string> markId;
        std::optional<double> seekSeconds;
        friend bool operator==(const Click&, const Click&) = default;
    };
    // The text view's answer to Return and Esc.
    enum class KeyAnswer { commitSubclip, returnEmpty, escapeEmpty, passOn };

    // Colours of the passes.
    static QColor cueTint();
    static QColor activeWordBackground();
    static QColor activeWordText();
    static QColor matchBackground();
    static QColor activeMatchBackground();
    static QColor matchText();
    static QColor underlineColor(bool active);
    static QColor dimmedText();  // faded: readable, well below the other words
    static QColor plainWordColor();
    static QColor plainCueColor();

    // "<videoId>|<cue count>|<first cue id or ->|<last cue id or ->|<model version or ->": what decides that
    // the text is built anew; edits that keep it leave the built text in place.
    static std::string contentKey(const Transcript& transcript);

    // Builds the text from the transcript and forgets every pass's state.
    void rebuild(const Transcript& transcript);
    // Rebuilds when the content key changed, else gives each cue its speaker's colour again; then runs the four
    // passes in order.
    Update update(const Transcript& transcript, const Inputs& inputs);
    // The built colours that change when the cues' speakers or the speakers' colours are now those of
    // `transcript`, a transcript of the built text's content key; the speaker dimming is applied again.
    std::vector<StyleSpan> recolor(const Transcript& transcript);

    const std::string& key() const { return key_; }
    bool isBuilt() const { return built_; }
    const QString& text() const { return text_; }
    int length() const { return int(text_.size()); }
    const std::vector<Word>& words() const { return words_; }
    const std::vector<Cue>& cues() const { return cues_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // The built colours as spans, neighbours of one colour merged (none: the view's text colour).
    std::vector<StyleSpan> builtColors() const;

    // The passes; each answers nothing when its input equals what it last applied.
    std::vector<StyleSpan> applySubclipUnderlines(const std::vector<SubclipMark>& marks);
    std::vector<StyleSpan> applySpeakerDim(const std::optional<std::string>& target);
    std::vector<StyleSpan> applySearchHighlights(const std::vector<SubclipMark>& matches, std::optional<int> activeIndex);
    // `scrollTo` receives the newly active cue's range when autoscroll is on and the cue changed.
    std::vector<StyleSpan> applyActiveHighlight(double seconds, bool autoscroll, std::optional<TextRange>* scrollTo = nullptr);

    // Each underline's range with its mark id, in mark order.
    const std::vector<std::pair<TextRange, std::string>>& underlineAssignments() const { return underlineAssignments_; }
    const std::optional<std::string>& activeCueId() const { return activeCueId_; }
    std::optional<TextRange> activeWordRange() const;

    // The words a selection touches as a time span; none for an empty selection or one that reaches no word.
    std::optional<TimeRange> timeRangeForSelection(TextRange selection) const;
    // The ids of the cues whose words a selection touches, in text order, once each; none where it reaches no word.
    std::vector<std::string> cueIdsForSelection(TextRange selection) const;
    // A click on character `index`: the first underline holding it when marks are clickable, else the start
    // of the word at or before it.
    Click click(int index, bool marksClickable) const;
    static KeyAnswer returnKey(bool hasSelection, bool hasReturnEmptyHandler);
    static KeyAnswer escapeKey(bool hasSelection, bool hasEscapeEmptyHandler);

    // Lookups.
    // The first and last word a selection touches, as indices into words().
    std::optional<std::pair<std::size_t, std::size_t>> wordsOfSelection(TextRange selection) const;
    std::optional<TextRange> markTextRange(double start, double end) const;
    std::optional<int> cueIndexAtTime(double seconds) const;
    std::optional<std::pair<int, int>> wordIndexRangeOfCue(int cueIndex) const;  // first and last word index
    std::optional<int> wordIndexAtTime(std::optional<int> cueIndex, double seconds) const;
    std::optional<int> wordEntryNear(int index) const;
    bool isCueDimmed(int cueIndex) const;

private:
    enum class SearchMark : std::uint8_t { none, match, activeMatch };
    struct CueColors {
        QColor word;  // a timed word's
        QColor cue;   // the text of a cue without word timings
    };
    static CueColors cueColors(const TranscriptCue& cue, const std::map<std::string, const TranscriptSpeaker*>& speakers);

    std::optional<QColor> foregroundOf(const Segment& segment, std::size_t index) const;
    std::optional<QColor> backgroundOf(const Segment& segment, std::size_t index) const;
    // Spans giving `range` its foreground or background as the layers now stand.
    // `hint` (optional) is where the search for the range's first segment starts and receives where it ended:
    // a pass over ranges in text order then walks the segments once instead of searching them afresh.
    void recompose(TextRange range, StyleAttribute attribute, std::vector<StyleSpan>& out,
                   std::size_t* hint = nullptr) const;
    std::size_t firstSegmentEndingAfter(int index, std::size_t hint = 0) const;
    // markTextRange with a word hint, as recompose's.
    std::optional<TextRange> markTextRange(double start, double end, std::size_t& wordHint) const;
    void resetStyling();

    bool built_ = false;
    std::string key_;
    QString text_;
    std::vector<Word> words_;
    std::vector<Cue> cues_;
    std::vector<Segment> segments_;

    std::vector<SubclipMark> lastSubclipMarks_;
    std::vector<TextRange> lastUnderlineRanges_;
    std::vector<std::pair<TextRange, std::string>> underlineAssignments_;
    std::optional<std::string> lastDimTargetId_;
    bool hasAppliedSpeakerDim_ = false;
    std::vector<SubclipMark> lastSearchMatches_;
    std::optional<int> lastActiveSearchIndex_;
    std::vector<TextRange> lastSearchHighlightRanges_;
    std::vector<SearchMark> searchMarks_;  // per segment
    std::optional<int> activeCue_;
    std::optional<std::string> activeCueId_;
    std::optional<int> activeWord_;
};

}  // namespace dorvik
