/*
 * Asks the store whether a clip's source path points at a foreign file, and hands out the clip's
 * paths only if it does not.
 */
#include "store/ClipFileResolver.h"

#include "model/VideoItem.h"
#include "store/ProjectStore.h"

namespace dorvik {

ClipFiles ClipFileResolver::resolve(const VideoItem& clip) const {
    ClipFiles files;
    files.refusal = refusal(clip.id, clip.sourcePath, clip.fileName);
    // Returning before any path is filled keeps a refused clip's HD copy and sidecar from being
    // used.
    if (files.refusal) return files;
    files.media = clip.sourcePath;
    // An empty stored path counts as no file, so callers need only test for presence.
    if (clip.hdPath && !clip.hdPath->empty()) files.hd = *clip.hdPath;
    if (clip.sidecarPath && !clip.sidecarPath->empty()) files.sidecar = *clip.sidecarPath;
    return files;
}

std::optional<MediaSourceGuard::Rejection> ClipFileResolver::refusal(const std::string& clipId,
                                                                     const std::string& sourcePath,
                                                                     const std::string& clipName) const {
    if (!store_.pointsAtForeignFile(clipId, sourcePath)) return std::nullopt;
    return MediaSourceGuard::Rejection(MediaSourceGuard::RejectionKind::notItsOwnFile, clipName);
}

}  // namespace dorvik
