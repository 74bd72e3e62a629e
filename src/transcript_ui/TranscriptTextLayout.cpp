/*
 * Turns a transcript into one run of text plus lists of words, cues and coloured segments, and
 * works out which style spans must change as playback, search, subclips and the speaker filter
 * change. The update method is the entry point: it rebuilds the lists when the content key
 * differs, otherwise only recolours them, then runs the underline, dimming, search and active
 * passes in that order. Each pass compares its input with what it applied last and returns nothing
 * when they are equal. The last three store their new state first and then recompose ranges from
 * all layers together, so one layer can go without erasing another. The lookups depend on words
 * and cues being in ascending time and text order.
 */
#include "transcript_ui/TranscriptTextLayout.h"

#include "app/Styling.h"

#include <algorithm>
#include <map>

namespace dorvik {

namespace {

// std::partition_point over `items`, searched outwards from `hint`: when successive calls ask for points in
// ascending order the walk costs the distance moved, not a search of the whole list. Any hint gives the
// same answer.
template <typename Item, typename Predicate>
std::size_t partitionPointFrom(const std::vector<Item>& items, std::size_t hint, Predicate isBefore) {
    const std::size_t size = items.size();
    std::size_t low = 0;
    std::size_t high = size;
    // The hint is tested through the item just before it. If that item is still before the point,
    // the search gallops forward with doubling steps. With hint 3 and the point at 9 of 20 items,
    // low goes 3, 4, 6, the probe of item 9 fails, and only [6, 10) is left to bisect.
    if (hint > 0 && hint <= size && isBefore(items[hint - 1])) {
        low = hint;
        std::size_t step = 1;
        while (low + step <= size && isBefore(items[low + step - 1])) {
            low += step;
            step *= 2;
        }
        // The failed probe bounds the answer, and the cap covers a walk that ran off the end of
        // the list.
        high = std::min(size, low + step);
    } else if (hint > 0 && hint <= size) {
        // The item before the hint is already past the point, so the answer lies below the hint
        // and a plain search of the front part finds it. A hint of 0 or beyond the size searches
        // the whole list.
        high = hint;
    }
    const auto found = std::partition_point(items.begin() + std::ptrdiff_t(low), items.begin() + std::ptrdiff_t(high), isBefore);
    return std::size_t(found - items.begin());
}

}  // namespace


QColor TranscriptTextLayout::cueTint() { return style::transcriptCueTint(); }
QColor TranscriptTextLayout::activeWordBackground() { return style::transcriptActiveWord(); }
QColor TranscriptTextLayout::activeWordText() { return style::transcriptInkOnHighlight(); }
QColor TranscriptTextLayout::matchBackground() { return style::transcriptMatch(); }
QColor TranscriptTextLayout::activeMatchBackground() { return style::transcriptActiveMatch(); }
QColor TranscriptTextLayout::matchText() { return style::transcriptInkOnHighlight(); }
QColor TranscriptTextLayout::underlineColor(bool active) {
    QColor color = style::rangeColor();
    // The active subclip gets the full colour, the others the same colour at 55 percent opacity.
    color.setAlphaF(active ? 1.0f : 0.55f);
    return color;
}
QColor TranscriptTextLayout::dimmedText() { return style::transcriptDimmedText(); }
QColor TranscriptTextLayout::plainWordColor() { return style::transcriptWord(); }
QColor TranscriptTextLayout::plainCueColor() { return style::transcriptUntimedCue(); }

// Decides in update between a rebuild and a recolour. It holds the video id, the cue count, the
// first and last cue ids and the model version, with "-" for an absent value, as in "v|2|a|b|-".
// Speakers and their colours are left out on purpose of the comparison: a change there keeps all
// offsets and goes through recolor.
std::string TranscriptTextLayout::contentKey(const Transcript& transcript) {
    std::string key = transcript.videoId;
    key += '|';
    key += std::to_string(transcript.cues.size());
    key += '|';
    key += transcript.cues.empty() ? std::string("-") : transcript.cues.front().id;
    key += '|';
    key += transcript.cues.empty() ? std::string("-") : transcript.cues.back().id;
    key += '|';
    key += transcript.modelVersion.value_or("-");
    return key;
}

namespace {

// The first speaker of an id gives its colour.
std::map<std::string, const TranscriptSpeaker*> speakersById(const Transcript& transcript) {
    // The map points into the transcript's own speaker list, so it must not outlive the transcript
    // passed in.
    std::map<std::string, const TranscriptSpeaker*> speakers;
    if (transcript.speakers)
        for (const TranscriptSpeaker& speaker : *transcript.speakers) speakers.try_emplace(speaker.id, &speaker);
    return speakers;
}

}  // namespace

TranscriptTextLayout::CueColors TranscriptTextLayout::cueColors(
    const TranscriptCue& cue, const std::map<std::string, const TranscriptSpeaker*>& speakers) {
    // The plain colours stay when the cue has no speaker or names one that is not in the list.
    // Otherwise text without word timings takes the speaker's colour slightly transparent, and
    // timed words take it in full.
    CueColors colors{plainWordColor(), plainCueColor()};
    if (cue.speakerId) {
        if (const auto found = speakers.find(*cue.speakerId); found != speakers.end()) {
            colors.word = style::speakerTextColor(found->second->colorName);
            colors.cue = colors.word;
            colors.cue.setAlphaF(0.78f);
        }
    }
    return colors;
}

// Offsets throughout are QString positions (UTF-16 units), taken from the size of the text as it
// grows, so text must be appended before the range that covers it is recorded.
void TranscriptTextLayout::rebuild(const Transcript& transcript) {
    text_.clear();
    words_.clear();
    cues_.clear();
    segments_.clear();
    const std::map<std::string, const TranscriptSpeaker*> speakers = speakersById(transcript);

    const int cueCount = int(transcript.cues.size());
    for (int i = 0; i < cueCount; ++i) {
        const TranscriptCue& cue = transcript.cues[std::size_t(i)];
        const int cueStart = int(text_.size());
        const auto [wordColor, cueColor] = cueColors(cue, speakers);
        // The cue's first word is the next index to be added to words_. The count stays 0 for a
        // cue without word timings, and wordIndexRangeOfCue relies on that.
        Cue record{cue.id, {}, cue.startSeconds, cue.endSeconds, cue.speakerId, int(words_.size()), 0};
        if (!cue.wordTimings.empty()) {
            for (std::size_t j = 0; j < cue.wordTimings.size(); ++j) {
                const WordTiming& word = cue.wordTimings[j];
                // Taken before the separator is added, so the space belongs to the word after it
                // and the words of a cue leave no gaps. "Hello" and "there" give {0, 5} and {5,
                // 6}.
                const int before = int(text_.size());
                // A word that brings its own leading space gets no separator; the first word of a cue none.
                if (j > 0 && (word.word.empty() || word.word.front() != ' ')) text_ += QLatin1Char(' ');
                text_ += QString::fromStdString(word.word);
                const TextRange range{before, int(text_.size()) - before};
                const int wordIndex = int(words_.size());
                words_.push_back({range, i, int(j), word.startSeconds, word.endSeconds, wordColor});
                // An empty word keeps its entry in words_ but gets no segment. The two lists
                // therefore do not share indices, and a segment has to carry its word index.
                if (range.length > 0) segments_.push_back({range, i, wordIndex, wordColor});
            }
            record.wordCount = int(cue.wordTimings.size());
        } else {
            const int before = int(text_.size());
            text_ += QString::fromStdString(cue.text);
            // Untimed text is a single segment with word -1, which can be tinted or dimmed with
            // its cue but cannot become the active word.
            if (int(text_.size()) > before) segments_.push_back({{before, int(text_.size()) - before}, i, -1, cueColor});
        }
        // The space between two cues is a segment of its own without a colour, and it belongs to
        // the cue before it. The last cue gets none.
        if (i + 1 < cueCount) {
            text_ += QLatin1Char(' ');
            segments_.push_back({{int(text_.size()) - 1, 1}, i, -1, std::nullopt});
        }
        // Measured after the trailing space, so cue ranges follow each other without gaps and the
        // active tint covers that space too.
        record.range = {cueStart, int(text_.size()) - cueStart};
        cues_.push_back(std::move(record));
    }
    key_ = contentKey(transcript);
    built_ = true;
    // Has to come after the segments are filled, because the search marks are sized to match them
    // one to one.
    resetStyling();
}

// Forgets everything the passes applied, since their ranges refer to the old text. Clearing the
// dimming flag makes the next applySpeakerDim run even when its target is empty.
void TranscriptTextLayout::resetStyling() {
    lastSubclipMarks_.clear();
    lastUnderlineRanges_.clear();
    underlineAssignments_.clear();
    lastDimTargetId_.reset();
    hasAppliedSpeakerDim_ = false;
    lastSearchMatches_.clear();
    lastActiveSearchIndex_.reset();
    lastSearchHighlightRanges_.clear();
    searchMarks_.assign(segments_.size(), SearchMark::none);
    activeCue_.reset();
    activeCueId_.reset();
    activeWord_.reset();
}

TranscriptTextLayout::Update TranscriptTextLayout::update(const Transcript& transcript, const Inputs& inputs) {
    Update update;
    if (!built_ || contentKey(transcript) != key_) {
        rebuild(transcript);
        update.rebuilt = true;
    } else {
        update.recolored = recolor(transcript);
    }
    // The order matters for whoever applies the spans in sequence. Dimming recomposes the whole
    // text while the search marks and active word are still those of the previous update; the
    // search and active passes then correct the places that changed. Run last, dimming would see
    // the new state, but run after them with these older spans it would bring back stale colours.
    update.underlines = applySubclipUnderlines(inputs.subclipRanges);
    update.dimming = applySpeakerDim(inputs.dimNonMatchingSpeakerId);
    update.search = applySearchHighlights(inputs.searchMatches, inputs.activeSearchMatchIndex);
    update.active = applyActiveHighlight(inputs.activeTimeSeconds, inputs.autoScrollToActiveCue, &update.scrollTo);
    return update;
}

// The same text with other speakers or speaker colours: each cue takes its speaker's colour again, and the
// dimming, which goes by speaker, is worked out afresh.
std::vector<StyleSpan> TranscriptTextLayout::recolor(const Transcript& transcript) {
    const std::map<std::string, const TranscriptSpeaker*> speakers = speakersById(transcript);
    std::vector<CueColors> colors;
    colors.reserve(cues_.size());
    bool speakersMoved = false;
    for (std::size_t i = 0; i < cues_.size() && i < transcript.cues.size(); ++i) {
        const TranscriptCue& cue = transcript.cues[i];
        colors.push_back(cueColors(cue, speakers));
        // Dimming goes by the stored speaker id, so the id must be updated even when the new
        // speaker happens to have the same colour.
        if (cues_[i].speakerId != cue.speakerId) {
            cues_[i].speakerId = cue.speakerId;
            speakersMoved = true;
        }
    }
    std::vector<StyleSpan> spans;
    for (Segment& segment : segments_) {
        if (!segment.color || std::size_t(segment.cueIndex) >= colors.size()) continue;  // a space between cues
        const CueColors& cue = colors[std::size_t(segment.cueIndex)];
        const QColor color = segment.word >= 0 ? cue.word : cue.cue;
        // Only segments whose colour really differs produce a span. Neighbours with the same new
        // colour are merged, but never across cues, because the uncoloured space between them is
        // skipped above.
        if (*segment.color == color) continue;
        segment.color = color;
        if (segment.word >= 0) words_[std::size_t(segment.word)].color = color;
        if (!spans.empty() && spans.back().range.end() == segment.range.location && spans.back().color == color)
            spans.back().range.length += segment.range.length;
        else
            spans.push_back({segment.range, StyleAttribute::foreground, color});
    }
    // Makes applySpeakerDim, which runs later in the same update, recompose the text although its
    // target has not changed.
    if (speakersMoved) hasAppliedSpeakerDim_ = false;
    return spans;
}

// The base colours of the whole text, with neighbouring segments of equal colour joined. A space
// between cues yields a span without a colour, which also keeps the cues on either side apart.
std::vector<StyleSpan> TranscriptTextLayout::builtColors() const {
    std::vector<StyleSpan> spans;
    for (const Segment& segment : segments_) {
        if (!spans.empty() && spans.back().range.end() == segment.range.location && spans.back().color == segment.color) {
            spans.back().range.length += segment.range.length;
            continue;
        }
        spans.push_back({segment.range, StyleAttribute::foreground, segment.color});
    }
    return spans;
}

// ---- passes -------------------------------------------------------------------------------------------------

std::vector<StyleSpan> TranscriptTextLayout::applySubclipUnderlines(const std::vector<SubclipMark>& marks) {
    // A change in one mark redoes all of them. The old underlines are removed first and the new
    // ones follow, so where both cover the same text the new one wins if the spans are applied in
    // order.
    if (marks == lastSubclipMarks_) return {};
    std::vector<StyleSpan> spans;
    for (const TextRange& range : lastUnderlineRanges_)
        if (range.end() <= length()) spans.push_back({range, StyleAttribute::underline, std::nullopt, UnderlineStyle::none});
    std::vector<TextRange> ranges;
    std::vector<std::pair<TextRange, std::string>> assignments;
    for (const SubclipMark& mark : marks) {
        const auto range = markTextRange(mark.start, mark.end);
        // A mark whose time span touches no word gets no underline and cannot be clicked.
        if (!range) continue;
        spans.push_back({*range, StyleAttribute::underline, underlineColor(mark.isActive),
                         mark.isActive ? UnderlineStyle::thickDouble : UnderlineStyle::thick});
        ranges.push_back(*range);
        assignments.emplace_back(*range, mark.id);
    }
    // All marks are remembered, even those without a range, so that an unchanged list is
    // recognised on the next call.
    lastSubclipMarks_ = marks;
    lastUnderlineRanges_ = std::move(ranges);
    underlineAssignments_ = std::move(assignments);
    return spans;
}

// The flag separates "never applied" from "applied with no target", which an empty target alone
// could not tell apart. Any change recomposes the foreground of the whole text.
std::vector<StyleSpan> TranscriptTextLayout::applySpeakerDim(const std::optional<std::string>& target) {
    if (hasAppliedSpeakerDim_ && target == lastDimTargetId_) return {};
    lastDimTargetId_ = target;
    hasAppliedSpeakerDim_ = true;
    std::vector<StyleSpan> spans;
    recompose({0, length()}, StyleAttribute::foreground, spans);
    return spans;
}

std::vector<StyleSpan> TranscriptTextLayout::applySearchHighlights(const std::vector<SubclipMark>& matches,
                                                                   std::optional<int> activeIndex) {
    if (matches == lastSearchMatches_ && activeIndex == lastActiveSearchIndex_) return {};
    // Matches come in time order, so their ranges mostly do too: each walk starts where the last one ended.
    std::size_t segmentHint = 0;
    // Marks every segment that touches the range and keeps the position reached as the hint for
    // the next range.
    auto markSegments = [this, &segmentHint](TextRange range, SearchMark mark) {
        segmentHint = firstSegmentEndingAfter(range.location, segmentHint);
        for (std::size_t i = segmentHint; i < segments_.size() && segments_[i].range.location < range.end(); ++i)
            searchMarks_[i] = mark;
    };
    std::vector<TextRange> previous;
    previous.reserve(lastSearchHighlightRanges_.size());
    for (const TextRange& range : lastSearchHighlightRanges_)
        if (range.end() <= length()) previous.push_back(range);
    // All old marks are cleared before any new one is set. Mixing the two would let an old range
    // wipe a new match that overlaps it.
    for (const TextRange& range : previous) markSegments(range, SearchMark::none);
    std::vector<TextRange> ranges;
    ranges.reserve(matches.size());
    segmentHint = 0;
    std::size_t wordHint = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const auto range = markTextRange(matches[i].start, matches[i].end, wordHint);
        if (!range) continue;
        // The active index counts matches, not ranges, so it still points to the right one when an
        // earlier match had no text range and was skipped.
        markSegments(*range, activeIndex && *activeIndex == int(i) ? SearchMark::activeMatch : SearchMark::match);
        ranges.push_back(*range);
    }
    std::vector<StyleSpan> spans;
    spans.reserve(2 * (previous.size() + ranges.size()));
    // The old ranges are recomposed as well, so places that lost their match fall back to the
    // layer below. This waits until every mark is set, because recompose reads the marks. With 3
    // old and 4 new ranges, up to 14 calls add spans, two for each range.
    for (const auto* list : {&previous, &ranges}) {
        std::size_t backgroundHint = 0;
        std::size_t foregroundHint = 0;
        for (const TextRange& range : *list) {
            recompose(range, StyleAttribute::background, spans, &backgroundHint);
            recompose(range, StyleAttribute::foreground, spans, &foregroundHint);
        }
    }
    lastSearchMatches_ = matches;
    lastActiveSearchIndex_ = activeIndex;
    lastSearchHighlightRanges_ = std::move(ranges);
    return spans;
}

