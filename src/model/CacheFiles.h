#pragma once
// Writing, replacing and removing the files of a cache folder: a project's ".qvdorvik-cache", a package's, or the
// application's own when no project is open. A project and its cache may come from someone else, so the cache
// folder is opened from the folder that holds it, and every folder below it one name at a time, never through a
// symbolic link: a cache folder, a kind folder (thumbnails/, transcripts/, …) or a clip's folder that is a link
// receives nothing and loses nothing, and nothing lands outside the folder that holds the cache. A cache reached
// through a link counts as absent. `file` is a path inside `cache`, as ProjectCache lays it out (cache/relative).
// Blocking: off the GUI thread.
#include "platform/base/FileDescriptor.h"
#include "platform/base/FolderBelow.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik::cache_files {

// The open folder `relative` of the cache (the cache folder itself when empty), made with the folders above it
// up to the cache folder when `make`. Empty when a part is a link, is no folder, or cannot be opened or made.
FileDescriptor openFolder(const std::filesystem::path& cache, const std::filesystem::path& relative, bool make);
// openFolder of the folder that holds `file`; empty when `file` does not lie in `cache`.
FileDescriptor openFolderOf(const std::filesystem::path& cache, const std::filesystem::path& file, bool make);

// Writes `bytes` as `file`, making its folders and replacing a file there. Throws FileError writeFailed, also when
// `file` does not lie in `cache` or a folder on its way is a link.
void replace(const std::filesystem::path& cache, const std::filesystem::path& file, std::string_view bytes);
// Removes `file` (never a folder); does nothing when it is absent or a folder on its way is a link.
void remove(const std::filesystem::path& cache, const std::filesystem::path& file) noexcept;
// Whether anything is at `file`, reached without a link.
bool exists(const std::filesystem::path& cache, const std::filesystem::path& file) noexcept;

// The links a project's cache work would meet, each named by its path relative to the cache folder, with where
// it leads: the cache folder itself (named by its own name, and then nothing else), the folders of its kinds, and
// the folders of the clips `clipIds` (compared without regard to case, as the filmstrip writes them) and their
// filmstrip folders. Reads one listing of the cache folder and one entry per clip folder there.
std::vector<folder_below::Link> links(const std::filesystem::path& cache, const std::vector<std::string>& clipIds);

}  // namespace dorvik::cache_files
