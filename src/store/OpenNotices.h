#pragma once
// What opening a project tells the user once, in the status line beside the project it shows: where it cannot
// save, what the open changed (reviewed flags of legacy clips) and what of a project file from someone else it does
// not use or follow (a media folder that is a link, references dropped as unsafe, cache folders that are links).
#include "platform/base/FolderBelow.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct Project;

struct OpenNotices {
    // The project file, when it lies on a place that refuses writes: said instead of the migration, which is not
    // saved there.
    std::optional<std::filesystem::path> readOnlyProjectFile;
    bool migratedReviewedFlags = false;
    // Where the project's "media" folder leads when it is a link (or lies outside the project's folder).
    std::optional<std::filesystem::path> mediaFolderLeadsTo;
    // The names of the copied clips for which files were found, at their stored paths or in the project's own media
    // folder, but none of their own (Repointing::foreign), in project order: they are not played or used.
    std::vector<std::string> foreignClipNames;
    // thumbnailPath, filmstripPath and transcriptPath values dropped because they lead out of the cache folder.
    std::size_t droppedCachePaths = 0;
    // Clips whose grade names a LUT by an id that cannot name a file: no LUT is ever found or carried for it.
    std::size_t unsafeLutIds = 0;
    // The links below the project's own media folder that its clips are reached through (own_media_folder::
    // linksBelow), named relative to that folder, whose targets are not approved: their clips are not authorized.
    std::vector<folder_below::Link> mediaLinks;
    // The links met in the project's cache (cache_files::links), named relative to the cache folder: nothing is
    // written, replaced or removed through them.
    std::vector<folder_below::Link> cacheLinks;

    // The sentences, one after the other; none when there is nothing to say.
    std::optional<QString> text() const;
    // The sentences about mediaLinks and cacheLinks alone, which are looked for once the project is shown; none
    // without links.
    std::optional<QString> linksText() const;

    // The clips of `project` whose grade names a LUT by an unsafe id (isSafeIdentifier).
    static std::size_t countUnsafeLutIds(const Project& project);
};

}  // namespace dorvik
