#pragma once
// The names already taken in an export's output folders. An export never replaces a file it did not write: the
// names present when a run starts join the names its files may not take, and a name found taken at the last
// moment (someone wrote it meanwhile) moves the file on to the next free one.
#include "export/ExportNaming.h"
#include "platform/base/OpenFolder.h"

#include <filesystem>
#include <functional>

namespace dorvik::OutputFolderNames {

// The lower-cased names of the folder's entries, hidden ones included; none when it cannot be listed.
ExportNaming::Names of(const std::filesystem::path& folder);
// The same for an open folder, listed through its descriptor.
ExportNaming::Names of(const OpenFolder& folder);

// For a write that must not replace what it finds: given the path found taken, the first "<stem> (n)<ext>" of
// the first name found taken that is free in its folder now and not offered before. Each call lists the folder
// again.
using NextName = std::function<std::filesystem::path(const std::filesystem::path& taken)>;
NextName nextFreeName();
// The same for a write through the open `folder`, listed through its descriptor.
NextName nextFreeName(const OpenFolder& folder);

}  // namespace dorvik::OutputFolderNames
