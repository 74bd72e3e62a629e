#pragma once
// The folders the application keeps in a project's folder: "media" (copied footage, a package's media), "selects"
// (the default export folder), "reframes" (the default render folder). A project may come from someone else, so
// such a folder is used only when it is a real folder inside the project's resolved folder: never when it, or a
// folder below it that is used, is a symbolic link, whose target the user never chose.
#include <filesystem>
#include <optional>

namespace dorvik::own_folder {

struct Standing {
    std::filesystem::path folder;  // the folder beside the project's file, as named
    bool real = false;             // it exists as a real folder inside the project's resolved folder
    // Where a link on the way leads: the folder is not to be used (real is false then).
    std::optional<std::filesystem::path> leadsTo;
    // Not reached through a link: used as it is, or made (see make) when it does not exist yet.
    bool usable() const { return !leadsTo; }
};

// `relative` (such as "selects" or "selects/HD") below the folder that holds `projectFile`.
Standing inspect(const std::filesystem::path& projectFile, const std::filesystem::path& relative);

// Makes `relative` below the folder that holds `projectFile`, with the folders above it, never through a link.
// True when it is a real folder there now.
bool make(const std::filesystem::path& projectFile, const std::filesystem::path& relative);

}  // namespace dorvik::own_folder
