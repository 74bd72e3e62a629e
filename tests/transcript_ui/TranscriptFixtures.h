/*
 * Builders for transcripts made of cues with or without word timings, which tests combine and then
 * adjust field by field.
 */
#pragma once
// Small transcripts for the transcript screen's tests.
#include "model/Transcript.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvik::transcript_fixtures {

inline WordTiming word(std::string text, double start, double end) { return {std::move(text), start, end, std::nullopt}; }

// A cue whose span runs from its first word's start to its last word's end.
inline TranscriptCue timed(std::string id, std::vector<WordTiming> words, std::optional<std::string> speaker = std::nullopt) {
    TranscriptCue cue;
    cue.id = std::move(id);
    // Joins the words with single spaces, so "The" and "other" become "The other". The text and
    // the span have to be taken before the words are moved into the cue below.
    for (const WordTiming& w : words) cue.text += (cue.text.empty() ? "" : " ") + w.word;
    // A cue without words gets the span 0 to 0, as front() and back() need at least one word.
    cue.startSeconds = words.empty() ? 0 : words.front().startSeconds;
    cue.endSeconds = words.empty() ? 0 : words.back().endSeconds;
    cue.wordTimings = std::move(words);
    cue.speakerId = std::move(speaker);
    return cue;
}

// Leaves the word timings unset.
inline TranscriptCue untimed(std::string id, std::string text, double start, double end,
                             std::optional<std::string> speaker = std::nullopt) {
    TranscriptCue cue;
    cue.id = std::move(id);
    cue.text = std::move(text);
    cue.startSeconds = start;
    cue.endSeconds = end;
    cue.speakerId = std::move(speaker);
    return cue;
}

// The videoId is always "clip". A test that saves the transcript for a particular clip must
// overwrite it first.
inline Transcript transcript(std::vector<TranscriptCue> cues, std::optional<std::vector<TranscriptSpeaker>> speakers = std::nullopt) {
    Transcript t;
    t.videoId = "clip";
    t.cues = std::move(cues);
    t.speakers = std::move(speakers);
    return t;
}

// Anna (cyan) and Ben (rose).
inline std::vector<TranscriptSpeaker> annaAndBen() {
    return {{"speaker_1", "Anna", std::string("speaker.cyan")}, {"speaker_2", "Ben", std::string("speaker.rose")}};
}

}  // namespace dorvik::transcript_fixtures
