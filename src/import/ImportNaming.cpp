/*
 * Builds new file names from strings alone, without touching the disk; both renaming functions
 * split with splitName and put the extension back last.
 */
#include "import/ImportNaming.h"

namespace dorvik::import_naming {

std::pair<std::string, std::string> splitName(const std::string& name) {
    const auto dot = name.rfind('.');
    // A leading dot starts no extension: ".hidden" stays whole as the stem.
    if (dot == std::string::npos || dot == 0) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string uniqueName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    const auto [stem, ext] = splitName(name);
    // `name` itself is never tested; the loop ends only when `taken` returns false.
    for (long n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")";
        if (!ext.empty()) candidate += "." + ext;
        if (!taken(candidate)) return candidate;
    }
}

std::string renamedSidecarName(const std::filesystem::path& sidecar, const std::string& oldStem,
                               const std::string& newStem) {
    const auto [stem, ext] = splitName(sidecar.filename().string());
    // With "C0001" becoming "C0001 (2)", "C0001M01.XML" gives "C0001 (2)M01.XML"; a stem not
    // starting with `oldStem` adds no suffix.
    const std::string suffix = stem.starts_with(oldStem) ? stem.substr(oldStem.size()) : std::string();
    std::string result = newStem + suffix;
    if (!ext.empty()) result += "." + ext;
    return result;
}

}  // namespace dorvik::import_naming
