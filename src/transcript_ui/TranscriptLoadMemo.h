#pragma once
// Whether clips' transcripts load (TranscriptSidecarStore::loads), each answer kept with the identity of the
// sidecar file it was read from (inode, size, modification time): counting the clips that need a transcript
// again after every edit reads only the sidecars written since. Used from any thread.
#include "platform/base/FileIdentity.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace dorvik {

struct Project;
struct VideoItem;

class TranscriptLoadMemo {
public:
    bool loads(const Project& project, const VideoItem& clip);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::pair<FileIdentity, bool>> answers_;  // by sidecar path
};

}  // namespace dorvik
