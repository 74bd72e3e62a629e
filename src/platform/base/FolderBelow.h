#pragma once
// Folders reached below an open folder one name at a time, never through a symbolic link. What a project's
// folder holds (its cache, a package's media) may come from someone else: a link in it must not lead a write, a
// removal or a read out of the folder it lies in. The descriptors name the folders themselves, so a folder swapped
// for a link after it was opened cannot redirect what is done through them.
#include "platform/base/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace dorvik::folder_below {

// Opens `folder` as it is named: links on its way are followed (the caller chose the path). Empty when it is
// not a folder that can be opened.
FileDescriptor openFolder(const std::filesystem::path& folder) noexcept;

// Opens `relative` below the open folder `anchor` (`anchor` itself again when empty). Every part must be one plain
// name ("." and ".." and absolute paths are refused) of a real folder. Empty when a part is missing, is a link or
// is not a folder; errno then says why (ELOOP or ENOTDIR for a link).
FileDescriptor open(int anchor, const std::filesystem::path& relative) noexcept;
// As open, making the parts that are missing.
FileDescriptor make(int anchor, const std::filesystem::path& relative) noexcept;

// A symbolic link met on the way below a folder.
struct Link {
    std::filesystem::path at;       // the link, as the caller named it
    std::filesystem::path leadsTo;  // where it leads, absolute, with links resolved as far as they exist
};
// The first part of `relative` below `folder` that is a symbolic link; none when every part that exists is a real
// folder (or the walk stops at one that is missing or no folder).
std::optional<Link> firstLink(const std::filesystem::path& folder, const std::filesystem::path& relative);

// Writes `bytes` as the file `name` in the open folder: into a hidden temporary file there (temporary_name::forNewFile),
// synced, then renamed over `name`. A file at `name` is replaced; a link there is replaced itself, never followed.
// Returns the failure; the temporary file is gone again then.
std::error_code replaceFile(int folder, const std::string& name, std::string_view bytes) noexcept;
// Removes the file or link `name` from the open folder; never a folder. False when nothing was removed.
bool removeFile(int folder, const std::string& name) noexcept;
// Whether anything is at `name` in the open folder, without following a link.
bool holds(int folder, const std::string& name) noexcept;
// The names in the open folder, sorted; hidden ones too, "." and ".." not. None when it cannot be listed.
std::vector<std::string> names(int folder);

}  // namespace dorvik::folder_below
