#pragma once
// How a transcription job gets its clip's audio: the media layer's extraction, handed to the service as
// functions so that tests run the job road without FFmpeg.
#include "platform/base/CancelToken.h"

#include <filesystem>
#include <functional>
#include <string>

namespace dorvik {

struct AudioExtraction {
    // Copies the source's first audio track into the job's temporary 16 kHz mono 16-bit WAV and returns its
    // path, complete and closed. Blocking, off the GUI thread. Throws the extraction's own error (its what()
    // is the job's sentence) or TaskCancelled; a copy stopped at hard never returns a file.
    using Extract = std::function<std::filesystem::path(const std::filesystem::path& source, const std::string& jobId,
                                                        const CancelToken& token)>;
    // Deletes the job's temporary file; ignores every failure, a missing file included.
    using Remove = std::function<void(const std::string& jobId)>;

    Extract extractAudio;
    Remove removeTemporaryAudio;
};

}  // namespace dorvik
