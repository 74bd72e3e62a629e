#include "store/OwnMediaFolder.h"

#include "model/ContentHasher.h"
#include "model/FileNameSafety.h"
#include "model/Project.h"
#include "platform/base/StandardPath.h"
#include "store/MediaSourceGuard.h"
#include "store/OwnFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <tuple>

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

// A file's identity on its drive, links followed: two names of one file (a hard link, a link beside it) are one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identityOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// How a file stands to what the project recorded for a clip.
enum class Match { absent, own, other };

// Its own when it is a regular file of the recorded size and fingerprint, each where recorded; a file whose size or
// fingerprint cannot be read is not taken for it.
Match matchOf(const fs::path& file, const VideoItem& clip) {
    if (!MediaSourceGuard::isRegularFile(file)) return Match::absent;
    if (clip.fileSizeBytes && *clip.fileSizeBytes >= 0) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(file, ec);
        if (ec || size != std::uintmax_t(*clip.fileSizeBytes)) return Match::other;
    }
    if (clip.contentHash && !clip.contentHash->empty()) {
        try {
            if (ContentHasher::quickFingerprint(file) != *clip.contentHash) return Match::other;
        } catch (const std::exception&) {
            return Match::other;
        }
    }
    return Match::own;
}

// Where a stored file lay: the media folder it was saved in and its place below it.
struct Place {
    fs::path folder;
    fs::path relative;
};

// Where `stored` lay: below the media folder beside the path the project file recorded for itself, or else below the
// nearest folder named "media" on its way (a clip that an earlier open of a copy left on the project it was copied
// from). None when neither holds it at a safe relative path.
std::optional<Place> placeOf(const std::string& stored, const std::optional<fs::path>& savedFolder) {
    if (stored.empty() || !fs::path(stored).is_absolute()) return std::nullopt;
    const fs::path file = lexicallyStandardised(stored);
    const auto below = [&file](const fs::path& folder) -> std::optional<Place> {
        fs::path relative = file.lexically_relative(folder);
        if (!isSafeRelativePath(relative.generic_string())) return std::nullopt;
        return Place{folder, std::move(relative)};
    };
    if (savedFolder)
        if (std::optional<Place> place = below(*savedFolder)) return place;
    for (fs::path folder = file.parent_path(); folder.has_relative_path(); folder = folder.parent_path())
        if (folder.filename() == "media") return below(folder);
    return std::nullopt;
}

// Where a companion file of a re-pointed clip (its HD copy, its sidecar) is now. One that lay below the media folder
// the clip was found below is at its place below the project's own folder, or is not the clip's at all: the file
// left at the stored path is the other project's (a package copied without it), which may change or go. One stored
// elsewhere stays where it was.
std::optional<std::string> ownCompanion(const std::optional<std::string>& stored, const fs::path& clipFolder,
                                        const fs::path& newFolder, const fs::path& resolvedFolder) {
    if (!stored) return std::nullopt;
    const std::optional<Place> place = placeOf(*stored, clipFolder);
    if (!place || place->folder != clipFolder) return stored;
    const std::optional<fs::path> found = insideFolder(newFolder / place->relative, resolvedFolder);
    if (!found) return std::nullopt;
    return found->string();
}

bool liesInside(const std::string& file, const fs::path& folder) {
    return !file.empty() && fs::path(file).is_absolute() && isPathInsideRoot(file, folder);
}

}  // namespace

fs::path of(const fs::path& projectFile) { return lexicallyStandardised(projectFile).parent_path() / "media"; }

Repointing repointMovedClips(Project& project, const fs::path& mediaFolder, const fs::path& savedProjectFile) {
    Repointing done;
    const fs::path folder = lexicallyStandardised(mediaFolder);
    std::optional<fs::path> savedFolder;
    if (savedProjectFile.is_absolute()) savedFolder = of(savedProjectFile);
    const auto candidate = [&](const VideoItem& clip) {
        return clip.sourceImportMode == SourceImportMode::copied && !liesInside(clip.sourcePath, folder) &&
               placeOf(clip.sourcePath, savedFolder);
    };
    if (std::none_of(project.videos.begin(), project.videos.end(), candidate)) return done;
    const fs::path resolvedFolder = paths::standardized(folder);
    // The files clips have in the folder, by identity: those of the clips lying there, then each one a re-point takes.
    std::set<FileIdentity> taken;
    for (const VideoItem& clip : project.videos)
        if (liesInside(clip.sourcePath, folder))
            if (const auto identity = identityOf(clip.sourcePath)) taken.insert(*identity);
    project.videos.editEach([&](VideoItem& clip) {
        if (!candidate(clip)) return false;
        const Place place = *placeOf(clip.sourcePath, savedFolder);
        const std::optional<fs::path> own = insideFolder(folder / place.relative, resolvedFolder);
        // Nothing at its place: the clip stays as it was, on its stored file or missing; a stored file that is there
        // but not its own is told of.
        if (!own) {
            if (matchOf(clip.sourcePath, clip) == Match::other)
                done.foreign.push_back({clip.id, clip.sourcePath, clip.fileName});
            return false;
        }
        const std::optional<FileIdentity> ownIdentity = identityOf(*own);
        const bool ownTaken = !ownIdentity || taken.contains(*ownIdentity);
        // The stored file itself, reached by another way into the folder (a link on the way to the project): no
        // choice between two files, so nothing is read, as for a clip lying in the folder.
        const bool sameFile = !ownTaken && ownIdentity == identityOf(clip.sourcePath);
        const Match ownMatch = ownTaken ? Match::other : sameFile ? Match::own : matchOf(*own, clip);
        const bool fingerprinted = clip.contentHash && !clip.contentHash->empty();
        // Where both are its own, the project's own folder wins; without a fingerprint only a stored file that is gone
        // gives way.
        const Match storedMatch =
            (ownMatch == Match::own && fingerprinted) || sameFile ? Match::absent : matchOf(clip.sourcePath, clip);
        if (ownMatch != Match::own || (storedMatch != Match::absent && !fingerprinted)) {
            if (storedMatch != Match::own) done.foreign.push_back({clip.id, clip.sourcePath, clip.fileName});
            return false;
        }
        const Repointing::Place stored{clip.sourcePath, clip.hdPath, clip.sidecarPath};
        clip.hdPath = ownCompanion(clip.hdPath, place.folder, folder, resolvedFolder);
        clip.sidecarPath = ownCompanion(clip.sidecarPath, place.folder, folder, resolvedFolder);
        clip.sourcePath = own->string();
        taken.insert(*ownIdentity);
        if (fingerprinted || sameFile)
            ++done.sure;
        else
            done.unsure.push_back({clip.id, stored, {clip.sourcePath, clip.hdPath, clip.sidecarPath}});
        return true;
    });
    return done;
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
