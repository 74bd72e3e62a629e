#pragma once
// Copies the first audio track of a media file into a temporary WAVE file in the form the speech engines read:
// 16 kHz, one channel, 16-bit little-endian PCM. Stateless: one call, one copy. The file is named after the job,
// so jobs never share one; the caller removes it when the job ends.
#include "platform/base/CancelToken.h"
#include "platform/media/AudioExtractionError.h"

#include <filesystem>
#include <functional>
#include <string>

namespace dorvik::audio_extraction {

// The job's file in the system's temporary folder: "dorvik-transcribe-<jobId>.wav".
std::filesystem::path temporaryAudioPath(const std::string& jobId);

// Blocking; run it off the GUI thread. Returns temporaryAudioPath(jobId) holding the whole track, complete and
// closed; a file left there by an earlier run is removed first. The token's hard stage stops the copy at the
// next packet with AudioExtractionError cancelled; graceful changes nothing. Whenever the copy stops before the
// end of the track it throws (AudioExtractionError, or the MediaError of a source that cannot be opened) and
// leaves no file behind.
std::filesystem::path extractAudio(const std::filesystem::path& source, const std::string& jobId,
                                   const CancelToken& token);

// As above, calling `afterChunk` on the copying thread after each chunk is written, with the seconds of sound
// written so far.
using ChunkObserver = std::function<void(double secondsWritten)>;
std::filesystem::path extractAudio(const std::filesystem::path& source, const std::string& jobId,
                                   const CancelToken& token, const ChunkObserver& afterChunk);

// Removes the job's file; a missing file and every other error are ignored.
void removeTemporaryAudio(const std::string& jobId);

}  // namespace dorvik::audio_extraction
