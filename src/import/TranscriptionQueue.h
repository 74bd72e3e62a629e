#pragma once
// The workspace's queue of transcription jobs, as the import sees it: the import asks for a job for each new
// clip the user marked, once the project has been saved.
#include "model/TranscriptionModelTier.h"

namespace dorvik {

class ProjectStore;
struct VideoItem;

class TranscriptionQueue {
public:
    virtual ~TranscriptionQueue() = default;
    // Starts a job for the clip unless one for its id already exists. Does not fail.
    virtual void enqueue(const VideoItem& clip, TranscriptionModelTier tier, ProjectStore& store,
                         bool labelSpeakers) = 0;
};

}  // namespace dorvik
