#pragma once
// The file names an import has claimed in its destination folder. Footage folders often live on volumes that
// ignore letter case, so names are compared without it, media files and sidecars alike: a claim never lands
// on a name that differs from one already there only in case.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>

namespace dorvik {

class ImportTargetNames {
public:
    struct Claim {
        std::string name;
        std::optional<std::string> sidecarName;
    };

    // The names of the folder's entries, hidden ones included; a folder that cannot be listed holds none.
    static ImportTargetNames ofFolder(const std::filesystem::path& folder);

    bool taken(const std::string& name) const;
    void reserve(const std::string& name);

    // Claims `preferred` (and `preferredSidecar` for a clip with a sidecar) when both are free; else the first
    // "<stem> (n)" of `ownName` whose name and matching sidecar name are both free.
    Claim claim(const std::string& preferred, const std::optional<std::string>& preferredSidecar,
                const std::string& ownName, const std::optional<std::filesystem::path>& sidecar);

private:
    std::unordered_set<std::string> keys_;
};

}  // namespace dorvik
