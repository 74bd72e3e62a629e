#pragma once
// One subclip per turn of a speaker: a turn is a maximal run of consecutive cues (in list order) of that
// speaker, however long the pauses inside it; a cue of anyone else, or of no one, ends it. Each turn's range
// is padded like a text subclip, kept inside the clip, and made only when longer than the minimum.
#include "model/Project.h"
#include "model/Transcript.h"
#include "store/ProjectEdit.h"
#include "transcript_ui/TextToSubclipPadding.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvik::turn_subclips {

// The paddings of text-made subclips, with their defaults.
struct Padding {
    double lead = TextToSubclipPadding::kDefaultLead;
    double tail = TextToSubclipPadding::kDefaultTail;
};

struct Turn {
    double inSeconds = 0;
    double outSeconds = 0;
    std::string label;  // "<name> turn <n>", numbered over the turns that are made

    friend bool operator==(const Turn&, const Turn&) = default;
};

// The turns of the speaker in the full transcript, for a clip of that duration, named after `speakerName`.
std::vector<Turn> plan(const Transcript& transcript, const std::string& speakerId, const std::string& speakerName,
                       double clipDurationSeconds, Padding padding);

// Adds and labels a subclip per turn on the clip, as one undoable edit; reports the new subclips in turn
// order (none when no clip has the id). No turns: a no-op.
ProjectEdit<std::vector<Subclip>> addTurnSubclips(std::string clipId, std::vector<Turn> turns);

}  // namespace dorvik::turn_subclips
