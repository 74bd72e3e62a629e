#include "transcript_ui/TurnSubclips.h"

#include "store/SubclipEdits.h"

#include <algorithm>
#include <cmath>

namespace dorvik::turn_subclips {
namespace {

double orDefault(std::optional<double> stored, double fallback) {
    // `> 0` is false for a NaN too.
    return stored && *stored > 0 ? *stored : fallback;
}

}  // namespace

Padding effectivePadding(std::optional<double> storedLead, std::optional<double> storedTail) {
    return {orDefault(storedLead, kDefaultLeadPadding), orDefault(storedTail, kDefaultTailPadding)};
}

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
        i = last + 1;

        double in = first.startSeconds - padding.lead;
        if (std::isnan(in) || in < 0) in = 0;
        const double out = std::min(cues[last].endSeconds + padding.tail, clipDurationSeconds);
        // Written so that an out that is not a number fails the test.
        if (!(out > in + kMinimumLength)) continue;
        turns.push_back({in, out, speakerName + " turn " + std::to_string(turns.size() + 1)});
    }
    return turns;
}

ProjectEdit<std::vector<Subclip>> addTurnSubclips(std::string clipId, std::vector<Turn> turns) {
    if (turns.empty()) return {};
    return {true, false, [clipId = std::move(clipId), turns = std::move(turns)](Project& p, ProjectEdit<>::Date now) {
                std::vector<Subclip> made;
                for (const Turn& turn : turns) {
                    const auto added = subclip_edits::addSubclip(clipId, turn.inSeconds, turn.outSeconds).change(p, now);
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
