#pragma once
// The symbolic links met below a folder, for the notices that name them. What a project's folder holds (its cache, a
// package's media) may come from someone else: a link in it leads no write, removal or read out of the folder it lies
// in (see OpenFolder, which opens every folder), and the one met is named where the user can act on it.
#include <filesystem>
#include <optional>

namespace dorvik::folder_below {

// A symbolic link met on the way below a folder.
struct Link {
    std::filesystem::path at;       // the link, as the caller named it
    std::filesystem::path leadsTo;  // where it leads, absolute, with links resolved as far as they exist
};
// The first part of `relative` below `folder` that is a symbolic link; none when every part that exists is a real
// folder (or the walk stops at one that is missing or no folder).
std::optional<Link> firstLink(const std::filesystem::path& folder, const std::filesystem::path& relative);

}  // namespace dorvik::folder_below
