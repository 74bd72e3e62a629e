#include "transcript_ui/TranscriptLoadMemo.h"

#include "model/Project.h"
#include "model/TranscriptSidecar.h"
#include "speech/TranscriptSidecarStore.h"

namespace dorvik {

bool TranscriptLoadMemo::loads(const Project& project, const VideoItem& clip) {
    if (!transcript_sidecar::isUsableClipId(clip.id)) return false;
    const std::string file =
        (transcript_sidecar::cacheFolder(project.filePath) / transcript_sidecar::relativePath(clip.id)).string();
    // Taken before the read: a sidecar replaced meanwhile is read again next time rather than kept as read.
    const std::optional<FileIdentity> identity = FileIdentity::ofPath(file);
    if (!identity) return false;
    {
        const std::lock_guard lock(mutex_);
        const auto known = answers_.find(file);
        if (known != answers_.end() && known->second.first == *identity) return known->second.second;
    }
    const bool answer = TranscriptSidecarStore::loads(clip.id, project);
    const std::lock_guard lock(mutex_);
    answers_.insert_or_assign(file, std::pair{*identity, answer});
    return answer;
}

}  // namespace dorvik
