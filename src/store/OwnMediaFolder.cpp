#include "store/OwnMediaFolder.h"

#include "model/FileNameSafety.h"
#include "model/Project.h"
#include "platform/base/StandardPath.h"
#include "store/MediaSourceGuard.h"

#include <algorithm>
#include <optional>
#include <string>

namespace dorvik::own_media_folder {

namespace fs = std::filesystem;

namespace {

bool livesIn(const std::string& file, const fs::path& folder) {
    const fs::path parent = fs::path(file).parent_path();
    return !parent.empty() && lexicallyStandardised(parent) == folder;
}

// `candidate` when it is a regular file that, links resolved, still lies inside the folder.
std::optional<fs::path> insideFolder(const fs::path& candidate, const fs::path& resolvedFolder) {
    if (!MediaSourceGuard::isRegularFile(candidate)) return std::nullopt;
    if (!isPathInsideRoot(paths::standardized(candidate), resolvedFolder)) return std::nullopt;
    return candidate;
}

// Where a companion file of the clip (its HD copy, its sidecar) lies now: at its old place relative to the clip's
// media folder, taken from the moved one. Nothing when it is still where it was, or was elsewhere.
std::optional<std::string> movedCompanion(const std::optional<std::string>& stored, const fs::path& oldFolder,
                                          const fs::path& newFolder, const fs::path& resolvedFolder) {
    if (!stored || stored->empty() || MediaSourceGuard::isRegularFile(*stored)) return std::nullopt;
    const std::string relative = lexicallyStandardised(*stored).lexically_relative(oldFolder).generic_string();
    if (!isSafeRelativePath(relative)) return std::nullopt;
    const std::optional<fs::path> found = insideFolder(newFolder / relative, resolvedFolder);
    if (!found) return std::nullopt;
    return found->string();
}

}  // namespace

fs::path of(const fs::path& projectFile) { return lexicallyStandardised(projectFile).parent_path() / "media"; }

bool repointMovedClips(Project& project, const fs::path& mediaFolder) {
    const fs::path folder = lexicallyStandardised(mediaFolder);
    std::optional<fs::path> resolvedFolder;  // resolved once, for the first clip that needs it
    const std::size_t changed = project.videos.editEach([&](VideoItem& clip) {
        if (clip.sourceImportMode != SourceImportMode::copied || clip.sourcePath.empty() ||
            livesIn(clip.sourcePath, folder))
            return false;
        if (!isSafeIdentifier(clip.fileName) || MediaSourceGuard::isRegularFile(clip.sourcePath)) return false;
        if (!resolvedFolder) resolvedFolder = paths::standardized(folder);
        const std::optional<fs::path> media = insideFolder(folder / clip.fileName, *resolvedFolder);
        if (!media) return false;
        const fs::path oldFolder = lexicallyStandardised(clip.sourcePath).parent_path();
        if (auto hd = movedCompanion(clip.hdPath, oldFolder, folder, *resolvedFolder)) clip.hdPath = std::move(hd);
        if (auto sidecar = movedCompanion(clip.sidecarPath, oldFolder, folder, *resolvedFolder))
            clip.sidecarPath = std::move(sidecar);
        clip.sourcePath = media->string();
        return true;
    });
    return changed > 0;
}

bool holdsClipMedia(const Project& project, const fs::path& mediaFolder) {
    const fs::path folder = lexicallyStandardised(mediaFolder);
    return std::any_of(project.videos.begin(), project.videos.end(),
                       [&](const VideoItem& clip) { return livesIn(clip.sourcePath, folder); });
}

}  // namespace dorvik::own_media_folder
