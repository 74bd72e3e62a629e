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

// Gives every cue that shares time with the range the speaker, or none. A cue that only touches the range at
// one end (its end is the range's start, or its start the range's end) keeps its speaker; a range of no length
// (one zero-length word) goes to the cue that holds or starts at its instant, else to one that ends there; a
// zero-length cue counts inside the range, not at its ends; a cue with times that are not numbers never counts.
// Words keep their own speaker.
void assignToRange(Transcript& transcript, const std::optional<std::string>& speakerId, TimeRange range);

// Gives the speaker, or none, to the cues from the first to the last with one of `cueIds`, in transcript order (so
// that cues a speaker filter hid between them go too): the cues of the words a selection holds, which decides
// where cues overlap in time. Words keep their own speaker.
void assignToCues(Transcript& transcript, const std::optional<std::string>& speakerId,
                  const std::vector<std::string>& cueIds);

// Takes the speaker off every cue; the speaker list and the words stay.
void clearAssignments(Transcript& transcript);

// The first speaker with the id takes the name (already trimmed, not empty) or the colour token.
void rename(Transcript& transcript, const std::string& speakerId, const std::string& displayName);
void recolor(Transcript& transcript, const std::string& speakerId, const std::string& token);

// Removes every speaker with the id and takes it off every cue and word.
void remove(Transcript& transcript, const std::string& speakerId);

}  // namespace dorvik::speaker_edits
