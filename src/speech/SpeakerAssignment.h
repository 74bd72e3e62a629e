#pragma once
// Joins who speaks when (a diarization's speaker turns) with what is said when (a transcript): the speaker
// list with default names and palette tokens, and a speaker on every cue and word the turns cover well enough.
#include "model/Transcript.h"
#include "speech/DiarizationSegment.h"

#include <vector>

namespace dorvik::speaker_assignment {

// A cue takes the speaker of the one turn that overlaps it most, if by at least this much.
inline constexpr double kMinCueOverlapSeconds = 0.05;
// A word takes the speaker whose turns together cover at least this share of it.
inline constexpr double kMinWordCoverage = 0.8;
// The length a word of no length counts as.
inline constexpr double kMinWordSeconds = 0.001;

// Replaces the speakers with one per distinct speaker id, in order of first appearance among `segments`
// ("Speaker 1", … with the palette's tokens in order), and stamps or clears the speaker of every cue and
// word. No segments: the transcript is left exactly as it is. Never fails.
void assignSpeakers(const std::vector<DiarizationSegment>& segments, Transcript& transcript);

// A speaker the user adds beside `existing`: "speaker_<n>" and "Speaker <n>" for the lowest n from 1 whose
// id is free (so ids stay unique after a deletion), with the palette's next unused token.
TranscriptSpeaker newSpeaker(const std::vector<TranscriptSpeaker>& existing);

}  // namespace dorvik::speaker_assignment
