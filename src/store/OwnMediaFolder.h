#pragma once
// The "media" folder beside a project's file: where an import copies footage and a hand-off package keeps its
// media. A project moved or copied with that folder (a package carried to another machine, a project folder
// duplicated) still names the old absolute paths, so opening it points the copied clips at their own files in its
// own folder, also while the project they were copied from is still where it was.
#include "platform/base/FolderBelow.h"
#include "store/Repointing.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct Project;

namespace own_media_folder {

// "media" beside the project's file.
std::filesystem::path of(const std::filesystem::path& projectFile);

// Points the copied clips of a project moved or copied with its media folder at their own files in `mediaFolder`. A
// clip's place there is where its stored file lay below the media folder it was saved in, sub-folders included: the
// one beside `savedProjectFile` (the path the project file recorded for itself), or else the nearest folder named
// "media" on the stored path; its name or fileName alone never leads to a file. A file is the clip's own when it
// matches the size and the fingerprint (contentHash) the project recorded, each where recorded. The own folder's file
// is taken when it is the clip's own (also over a stored file that is too); the stored file is kept when only it is;
// a clip without a fingerprint is re-pointed only when its stored file is gone, and then unsurely. A clip for which a
// file was found but neither is its own keeps its stored path and is listed as foreign. A file that another clip
// already has, a place that is not a safe relative path, or a file that resolves outside the folder is never taken.
// The HD copy and the sidecar follow a re-pointed clip where they lie at their places below the same media folder. A
// project whose clips already lie in the folder costs no file-system call per clip; one whose stored file is the very
// file at its place (the folder reached by another path) is re-pointed to it unread; each other clip reads at most two
// fingerprints. Off the GUI thread.
Repointing repointMovedClips(Project& project, const std::filesystem::path& mediaFolder,
                             const std::filesystem::path& savedProjectFile);

// The links below `mediaFolder` (a real folder of the project's own) met on the way to those of `files` that lie in
// it by their stored paths, once each, in the order met, named relative to the folder: "cam" for "media/cam" leading
// to a user's folder. Nothing is approved or read through them. Reads the file system: off the GUI thread.
std::vector<folder_below::Link> linksBelow(const std::filesystem::path& mediaFolder,
                                           const std::vector<std::filesystem::path>& files);

// The media files, HD copies and sidecars the clips name.
std::vector<std::filesystem::path> clipFiles(const Project& project);

// The refusal of the open project's clip at `file` (its media file as the project names it) when a link stands
// on its way and it is not under one of the project's approved `roots`: a link on the way to the file, or the
// project's "media" folder, a link that holds the file a clip copied into a moved project no longer finds at
// its stored path. Names the link; none otherwise. Reads the file system.
std::optional<std::string> refusalBehindLink(const std::filesystem::path& projectFile,
                                             const std::filesystem::path& file,
                                             const std::vector<std::string>& roots);

// True when any clip's media file lies directly in `mediaFolder` (by its stored path, as text).
bool holdsClipMedia(const Project& project, const std::filesystem::path& mediaFolder);

}  // namespace own_media_folder
}  // namespace dorvik
