#pragma once
// The package folder of a hand-off: a new folder inside the destination, reserved by creating it, so that a
// second hand-off into the same destination gets the next name; and the rule that keeps package writes inside.
// The destination comes open (the folder the user chose, opened once when the run starts): the package folder is made
// and opened through its descriptor, never through a link, so a destination swapped or renamed after it was opened
// leads nothing elsewhere.
#include "handoff/ContainmentError.h"
#include "platform/base/OpenFolder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace dorvik::SelectsHandoff {

using SecondsClock = std::chrono::system_clock::time_point (*)();

// A reserved package folder: its path (the destination's, standardised: "." and ".." removed, links kept, joined
// with the name taken) and the folder itself, open.
struct ReservedFolder {
    std::filesystem::path path;
    OpenFolder folder;
};

// Creates and returns the first free folder among `name`, "name (2)" … "name (999)" and "name (<seconds since
// 1970>)" in the open `destination`. An existing file or folder counts as taken. Throws ContainmentError (a name
// that leaves the destination; every name taken), std::runtime_error naming the character and the drive for a name
// the destination's drive cannot hold, std::filesystem::filesystem_error for any other creation failure, at the first
// try that meets it, or FileError when the folder made cannot be opened (something put a link in its place).
ReservedFolder reservePackageFolder(const std::string& name, const OpenFolder& destination,
                                    SecondsClock now = &std::chrono::system_clock::now);

// One try of the reservation: the created folder, or nothing when the name is taken.
std::optional<ReservedFolder> tryCreatePackageFolder(const std::string& name, const OpenFolder& destination);

// Throws ContainmentError escapesDestination unless `child` lies strictly inside `parent`. Compares the paths
// as text: pass standardised paths.
void requireContained(const std::filesystem::path& child, const std::filesystem::path& parent);

}  // namespace dorvik::SelectsHandoff
