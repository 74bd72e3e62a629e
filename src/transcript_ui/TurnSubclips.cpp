/*
 * Works in two steps: plan() scans the cues once and yields padded, labelled ranges without
 * touching a project, and addTurnSubclips() wraps such ranges in an edit that creates the subclips
 * when it is run.
 */
#include "transcript_ui/TurnSubclips.h"

#include "store/SubclipEdits.h"

#include <algorithm>

namespace dorvik::turn_subclips {
std::vector<Turn> plan(const Transcript& transcript, const std::string& speakerId, const std::string& speakerName,
                       double clipDurationSeconds, Padding padding) {
    std::vector<Turn> turns;
    const auto& cues = transcript.cues;
    std::size_t i = 0;
    while (i < cues.size()) {
        if (cues[i].speakerId != speakerId) {
            ++i;
            continue;
        }
        const TranscriptCue& first = cues[i];
        std::size_t last = i;
        while (last + 1 < cues.size() && cues[last + 1].speakerId == speakerId) ++last;
        // The scan goes on behind the run, so a cue belongs to one turn at most: for speakers A A
        // B A, the turns of A are cues 0 to 1 and cue 3.
        i = last + 1;

        // Padded and kept within the clip as a subclip made from selected words is.
        const auto range = TextToSubclipPadding::paddedRange({first.startSeconds, cues[last].endSeconds}, padding.lead,
                                                             padding.tail, clipDurationSeconds);
        if (!range) continue;
        // Counts the turns kept so far, so a skipped range leaves no gap in the numbers.
        turns.push_back({range->first, range->second, speakerName + " turn " + std::to_string(turns.size() + 1)});
    }
    return turns;
}

ProjectEdit<std::vector<Subclip>> addTurnSubclips(std::string clipId, std::vector<Turn> turns) {
    if (turns.empty()) return {};
    return {true, false, [clipId = std::move(clipId), turns = std::move(turns)](Project& p, ProjectEdit<>::Date now) {
                std::vector<Subclip> made;
                for (const Turn& turn : turns) {
                    const auto added = subclip_edits::addSubclip(clipId, turn.inSeconds, turn.outSeconds).change(p, now);
                    // Ends the loop but keeps what was added before. The lookup below uses the
                    // clip without checking that it was found, so it must stay behind this test.
                    if (!added) break;
                    subclip_edits::renameSubclip(clipId, added->id, turn.label).change(p, now);
                    // As stored: the rename trims the label.
                    for (const Subclip& stored : p.videos.find(clipId)->subclips)
                        if (stored.id == added->id) made.push_back(stored);
                }
                return made;
            }};
}

}  // namespace dorvik::turn_subclips
