#pragma once
// What opening a moved or copied project did to its copied clips that lay outside its own media folder
// (own_media_folder::repointMovedClips), and what the store keeps of it while the project is open: the re-points not
// to be saved, and the clips whose found files are not their own, which nothing plays, exports or hands off.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct Project;

struct Repointing {
    // Where a clip's file and its companions lie: what a re-point changes.
    struct Place {
        std::string sourcePath;
        std::optional<std::string> hdPath;
        std::optional<std::string> sidecarPath;
        friend bool operator==(const Place&, const Place&) = default;
    };
    // A clip re-pointed on the strength of its size alone (no fingerprint recorded, its stored file gone): used while
    // the project is open, never saved, so that its stored place counts again once it is back (a card mounted again).
    struct Unsure {
        std::string clipId;
        Place stored;
        Place repointed;
        friend bool operator==(const Unsure&, const Unsure&) = default;
    };
    // A copied clip for which a file was found, at its stored path or at its place in the own media folder, but none
    // that is its own. It keeps its stored path.
    struct Foreign {
        std::string clipId;
        std::string sourcePath;  // the stored path it keeps
        std::string fileName;
        friend bool operator==(const Foreign&, const Foreign&) = default;
    };

    std::size_t sure = 0;  // clips re-pointed to a file that matched their fingerprint: saved
    std::vector<Unsure> unsure;
    std::vector<Foreign> foreign;

    bool changed() const { return sure > 0 || !unsure.empty(); }

    // `project` as a save writes it: each unsure re-point that still stands (field by field) is written as stored.
    void restoreUnsure(Project& project) const;
};

}  // namespace dorvik
