#pragma once
// The package folder of a hand-off: a new folder inside the destination, reserved by creating it, so that a
// second hand-off into the same destination gets the next name; and the rule that keeps package writes inside.
#include "handoff/ContainmentError.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace dorvik::SelectsHandoff {

using SecondsClock = std::chrono::system_clock::time_point (*)();

// Creates and returns the first free folder among `name`, "name (2)" … "name (999)" and "name (<seconds since
// 1970>)" in `destination` (standardised: "." and ".." removed, links kept). An existing file or folder counts
// as taken. Throws ContainmentError (a name that leaves the destination; every name taken), std::runtime_error
// naming the character and the drive for a name the destination's drive cannot hold, or
// std::filesystem::filesystem_error for any other creation failure, at the first try that meets it.
std::filesystem::path reservePackageFolder(const std::string& name, const std::filesystem::path& destination,
                                           SecondsClock now = &std::chrono::system_clock::now);

// One try of the reservation: the created folder, or nothing when the name is taken. `root` is standardised.
std::optional<std::filesystem::path> tryCreatePackageFolder(const std::string& name, const std::filesystem::path& root);

// Throws ContainmentError escapesDestination unless `child` lies strictly inside `parent`. Compares the paths
// as text: pass standardised paths.
void requireContained(const std::filesystem::path& child, const std::filesystem::path& parent);

}  // namespace dorvik::SelectsHandoff