std::vector<StyleSpan> TranscriptTextLayout::applyActiveHighlight(double seconds, bool autoscroll,
                                                                  std::optional<TextRange>* scrollTo) {
    const std::optional<int> cue = cueIndexAtTime(seconds);
    // The word is looked up only inside the active cue, so without a cue there is no active word.
    // In a pause between two words the cue stays tinted while the word highlight goes.
    const std::optional<int> word = wordIndexAtTime(cue, seconds);
    const bool sameCue = cue == activeCue_;
    const bool sameWord = word == activeWord_;
    if (sameCue && sameWord) return {};
    // Scrolling is asked for only when playback enters another cue, not at each word, and not when
    // it moves into a gap.
    if (autoscroll && !sameCue && cue && scrollTo) *scrollTo = cues_[std::size_t(*cue)].range;
    // The new indices are stored before anything is recomposed, since foregroundOf and
    // backgroundOf read them. The old ones are kept to restore the places just left.
    const std::optional<int> previousCue = std::exchange(activeCue_, cue);
    const std::optional<int> previousWord = std::exchange(activeWord_, word);
    activeCueId_ = cue ? std::optional<std::string>(cues_[std::size_t(*cue)].id) : std::nullopt;
    std::vector<StyleSpan> spans;
    if (!sameCue) {
        for (const auto& index : {previousCue, cue})
            if (index) recompose(cues_[std::size_t(*index)].range, StyleAttribute::background, spans);
    }
    // Only the word left and the word entered are redone. Moving from word 4 to word 5 of one cue
    // gives the old word its match colour or the cue tint back, without touching the rest of the
    // cue.
    if (!sameWord) {
        for (const auto& index : {previousWord, word}) {
            if (!index) continue;
            recompose(words_[std::size_t(*index)].range, StyleAttribute::background, spans);
            recompose(words_[std::size_t(*index)].range, StyleAttribute::foreground, spans);
        }
    }
    return spans;
}

