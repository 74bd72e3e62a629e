#pragma once
// The project edits of transcription, as values for ProjectStore::apply. Speaker edits change the sidecar,
// not the project, and are not here.
#include "store/ProjectEdit.h"

#include <string>

namespace dorvik::transcript_edits {

// Undoable: records the clip's sidecar ("transcripts/<clip id>.json") as its transcriptPath. Only the first
// clip with the id changes; an unknown id changes nothing but still counts as an edit.
ProjectEdit<> recordTranscript(std::string clipId);

}  // namespace dorvik::transcript_edits
