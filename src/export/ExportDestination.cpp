#include "export/ExportDestination.h"

#include "model/FileNameSafety.h"
#include "platform/base/FileError.h"

namespace dorvik {

namespace fs = std::filesystem;

ExportDestination ExportDestination::open(const fs::path& folder) {
    ExportDestination destination;
    fs::path at = lexicallyStandardised(folder);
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
    ExportDestination destination;
    try {
        OpenFolder above = OpenFolder::openFollowingLinks(parent);
        try {
            destination.nearest = above.openBelowNoLinks(name);
        } catch (const FileError& e) {
            if (!e.isNotFound()) throw;
            destination.nearest = std::move(above);
            destination.missing = name;
        }
    } catch (const FileError& e) {
        destination.nearest = OpenFolder();
        destination.error = e.reason();
    }
    return destination;
}

OpenFolder ExportDestination::make() const {
    OpenFolder folder = nearest;
    for (const fs::path& part : missing) folder = folder.makeBelowNoLinks(part.string());
    return folder;
}

}  // namespace dorvik
