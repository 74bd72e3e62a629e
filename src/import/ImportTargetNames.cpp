/*
 * Keeps the set of lower-cased names in use in a destination folder and hands out free ones.
 * ofFolder fills the set from disk, then each claim checks it and adds its result, so later claims
 * also avoid names whose files are not written yet.
 */
#include "import/ImportTargetNames.h"

#include "import/ImportNaming.h"
#include "platform/base/Text.h"

namespace dorvik {

ImportTargetNames ImportTargetNames::ofFolder(const std::filesystem::path& folder) {
    ImportTargetNames names;
    std::error_code ec;
    // A listing error ends the loop without throwing and keeps the names gathered so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.reserve(it->path().filename().string());
    }
    return names;
}

bool ImportTargetNames::taken(const std::string& name) const { return keys_.contains(text::lowered(name)); }

void ImportTargetNames::reserve(const std::string& name) { keys_.insert(text::lowered(name)); }

ImportTargetNames::Claim ImportTargetNames::claim(const std::string& preferred,
                                                  const std::optional<std::string>& preferredSidecar,
                                                  const std::string& ownName,
                                                  const std::optional<std::filesystem::path>& sidecar) {
    Claim result{preferred, sidecar ? preferredSidecar : std::nullopt};
    if (sidecar && !result.sidecarName) result.sidecarName = sidecar->filename().string();
    // One taken name is enough to drop both, so that the video and its sidecar are renamed
    // together and their stems keep matching.
    if (taken(result.name) || (result.sidecarName && taken(*result.sidecarName))) {
        const std::string ownStem = import_naming::splitName(ownName).first;
        auto sidecarFor = [&](const std::string& name) {
            return import_naming::renamedSidecarName(*sidecar, ownStem, import_naming::splitName(name).first);
        };
        // A candidate counts as taken when the sidecar name derived from it is taken, even if the
        // video name itself is free.
        result.name = import_naming::uniqueName(
            ownName, [&](const std::string& c) { return taken(c) || (sidecar && taken(sidecarFor(c))); });
        if (sidecar) result.sidecarName = sidecarFor(result.name);
    }
    reserve(result.name);
    if (result.sidecarName) reserve(*result.sidecarName);
    return result;
}

}  // namespace dorvik
