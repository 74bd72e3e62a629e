#pragma once
// The "media" folder beside a project's file: where an import copies footage and a hand-off package keeps its
// media. A project moved or copied with that folder (a package carried to another machine, a project folder
// duplicated) still names the old absolute paths, so opening it points the copied clips at their files in its own
// folder, also while the project they were copied from is still where it was.
#include <filesystem>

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

// True when any clip's media file lies directly in `mediaFolder` (by its stored path, as text).
bool holdsClipMedia(const Project& project, const std::filesystem::path& mediaFolder);

}  // namespace own_media_folder
}  // namespace dorvik
