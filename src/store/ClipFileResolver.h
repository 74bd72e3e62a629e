#pragma once
// The one answer to which files of a clip the open project may use: its media file, its HD copy and its camera
// sidecar, or why its file is refused. A copied clip of a moved or copied project that kept a stored path whose file
// the open found not to be its own (own_media_folder::repointMovedClips) is refused, and so are its HD copy and
// sidecar with it. Everything that plays, pictures, exports, hands off, renders or transcribes a clip takes its files
// from here. Reads no file: GUI thread.
#include "store/MediaSourceGuard.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dorvik {

class ProjectStore;
struct VideoItem;

// A clip's files as the project may use them: all three when its file is its own, none with the refusal otherwise.
struct ClipFiles {
    std::filesystem::path media;
    std::optional<std::filesystem::path> hd;
    std::optional<std::filesystem::path> sidecar;
    std::optional<MediaSourceGuard::Rejection> refusal;

    bool usable() const { return !refusal; }
};

class ClipFileResolver {
public:
    explicit ClipFileResolver(const ProjectStore& store) : store_(store) {}

    // The files of `clip` (a clip of the store's open project, as it is now or as a run took it).
    ClipFiles resolve(const VideoItem& clip) const;
    // The refusal of the file `sourcePath` for the clip `clipId`, named `clipName` in the sentence; none when the
    // project may use it.
    std::optional<MediaSourceGuard::Rejection> refusal(const std::string& clipId, const std::string& sourcePath,
                                                       const std::string& clipName) const;

private:
    const ProjectStore& store_;
};

}  // namespace dorvik
