/*
 * Builds the edit as a value that owns the clip id, so it can run after the caller's string is
 * gone.
 */
#include "speech/TranscriptEdits.h"

#include "model/Project.h"
#include "model/TranscriptSidecar.h"

namespace dorvik::transcript_edits {

ProjectEdit<> recordTranscript(std::string clipId) {
    return {true, false, [clipId = std::move(clipId)](Project& p, ProjectEdit<>::Date) {
                const std::string path = transcript_sidecar::relativePath(clipId);
                p.videos.editById(clipId, [&](VideoItem& c) { c.transcriptPath = path; });
            }};
}

}  // namespace dorvik::transcript_edits
