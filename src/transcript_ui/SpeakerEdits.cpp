#include "transcript_ui/SpeakerEdits.h"

#include "speech/SpeakerAssignment.h"

#include <algorithm>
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

void assignToRange(Transcript& transcript, const std::optional<std::string>& speakerId, TimeRange range) {
    // Comparisons with a NaN are false, so a cue whose times are not numbers is left alone.
    for (TranscriptCue& cue : transcript.cues)
        if (cue.endSeconds >= range.start && cue.startSeconds <= range.end) cue.speakerId = speakerId;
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
