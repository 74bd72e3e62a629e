/*
 * Labels cues and words with the speaker whose turns overlap them in time. The speaker list is
 * rebuilt from the turns first, then the turns are sorted by start, and cues and words both scan
 * that sorted list. A cue takes its single longest-overlapping turn, while a word adds up the
 * overlap of each speaker; either stays unlabelled below its minimum. A separate function makes a
 * fresh entry for an existing speaker list.
 */
#include "speech/SpeakerAssignment.h"

#include "speech/SpeakerPalette.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>

namespace dorvik::speaker_assignment {

namespace {

// The overlap of a turn with a span; a negative or undefined one counts as none.
double overlap(const DiarizationSegment& s, double start, double end) {
    const double o = std::min(s.endSeconds, end) - std::max(s.startSeconds, start);
    return std::isnan(o) || o < 0 ? 0 : o;
}

// Calls `visit` with every turn that may reach [start, end]: from the first turn of the sorted list, skipping
// those that end before `start`, up to the first that starts after `end`.
template <class Visit>
void forTurnsReaching(const std::vector<const DiarizationSegment*>& sorted, double start, double end, Visit visit) {
    for (const DiarizationSegment* s : sorted) {
        // Sorting by start makes this break valid, as later turns start no earlier. Ends are not
        // sorted, so a turn that ended too soon is skipped and the scan goes on.
        if (s->startSeconds > end) break;
        if (s->endSeconds < start) continue;
        visit(*s);
    }
}

std::optional<std::string> cueSpeaker(const std::vector<const DiarizationSegment*>& sorted, const TranscriptCue& cue) {
    const DiarizationSegment* best = nullptr;
    double bestOverlap = 0;
    forTurnsReaching(sorted, cue.startSeconds, cue.endSeconds, [&](const DiarizationSegment& s) {
        const double o = overlap(s, cue.startSeconds, cue.endSeconds);
        // The first turn is taken even with no overlap; after that, an equal overlap keeps the
        // earlier turn.
        if (!best || o > bestOverlap) {
            best = &s;
            bestOverlap = o;
        }
    });
    if (best && bestOverlap >= kMinCueOverlapSeconds) return best->speakerId;
    return std::nullopt;
}

std::optional<std::string> wordSpeaker(const std::vector<const DiarizationSegment*>& sorted,
                                       const std::vector<std::string>& speakerOrder, const WordTiming& word) {
    // A word shorter than kMinWordSeconds is measured against that floor instead of its own
    // length.
    const double length = std::max(word.endSeconds - word.startSeconds, kMinWordSeconds);
    // Sums per speaker, kept in the speakers' order so that a tie goes to the speaker heard first.
    std::vector<double> sums(speakerOrder.size(), 0);
    bool reached = false;
    forTurnsReaching(sorted, word.startSeconds, word.endSeconds, [&](const DiarizationSegment& s) {
        reached = true;
        // The order list is built from the same turns, so each id is found and the index stays in
        // range.
        const auto at = std::find(speakerOrder.begin(), speakerOrder.end(), s.speakerId) - speakerOrder.begin();
        sums[std::size_t(at)] += overlap(s, word.startSeconds, word.endSeconds);
    });
    if (!reached) return std::nullopt;
    const auto best = std::max_element(sums.begin(), sums.end());
    // Two turns of one speaker covering 0.1 s and 0.2 s, with length 0.4, give a coverage of 0.3 /
    // 0.4 = 0.75.
    if (*best / length >= kMinWordCoverage) return speakerOrder[std::size_t(best - sums.begin())];
    return std::nullopt;
}

}  // namespace

void assignSpeakers(const std::vector<DiarizationSegment>& segments, Transcript& transcript) {
    // Without turns the transcript keeps the speakers and labels it had.
    if (segments.empty()) return;
    std::vector<std::string> order;
    for (const DiarizationSegment& s : segments)
        if (std::find(order.begin(), order.end(), s.speakerId) == order.end()) order.push_back(s.speakerId);

    std::vector<TranscriptSpeaker> speakers;
    speakers.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        speakers.push_back({order[i], "Speaker " + std::to_string(i + 1), std::string(SpeakerPalette::tokenAt(i))});
    transcript.speakers = std::move(speakers);

    std::vector<const DiarizationSegment*> sorted;
    sorted.reserve(segments.size());
    for (const DiarizationSegment& s : segments) sorted.push_back(&s);
    // Turns with equal starts stay in their given order, which settles ties between them in
    // cueSpeaker.
    std::stable_sort(sorted.begin(), sorted.end(), [](const DiarizationSegment* a, const DiarizationSegment* b) {
        return a->startSeconds < b->startSeconds;
    });

    for (TranscriptCue& cue : transcript.cues) {
        // Old labels are overwritten, also with nothing when no turn qualifies.
        cue.speakerId = cueSpeaker(sorted, cue);
        for (WordTiming& word : cue.wordTimings) word.speakerId = wordSpeaker(sorted, order, word);
    }
}

TranscriptSpeaker newSpeaker(const std::vector<TranscriptSpeaker>& existing) {
    std::unordered_set<std::string> taken;
    for (const TranscriptSpeaker& s : existing) taken.insert(s.id);
    // Takes the lowest free number: with speaker_1 and speaker_3 present, the new one is
    // speaker_2.
    std::size_t n = 1;
    while (taken.contains("speaker_" + std::to_string(n))) ++n;
    return {"speaker_" + std::to_string(n), "Speaker " + std::to_string(n),
            std::string(SpeakerPalette::nextUnusedToken(existing))};
}

}  // namespace dorvik::speaker_assignment
