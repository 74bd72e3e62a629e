#pragma once
// The names an import gives copies that would otherwise clash with files already there.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace dorvik::import_naming {

// The stem and extension the way file paths split: "clip.tar.gz" is ("clip.tar", "gz"), "clip" is ("clip", "").
std::pair<std::string, std::string> splitName(const std::string& name);

// "<stem> (n).<ext>" for the first n = 2, 3, … for which `taken` is false.
std::string uniqueName(const std::string& name, const std::function<bool(const std::string&)>& taken);

// The sidecar's name for a clip renamed from `oldStem` to `newStem`: the new stem, what followed the old stem
// in the sidecar's own stem ("M01" of "C0001M01"), and its extension.
std::string renamedSidecarName(const std::filesystem::path& sidecar, const std::string& oldStem,
                               const std::string& newStem);

}  // namespace dorvik::import_naming
