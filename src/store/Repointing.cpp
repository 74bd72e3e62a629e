/*
 * Puts unsure re-points back to their stored paths in the project it is given, matching clips by
 * id.
 */
#include "store/Repointing.h"

#include "model/Project.h"

#include <unordered_map>

namespace dorvik {

void Repointing::restoreUnsure(Project& project) const {
    if (unsure.empty()) return;
    std::unordered_map<std::string, const Unsure*> byId;
    // For a repeated clip id the first entry wins, as emplace keeps what is there.
    for (const Unsure& u : unsure) byId.emplace(u.clipId, &u);
    project.videos.editEach([&](VideoItem& clip) {
        const auto found = byId.find(clip.id);
        if (found == byId.end()) return false;
        const Unsure& u = *found->second;
        bool changed = false;
        const auto restore = [&changed](auto& field, const auto& repointed, const auto& stored) {
            // With stored A and repointed B, a field holding B returns to A, while one since
            // changed to C stays C.
            if (field != repointed || field == stored) return;
            field = stored;
            changed = true;
        };
        restore(clip.sourcePath, u.repointed.sourcePath, u.stored.sourcePath);
        restore(clip.hdPath, u.repointed.hdPath, u.stored.hdPath);
        restore(clip.sidecarPath, u.repointed.sidecarPath, u.stored.sidecarPath);
        return changed;
    });
}

}  // namespace dorvik
