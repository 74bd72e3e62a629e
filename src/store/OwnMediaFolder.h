#pragma once
// The "media" folder beside a project's file: where an import copies footage and a hand-off package keeps its
// media. A project moved with that folder (a package carried to another machine) still names the old absolute
// paths, so opening it re-points the copied clips whose files are gone to the same files in the moved folder.
#include <filesystem>

namespace dorvik {

struct Project;

namespace own_media_folder {

// "media" beside the project's file.
std::filesystem::path of(const std::filesystem::path& projectFile);

// Points each copied clip whose media file is missing at its stored path, and that has a file of its name in
// `mediaFolder`, at that file; its HD copy and camera sidecar follow when they are missing too and lie at the
// same place relative to the new media file as they did to the old. A name that is not one safe component, or a
// file that resolves outside the folder, is never followed. True when any clip changed. Reads the file system;
// a project whose clips already live in the folder costs no file-system call per clip.
bool repointMovedClips(Project& project, const std::filesystem::path& mediaFolder);

// True when any clip's media file lies directly in `mediaFolder` (by its stored path, as text).
bool holdsClipMedia(const Project& project, const std::filesystem::path& mediaFolder);

}  // namespace own_media_folder
}  // namespace dorvik
