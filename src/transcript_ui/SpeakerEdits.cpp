#include "transcript_ui/SpeakerEdits.h"

#include "speech/SpeakerAssignment.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dorvik::speaker_edits {
namespace {

std::vector<TranscriptSpeaker>& speakerList(Transcript& transcript) {
    if (!transcript.speakers) transcript.speakers.emplace();
    return *transcript.speakers;
}

TranscriptSpeaker* firstWithId(Transcript& transcript, const std::string& speakerId) {
    for (TranscriptSpeaker& speaker : speakerList(transcript))
        if (speaker.id == speakerId) return &speaker;
    return nullptr;
}

}  // namespace

TranscriptSpeaker addSpeaker(Transcript& transcript) {
    std::vector<TranscriptSpeaker>& speakers = speakerList(transcript);
    TranscriptSpeaker added = speaker_assignment::newSpeaker(speakers);
    speakers.push_back(added);
    return added;
}

namespace {

bool timed(const TranscriptCue& cue) { return !std::isnan(cue.startSeconds) && !std::isnan(cue.endSeconds); }

// Whether the cue shares time with the range. Cues often follow one another end to start, and a selection of
// one cue's words shares only an instant with each neighbour, which does not count. A selection of one
// zero-length word is in the cue that holds or starts at its instant; a zero-length cue is in a selection that
// holds its instant inside.
bool meets(const TranscriptCue& cue, TimeRange range) {
    if (!timed(cue)) return false;
    const auto [start, end] = std::minmax(cue.startSeconds, cue.endSeconds);
    const double from = std::max(start, range.start);
    const double to = std::min(end, range.end);
    if (from < to) return true;
    if (!(from == to)) return false;
    if (range.start == range.end) return start == end || from < end;
    return start == end && range.start < from && from < range.end;
}

}  // namespace

void assignToRange(Transcript& transcript, const std::optional<std::string>& speakerId, TimeRange range) {
    bool any = false;
    for (TranscriptCue& cue : transcript.cues) {
        if (!meets(cue, range)) continue;
        cue.speakerId = speakerId;
        any = true;
    }
    if (any || range.start != range.end) return;
    // An instant at the end of a cue that no cue starts at is in the cue it ends.
    for (TranscriptCue& cue : transcript.cues)
        if (timed(cue) && std::min(cue.startSeconds, cue.endSeconds) <= range.start &&
            range.start <= std::max(cue.startSeconds, cue.endSeconds))
            cue.speakerId = speakerId;
}

void assignToCues(Transcript& transcript, const std::optional<std::string>& speakerId,
                  const std::vector<std::string>& cueIds) {
    const auto named = [&cueIds](const TranscriptCue& cue) {
        return std::find(cueIds.begin(), cueIds.end(), cue.id) != cueIds.end();
    };
    const auto first = std::find_if(transcript.cues.begin(), transcript.cues.end(), named);
    if (first == transcript.cues.end()) return;
    const auto last = std::find_if(transcript.cues.rbegin(), transcript.cues.rend(), named).base();
    for (auto cue = first; cue != last; ++cue) cue->speakerId = speakerId;
}

void clearAssignments(Transcript& transcript) {
    for (TranscriptCue& cue : transcript.cues) cue.speakerId.reset();
}

void rename(Transcript& transcript, const std::string& speakerId, const std::string& displayName) {
    if (TranscriptSpeaker* speaker = firstWithId(transcript, speakerId)) speaker->displayName = displayName;
}

void recolor(Transcript& transcript, const std::string& speakerId, const std::string& token) {
    if (TranscriptSpeaker* speaker = firstWithId(transcript, speakerId)) speaker->colorName = token;
}

void remove(Transcript& transcript, const std::string& speakerId) {
    std::erase_if(speakerList(transcript), [&](const TranscriptSpeaker& s) { return s.id == speakerId; });
    for (TranscriptCue& cue : transcript.cues) {
        if (cue.speakerId == speakerId) cue.speakerId.reset();
        for (WordTiming& word : cue.wordTimings)
            if (word.speakerId == speakerId) word.speakerId.reset();
    }
}

}  // namespace dorvik::speaker_edits