std::optional<TextRange> TranscriptTextLayout::activeWordRange() const {
    if (!activeWord_) return std::nullopt;
    return words_[std::size_t(*activeWord_)].range;
}

// ---- layers -------------------------------------------------------------------------------------------------

bool TranscriptTextLayout::isCueDimmed(int cueIndex) const {
    if (!hasAppliedSpeakerDim_ || !lastDimTargetId_ || cueIndex < 0 || cueIndex >= int(cues_.size())) return false;
    // A cue without a speaker differs from every target and is dimmed too.
    return cues_[std::size_t(cueIndex)].speakerId != lastDimTargetId_;
}

std::optional<QColor> TranscriptTextLayout::foregroundOf(const Segment& segment, std::size_t index) const {
    // Order of precedence for text colour: the active word, then a search match, then dimming. No
    // value means that none of these layers applies; the segment's own colour is not filled in
    // here.
    if (segment.word >= 0 && activeWord_ == segment.word) return activeWordText();
    if (searchMarks_[index] != SearchMark::none) return matchText();
    if (isCueDimmed(segment.cueIndex)) return dimmedText();
    return std::nullopt;
}

std::optional<QColor> TranscriptTextLayout::backgroundOf(const Segment& segment, std::size_t index) const {
    // Order of precedence for the background: the active word, the active match, any other match,
    // then the tint of the active cue.
    if (segment.word >= 0 && activeWord_ == segment.word) return activeWordBackground();
    if (searchMarks_[index] == SearchMark::activeMatch) return activeMatchBackground();
    if (searchMarks_[index] == SearchMark::match) return matchBackground();
    if (activeCue_ == segment.cueIndex) return cueTint();
    return std::nullopt;
}

