#pragma once
// A clip's transcript as the transcript screen reads and writes it: the sidecar beside the open project
// ("transcripts/<clip id>.json" in its cache folder), located from the project's file and the clip id,
// never from the clip's recorded path. A sidecar is outside input: every problem makes it count as missing,
// logged in "TranscriptionService", and the next transcription of the clip overwrites it.
#include "model/Transcript.h"

#include <optional>
#include <string>

namespace dorvik {

struct Project;

namespace TranscriptSidecarStore {

// The clip's transcript, its timings clamped; nothing when the id cannot name a file, no sidecar exists or
// the sidecar is refused (logged at error level). A sidecar that names another clip comes back under
// `videoId`, so that saving it again writes the clip's own file. Never throws.
std::optional<Transcript> load(const std::string& videoId, const Project& project);

// Whether load() would give a transcript: a sidecar that is there and is not refused. Logs nothing (a question,
// asked again as often as the project changes). Never throws.
bool loads(const std::string& videoId, const Project& project);

// Writes the transcript atomically as the sidecar of its own videoId, creating the folders. Throws
// TranscriptSidecarError (unsafeFileName before anything is written) or the encoder's error; an earlier
// sidecar then stays as it was.
void save(const Transcript& transcript, const Project& project);

}  // namespace TranscriptSidecarStore

}  // namespace dorvik
