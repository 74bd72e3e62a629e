#include "transcript_ui/TranscriptSearch.h"

#include <string>

namespace dorvik::transcript_search {

std::vector<SubclipMark> findMatches(const Transcript& transcript, const QString& query) {
    std::vector<SubclipMark> matches;
    if (query.isEmpty()) return matches;
    const QString needle = query.toLower();
    for (const TranscriptCue& cue : transcript.cues) {
        if (!cue.wordTimings.empty()) {
            for (std::size_t j = 0; j < cue.wordTimings.size(); ++j) {
                const WordTiming& word = cue.wordTimings[j];
                if (QString::fromStdString(word.word).contains(needle, Qt::CaseInsensitive))
                    matches.push_back({"w-" + cue.id + "-" + std::to_string(j), word.startSeconds, word.endSeconds, false});
            }
        } else if (QString::fromStdString(cue.text).contains(needle, Qt::CaseInsensitive)) {
            matches.push_back({"cue-" + cue.id, cue.startSeconds, cue.endSeconds, false});
        }
    }
    return matches;
}

}  // namespace dorvik::transcript_search
