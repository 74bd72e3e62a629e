#pragma once
// The folder an export writes into, opened once when the run starts: as the user named it (links on its way are
// followed: the user chose it), or, while it is yet to be made, the nearest folder above it that exists. The run's
// plan lists it, its sweep clears it and every file of the run is written through this one descriptor; the part yet to
// be made is made below it, one name at a time and never through a link, once the run is sure to write. A folder
// swapped for a link or renamed after this moment leads nothing elsewhere: it is no longer the folder opened, and the
// run says so.
#include "platform/base/OpenFolder.h"

#include <filesystem>
#include <string>

namespace dorvik {

struct ExportDestination {
    OpenFolder nearest;             // the chosen folder, or the nearest folder above it; empty when none opens
    std::filesystem::path missing;  // the chosen folder's part below `nearest` yet to be made; empty once it exists
    std::string error;              // why nothing opened, in the system's words (FileError::reason)
    std::filesystem::path chosen;   // the folder the run writes into, as named, for its sentences

    // Whether what was opened is still in place: its path names it still and its drive answers. A run writes into it
    // only then, never into what its path names instead (the bare mount point of a drive gone, a link swapped in).
    bool reachable() const noexcept;
    // "The destination folder “/media/card/out” is no longer reachable."
    std::string unreachableSentence() const;

    // Opens `folder`, or the nearest folder above it. A blocking call: made off the GUI thread.
    static ExportDestination open(const std::filesystem::path& folder);
    // A folder of the application's own below `parent` (a project's "selects"): `parent` is opened as it is named and
    // `name` below it without following a link, or, while it is yet to be made, `parent` with `name` missing. A link
    // there opens nothing (the error names where it leads). Blocking.
    static ExportDestination openOwn(const std::filesystem::path& parent, const std::string& name);
    // As openOwn, below `parent` already open (the project's folder, held since the project was opened): nothing is
    // opened or made by its path. A `parent` no longer reachable opens nothing either (unreachableSentence).
    static ExportDestination openOwn(const OpenFolder& parent, const std::string& name);

    // The chosen folder itself, made below `nearest` where it is missing. Throws FileError writeFailed (naming a link
    // met); blocking.
    OpenFolder make() const;

private:
    // `name` below `nearest`, never through a link: missing while it is yet to be made, else why it cannot be opened.
    void openBelow(const std::string& name);
};

}  // namespace dorvik
