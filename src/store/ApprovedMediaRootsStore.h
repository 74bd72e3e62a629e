#pragma once
// Remembers, per project file, the folders (or single files) the user approved as sources of the
// project's media: the allow-list that MediaSourceGuard checks before a long run reads a clip.
// Kept in memory and mirrored whole to one compact JSON file after every change. Used on the GUI
// thread only; its file is read and written synchronously inside the calls.
#include "store/JsonMirrorFile.h"
#include "store/ProjectStoreServices.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvik {

class ApprovedMediaRootsStore : public ProjectStoreServices::MediaRoots {
public:
    // The given file, used as it is; nothing is created. The application's is "approved-media-roots.json" in
    // its application-support folder.
    explicit ApprovedMediaRootsStore(std::filesystem::path file);

    // Adds the standardised root to the standardised project's list and writes the file, unless the
    // list holds it already. `projectFilePath` is the project file itself, not its folder.
    void approveRoot(const std::filesystem::path& root, const std::string& projectFilePath) override;

    // The roots approved for the project file reached by this path (after standardisation), in the
    // order of approval; empty when there are none.
    std::vector<std::string> roots(std::string_view projectFilePath) const override;

    const std::filesystem::path& file() const { return mirror_.file(); }

private:
    using Entry = std::pair<std::string, std::vector<std::string>>;

    Entry* find(std::string_view key);
    const Entry* find(std::string_view key) const;

    JsonMirrorFile mirror_;
    // Project path → roots; keys and roots compare under canonical equivalence, so a vector, not a map.
    std::vector<Entry> rootsByProject_;
};

}  // namespace dorvik