// Needs segments in text order without overlap. With segments {0, 5} and {5, 6}, index 5 gives the
// second one, since a range's end lies outside it.
std::size_t TranscriptTextLayout::firstSegmentEndingAfter(int index, std::size_t hint) const {
    return partitionPointFrom(segments_, hint, [index](const Segment& s) { return s.range.end() <= index; });
}

// Works out one attribute for a text range from the current layers and appends the result. The
// state behind the layers must already be updated. The optional hint speeds up a run of ascending
// ranges and is moved to this range's first segment.
void TranscriptTextLayout::recompose(TextRange range, StyleAttribute attribute, std::vector<StyleSpan>& out,
                                     std::size_t* hint) const {
    if (range.length <= 0) return;
    const std::size_t first = firstSegmentEndingAfter(range.location, hint ? *hint : 0);
    if (hint) *hint = first;
    for (std::size_t i = first; i < segments_.size(); ++i) {
        const Segment& segment = segments_[i];
        if (segment.range.location >= range.end()) break;
        // The outer segments are clipped to the range, so nothing outside it is restyled.
        const int from = std::max(segment.range.location, range.location);
        const int to = std::min(segment.range.end(), range.end());
        const std::optional<QColor> color =
            attribute == StyleAttribute::foreground ? foregroundOf(segment, i) : backgroundOf(segment, i);
        // Extends the previous span when it touches this one and has the same attribute and value,
        // which keeps a long evenly coloured stretch to a single span.
        if (!out.empty() && out.back().attribute == attribute && out.back().range.end() == from && out.back().color == color) {
            out.back().range.length += to - from;
            continue;
        }
        out.push_back({{from, to - from}, attribute, color});
    }
}

