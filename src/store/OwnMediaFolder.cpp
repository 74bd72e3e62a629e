#include "store/OwnMediaFolder.h"

#include "model/FileNameSafety.h"
#include "model/Project.h"
#include "platform/base/StandardPath.h"
#include "store/MediaSourceGuard.h"
#include "store/OwnFolder.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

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

std::optional<std::uintmax_t> sizeOf(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return size;
}

// Where a companion file of the clip (its HD copy, its sidecar) lies in the project's own folder: at its old place
// relative to the clip's media folder, taken from the own one. Nothing when it was elsewhere or is not there.
std::optional<std::string> ownCompanion(const std::optional<std::string>& stored, const fs::path& oldFolder,
                                        const fs::path& newFolder, const fs::path& resolvedFolder) {
    if (!stored || stored->empty()) return std::nullopt;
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
            livesIn(clip.sourcePath, folder) || !isSafeIdentifier(clip.fileName))
            return false;
        if (!resolvedFolder) resolvedFolder = paths::standardized(folder);
        const std::optional<fs::path> media = insideFolder(folder / clip.fileName, *resolvedFolder);
        if (!media) return false;
        // The project it was copied from may still be there: its file is taken for a copy of this one only when
        // the two are alike in size, so that a card's next C0001.MP4 in a media folder the project file was moved
        // into is not taken for it.
        if (MediaSourceGuard::isRegularFile(clip.sourcePath) && sizeOf(clip.sourcePath) != sizeOf(*media))
            return false;
        const fs::path oldFolder = lexicallyStandardised(clip.sourcePath).parent_path();
        if (auto hd = ownCompanion(clip.hdPath, oldFolder, folder, *resolvedFolder)) clip.hdPath = std::move(hd);
        if (auto sidecar = ownCompanion(clip.sidecarPath, oldFolder, folder, *resolvedFolder))
            clip.sidecarPath = std::move(sidecar);
        clip.sourcePath = media->string();
        return true;
    });
    return changed > 0;
}

std::vector<folder_below::Link> linksBelow(const fs::path& mediaFolder, const std::vector<fs::path>& files) {
    const fs::path folder = lexicallyStandardised(mediaFolder);
    std::vector<folder_below::Link> found;
    for (const fs::path& file : files) {
        if (file.empty() || !isPathInsideRoot(file, folder)) continue;
        std::optional<folder_below::Link> link =
            folder_below::firstLink(folder, lexicallyStandardised(file).lexically_relative(folder));
        if (!link) continue;
        link->at = link->at.lexically_relative(folder);
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const folder_below::Link& l) { return l.at == link->at; });
        if (!known) found.push_back(std::move(*link));
    }
    return found;
}

std::vector<fs::path> clipFiles(const Project& project) {
    std::vector<fs::path> files;
    for (const VideoItem& clip : project.videos) {
        files.emplace_back(clip.sourcePath);
        if (clip.hdPath) files.emplace_back(*clip.hdPath);
        if (clip.sidecarPath) files.emplace_back(*clip.sidecarPath);
    }
    return files;
}

std::optional<std::string> refusalBehindLink(const fs::path& projectFile, const fs::path& file,
                                             const std::vector<std::string>& roots) {
    if (MediaSourceGuard::isUnderApprovedRoot(file, roots)) return std::nullopt;
    const std::string name = file.filename().string();
    if (std::optional<folder_below::Link> link = MediaSourceGuard::linkOnTheWay(file))
        return MediaSourceGuard::Rejection(name, *link).what();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec)) || !isSafeIdentifier(name)) return std::nullopt;
    const own_folder::Standing media = own_folder::inspect(projectFile, "media");
    if (!media.leadsTo || MediaSourceGuard::isUnderApprovedRoot(*media.leadsTo, roots) ||
        !MediaSourceGuard::isRegularFile(media.folder / name))
        return std::nullopt;
    return MediaSourceGuard::Rejection(name, folder_below::Link{media.folder, *media.leadsTo}).what();
}

bool holdsClipMedia(const Project& project, const fs::path& mediaFolder) {
    const fs::path folder = lexicallyStandardised(mediaFolder);
    return std::any_of(project.videos.begin(), project.videos.end(),
                       [&](const VideoItem& clip) { return livesIn(clip.sourcePath, folder); });
}

}  // namespace dorvik::own_media_folder
