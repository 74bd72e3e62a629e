/*
 * Tells whether a folder below a project's own folder really belongs to it, and makes such
 * folders. Both functions start from the project file's parent, which may itself be reached
 * through links, and follow none below it.
 */
#include "store/OwnFolder.h"

#include "model/FileNameSafety.h"
#include "platform/base/FolderBelow.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/StandardPath.h"

#include <sys/stat.h>

namespace dorvik::own_folder {

namespace fs = std::filesystem;

Standing inspect(const fs::path& projectFile, const fs::path& relative) {
    const fs::path projectFolder = lexicallyStandardised(projectFile).parent_path();
    Standing found{projectFolder / relative, false, std::nullopt};
    // Asked first because the walk below can only fail at a link, not say where it leads.
    if (auto link = folder_below::firstLink(projectFolder, relative)) {
        found.leadsTo = std::move(link->leadsTo);
        return found;
    }
    const FileDescriptor anchor = OpenFolder::descriptorFollowingLinks(projectFolder);
    // Neither real nor leading elsewhere: the folder could not be opened, for instance because it
    // does not exist.
    if (!anchor || !OpenFolder::descriptorBelowNoLinks(anchor.get(), relative)) return found;
    // Reached without a link; a mount of something else there is still not the project's own.
    const fs::path resolved = paths::standardized(found.folder);
    if (paths::isSameOrInside(resolved.string(), paths::standardized(projectFolder).string()))
        found.real = true;
    else
        found.leadsTo = resolved;
    return found;
}

bool make(const fs::path& projectFile, const fs::path& relative) {
    const FileDescriptor anchor =
        OpenFolder::descriptorFollowingLinks(lexicallyStandardised(projectFile).parent_path());
    return anchor && OpenFolder::makeDescriptorBelowNoLinks(anchor.get(), relative);
}

}  // namespace dorvik::own_folder
