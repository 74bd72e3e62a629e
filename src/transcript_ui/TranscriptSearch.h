#pragma once
// Finding a typed text in a transcript, word by word: each timed word whose text holds the query (letter case
// ignored) is a match "w-<cue id>-<word index>" over the word's span; a cue without word timings is searched
// as a whole and matches as "cue-<cue id>" over the cue's span. A query spanning two timed words finds
// nothing; the query is not trimmed.
#include "model/Transcript.h"
#include "transcript_ui/SubclipMark.h"

#include <QString>

#include <vector>

namespace dorvik::transcript_search {

std::vector<SubclipMark> findMatches(const Transcript& transcript, const QString& query);

}  // namespace dorvik::transcript_search
