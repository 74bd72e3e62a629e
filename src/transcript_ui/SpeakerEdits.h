#pragma once
// The speaker edits of the transcript screen, as changes of a Transcript value: the screen stores the result
// and rewrites the clip's sidecar (SpeakersPanelModel). Speakers live in the transcript, not the project.
#include "model/Transcript.h"
#include "transcript_ui/TimeRange.h"

#include <optional>
#include <string>

namespace dorvik::speaker_edits {

// Appends a speaker with the lowest free "speaker_<n>" id, its name and the palette's next unused token, and
// returns it. An absent speaker list becomes a list.
TranscriptSpeaker addSpeaker(Transcript& transcript);

// Gives every cue that meets the range (both bounds inclusive; a cue with times that are not numbers never
// does) the speaker, or none. Words keep their own speaker.
void assignToRange(Transcript& transcript, const std::optional<std::string>& speakerId, TimeRange range);

// Takes the speaker off every cue; the speaker list and the words stay.
void clearAssignments(Transcript& transcript);

// The first speaker with the id takes the name (already trimmed, not empty) or the colour token.
void rename(Transcript& transcript, const std::string& speakerId, const std::string& displayName);
void recolor(Transcript& transcript, const std::string& speakerId, const std::string& token);

// Removes every speaker with the id and takes it off every cue and word.
void remove(Transcript& transcript, const std::string& speakerId);

}  // namespace dorvik::speaker_edits
