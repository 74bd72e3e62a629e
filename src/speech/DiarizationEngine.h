#pragma once
// A speaker-labelling engine: who speaks when in a clip's extracted audio.
#include "platform/base/CancelToken.h"
#include "speech/DiarizationSegment.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace dorvik {

class DiarizationEngine {
public:
    // The overall progress of the call, 0…1. Called from the engine's thread; must return at once.
    using Progress = std::function<void(double)>;

    virtual ~DiarizationEngine() = default;

    // The speaker turns of the audio, in the order the engine found them (not sorted). Blocking: called on a
    // worker thread. Stops early only once `token` is hard. Every failure is a DiarizationError.
    virtual std::vector<DiarizationSegment> diarize(const std::filesystem::path& audio, const CancelToken& token,
                                                    const Progress& progress) = 0;
};

}  // namespace dorvik
