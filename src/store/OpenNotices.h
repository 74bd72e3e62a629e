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
    // The project file, when this instance could not record itself in the project's lock where it can save: another
    // instance that opens the project is not warned.
    std::optional<std::filesystem::path> unrecordedProjectFile;
    bool migratedReviewedFlags = false;
    // Where the project's "media" folder leads when it is a link (or lies outside the project's folder), and the file
    // names of the clips reached through it that are not authorized (clipsThroughMediaLink): told of only with such
    // clips, each named.
    std::optional<std::filesystem::path> mediaFolderLeadsTo;
    std::vector<std::string> clipsThroughMediaFolder;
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
    // The sentences about the links alone (the media folder's, mediaLinks and cacheLinks), which are looked for once
    // the project is shown; none without links or without clips reached through the media folder's.
    std::optional<QString> linksText() const;

    // The clips of `project` whose grade names a LUT by an unsafe id (isSafeIdentifier).
    static std::size_t countUnsafeLutIds(const Project& project);
    // The file names of the clips of `project` reached through `mediaFolder`, the project's "media" folder where it
    // is a link: a file the clip names (its media, HD copy or sidecar) lies in that folder by its stored path (also
    // spelt through another link to the project's folder), or it is a copy whose media file is gone from its stored
    // path and the folder holds one of its name, which is where the player looks for the copied clips of a moved
    // project. A clip whose file lies under one of the `approved`
    // roots is left out, and so is a clip used in place elsewhere, whatever lies behind the link under its name.
    // Reads the file system: off the GUI thread.
    static std::vector<std::string> clipsThroughMediaLink(const Project& project,
                                                          const std::filesystem::path& mediaFolder,
                                                          const std::vector<std::string>& approved);
};

}  // namespace dorvik
