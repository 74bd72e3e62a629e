#pragma once
// Where a subclip's thumbnail files live in the project cache and which one a subclip view shows.
//
// Each subclip has up to three files in "<cache>/subclip-thumbs", named by its id: ".jpg" (the base image),
// ".color.jpg" (graded by the parent clip's grade) and ".rotated.jpg" (turned by the parent's manual
// rotation). Ids are checked when a project loads, so they are used here as file names as they are.
#include "model/Project.h"
#include "platform/base/FileIdentity.h"

#include <filesystem>
#include <optional>

namespace dorvik::subclip_thumbnail {

struct Location {
    // The subclip's own file: rotated, graded or base; the base file whether or not it exists yet.
    std::optional<std::filesystem::path> primary;
    // What that file is now (none while there is none): a thumbnail written again at the same path (a new in
    // point, another rotation) is another file, and a view that shows the primary one loads it again.
    std::optional<FileIdentity> primaryFile;
    // The parent clip's thumbnail.
    std::optional<std::filesystem::path> fallback;

    friend bool operator==(const Location&, const Location&) = default;
};

// "<cache>/subclip-thumbs".
std::filesystem::path folder(const std::filesystem::path& cacheFolder);

// Both files for a subclip of `parent`; both absent while no project is open. A rotated file (non-zero
// rotation) wins over a graded one (enabled grade), which wins over the base file; a variant only counts when
// its file exists. Asks `lookup` what the files are: by default the file system, on every call.
Location locate(const Project* project, const VideoItem& parent, const Subclip& subclip,
                const FileLookup& lookup = FileIdentity::ofPath);

}  // namespace dorvik::subclip_thumbnail
