#pragma once
// Where a project file really lies, and whether that place takes writes.
#include <filesystem>

namespace dorvik::project_place {

// The project file that `file` names: a symbolic link in the file's own place is followed (to the end of a chain of
// them), so that saves, the lock and the cache go beside the real file and the link stays a link. Any other path,
// one that cannot be resolved included, is returned as it is.
std::filesystem::path resolvedFile(const std::filesystem::path& file);

// Whether `folder` refuses new files: a read-only file system (a locked card, a read-only share) or a folder this
// user may not write into. A folder that cannot be examined counts as taking writes: the save then says why not.
bool refusesWrites(const std::filesystem::path& folder);

}  // namespace dorvik::project_place
