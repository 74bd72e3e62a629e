#pragma once
// The "media" folder beside a project's file: where an import copies footage and a hand-off package keeps its
// media. A project moved or copied with that folder (a package carried to another machine, a project folder
// duplicated) still names the old absolute paths, so opening it points the copied clips at their files in its own
// folder, also while the project they were copied from is still where it was.
#include "platform/base/FolderBelow.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct Project;

namespace own_media_folder {

// "media" beside the project's file.
std::filesystem::path of(const std::filesystem::path& projectFile);

// Points each copied clip that `mediaFolder` holds a file of its name for, and that lies elsewhere, at that file:
// when its stored file is gone, or is still there (the project it was copied from) with the same size. Its HD copy
// and camera sidecar follow where they lie at the same place relative to the new media file as they did to the
// old. A name that is not one safe component, or a file that resolves outside the folder, is never followed. True
// when any clip changed. Reads the file system; a project whose clips already live in the folder costs no
// file-system call per clip.
bool repointMovedClips(Project& project, const std::filesystem::path& mediaFolder);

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
