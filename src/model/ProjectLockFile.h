#pragma once
// The one lock file beside a project file, ".<project file name>.lock", and what its bytes are locked for. Every
// writer of the project file holds `writers` from its check of the file on disk to the rename of its new version, so
// that of two overlapping saves exactly one lands and the other sees the file changed. `records` guards the list of
// the instances that have the project open, which the file holds (store/ProjectLock); the last of them to close
// removes the file, and so does a writer that found no list in it.
#include "platform/base/LockFile.h"

#include <filesystem>

namespace dorvik::project_lock_file {

inline constexpr LockFile::Region records = 0;
inline constexpr LockFile::Region writers = 1;

inline std::filesystem::path of(const std::filesystem::path& projectFile) {
    return projectFile.parent_path() / ("." + projectFile.filename().string() + ".lock");
}

}  // namespace dorvik::project_lock_file
