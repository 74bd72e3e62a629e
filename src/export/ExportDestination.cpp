#include "export/ExportDestination.h"

#include "model/FileNameSafety.h"
#include "platform/base/FileError.h"

namespace dorvik {

namespace fs = std::filesystem;

ExportDestination ExportDestination::open(const fs::path& folder) {
    ExportDestination destination;
    fs::path at = lexicallyStandardised(folder);
    destination.chosen = at;
    while (true) {
        try {
            destination.nearest = OpenFolder::openFollowingLinks(at);
            return destination;
        } catch (const FileError& e) {
            // Only a folder that is not there yet is looked above; any other failure is the run's.
            if (!e.isNotFound() || !at.has_relative_path()) {
                destination.error = e.reason();
                return destination;
            }
        }
        destination.missing = destination.missing.empty() ? at.filename() : at.filename() / destination.missing;
        at = at.parent_path();
    }
}

ExportDestination ExportDestination::openOwn(const fs::path& parent, const std::string& name) {
    // `parent` as open() takes a folder (a project's folder yet to be made is made with it); `name` below it is never
    // reached through a link.
    ExportDestination destination = open(parent);
    destination.chosen /= name;
    if (!destination.nearest) return destination;
    if (!destination.missing.empty()) {
        destination.missing /= name;
        return destination;
    }
    destination.openBelow(name);
    return destination;
}

ExportDestination ExportDestination::openOwn(const OpenFolder& parent, const std::string& name) {
    ExportDestination destination;
    destination.chosen = parent.path() / name;
    destination.nearest = parent;
    if (parent.reachable()) destination.openBelow(name);  // else the run says so (reachable)
    return destination;
}

void ExportDestination::openBelow(const std::string& name) {
    try {
        nearest = nearest.openBelowNoLinks(name);
    } catch (const FileError& e) {
        if (e.isNotFound()) {
            missing = name;
        } else {
            nearest = OpenFolder();
            error = e.reason();
        }
    }
}

bool ExportDestination::reachable() const noexcept {
    return nearest && nearest.reachable();
}

std::string ExportDestination::unreachableSentence() const {
    return "The destination folder \u201C" + chosen.string() + "\u201D is no longer reachable.";
}

OpenFolder ExportDestination::make() const {
    OpenFolder folder = nearest;
    for (const fs::path& part : missing) folder = folder.makeBelowNoLinks(part.string());
    return folder;
}

}  // namespace dorvik