// ---- lookups ------------------------------------------------------------------------------------------------

namespace {

// The item of [low, high] whose span holds `seconds` (both ends inside), by binary search over items in
// ascending, non-overlapping time order.
template <typename Item>
std::optional<int> indexAtTime(const std::vector<Item>& items, int low, int high, double seconds) {
    // An empty interval, with high below low, and a time in a gap between items both give no
    // index. A time shared by two touching items goes to whichever is probed first.
    while (low <= high) {
        const int probe = (low + high) / 2;
        const Item& item = items[std::size_t(probe)];
        if (item.startSeconds > seconds)
            high = probe - 1;
        else if (seconds > item.endSeconds)
            low = probe + 1;
        else
            return probe;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TextRange> TranscriptTextLayout::markTextRange(double start, double end) const {
    std::size_t hint = 0;
    return markTextRange(start, end, hint);
}

// Covers the words that touch the time span, both ends included. For words at 0-1, 1.5-2 and 3-4
// seconds, a mark from 1.2 to 3 starts at the second word and ends with the third.
std::optional<TextRange> TranscriptTextLayout::markTextRange(double start, double end, std::size_t& wordHint) const {
    if (words_.empty()) return std::nullopt;
    const std::size_t first = partitionPointFrom(words_, wordHint, [start](const Word& w) { return w.endSeconds < start; });
    const std::size_t afterLast = partitionPointFrom(words_, first, [end](const Word& w) { return w.startSeconds <= end; });
    wordHint = first;
    // The mark starts after the last word has ended, or ends before the first one starts.
    if (first == words_.size() || afterLast == 0) return std::nullopt;
    const Word& last = words_[afterLast - 1];
    const int length = last.range.end() - words_[first].range.location;
    // A mark lying wholly in a pause finds a last word that comes before its first. In the words
    // above, 2.2 to 2.8 gives first = 2 and last = 1, so the length is zero or negative and there
    // is no range.
    if (length < 1) return std::nullopt;
    return TextRange{words_[first].range.location, length};
}

std::optional<int> TranscriptTextLayout::cueIndexAtTime(double seconds) const {
    return indexAtTime(cues_, 0, int(cues_.size()) - 1, seconds);
}

std::optional<std::pair<int, int>> TranscriptTextLayout::wordIndexRangeOfCue(int cueIndex) const {
    if (cueIndex < 0 || cueIndex >= int(cues_.size())) return std::nullopt;
    const Cue& cue = cues_[std::size_t(cueIndex)];
    // Without words, firstWord would point at a later cue's word or past the end. The pair
    // returned otherwise includes both ends.
    if (cue.wordCount == 0) return std::nullopt;
    return std::pair{cue.firstWord, cue.firstWord + cue.wordCount - 1};
}

std::optional<int> TranscriptTextLayout::wordIndexAtTime(std::optional<int> cueIndex, double seconds) const {
    if (!cueIndex) return std::nullopt;
    const auto run = wordIndexRangeOfCue(*cueIndex);
    if (!run) return std::nullopt;
    return indexAtTime(words_, run->first, run->second, seconds);
}

// An index on the space between cues, or in an untimed cue, belongs to the word before it. In "Hi
// yo", made of two cues, index 2 first finds "yo" and steps back to "Hi". Before the first word
// the answer is that word; past the end of the last one there is none.
std::optional<int> TranscriptTextLayout::wordEntryNear(int index) const {
    const auto found = std::partition_point(words_.begin(), words_.end(), [index](const Word& w) { return w.range.end() <= index; });
    if (found == words_.end()) return std::nullopt;
    int at = int(found - words_.begin());
    if (!found->range.contains(index) && at > 0) --at;
    return at;
}

// First and last word touched by the selection, both included; a partly selected word counts in
// full. With words {0, 5} and {5, 6}, selecting 2 to 5 gives only the first word, and 2 to 6 gives
// both.
std::optional<std::pair<std::size_t, std::size_t>> TranscriptTextLayout::wordsOfSelection(TextRange selection) const {
    if (selection.length <= 0 || words_.empty()) return std::nullopt;
    const int start = selection.location;
    const auto found = std::partition_point(words_.begin(), words_.end(), [start](const Word& w) { return w.range.end() <= start; });
    if (found == words_.end()) return std::nullopt;
    const int end = selection.end();
    // The selection ends before the next word begins, as when it lies inside an untimed cue.
    if (end < found->range.location) return std::nullopt;
    auto last = found;
    while (last + 1 != words_.end() && (last + 1)->range.location < end) ++last;
    return std::pair{std::size_t(found - words_.begin()), std::size_t(last - words_.begin())};
}

std::optional<TimeRange> TranscriptTextLayout::timeRangeForSelection(TextRange selection) const {
    const auto words = wordsOfSelection(selection);
    if (!words) return std::nullopt;
    return TimeRange{words_[words->first].startSeconds, words_[words->second].endSeconds};
}

std::vector<std::string> TranscriptTextLayout::cueIdsForSelection(TextRange selection) const {
    std::vector<std::string> ids;
    const auto words = wordsOfSelection(selection);
    if (!words) return ids;
    for (std::size_t w = words->first; w <= words->second; ++w) {
        const std::string& id = cues_[std::size_t(words_[w].cueIndex)].id;
        // The words of a cue are stored together, so comparing with the last id is enough to list
        // each run once, in text order.
        if (ids.empty() || ids.back() != id) ids.push_back(id);
    }
    return ids;
}

TranscriptTextLayout::Click TranscriptTextLayout::click(int index, bool marksClickable) const {
    // A subclip's underline takes precedence over the word beneath it, and where underlines
    // overlap the earliest mark in the list wins. Otherwise the click gives the start time of the
    // nearby word, or an empty answer when there is none.
    if (marksClickable) {
        for (const auto& [range, id] : underlineAssignments_)
            if (range.contains(index)) return {id, std::nullopt};
    }
    if (const auto word = wordEntryNear(index)) return {std::nullopt, words_[std::size_t(*word)].startSeconds};
    return {};
}

TranscriptTextLayout::KeyAnswer TranscriptTextLayout::returnKey(bool hasSelection, bool hasReturnEmptyHandler) {
    // A selection decides first, whether or not there is a handler for the empty case.
    if (hasSelection) return KeyAnswer::commitSubclip;
    return hasReturnEmptyHandler ? KeyAnswer::returnEmpty : KeyAnswer::passOn;
}

TranscriptTextLayout::KeyAnswer TranscriptTextLayout::escapeKey(bool hasSelection, bool hasEscapeEmptyHandler) {
    // With a selection, Escape is passed on even if a handler exists.
    return !hasSelection && hasEscapeEmptyHandler ? KeyAnswer::escapeEmpty : KeyAnswer::passOn;
}

}  // namespace dorvik
