#include "speech/ModelIntegrityManifests.h"

#include "speech/ModelManifestReader.h"

namespace dorvik {

void ModelIntegrityManifests::add(Kind kind, std::string key, ModelIntegrityManifest manifest) {
    table_.insert_or_assign(std::pair{kind, std::move(key)}, std::move(manifest));
}

const ModelIntegrityManifest* ModelIntegrityManifests::manifest(Kind kind, std::string_view key) const {
    const auto found = table_.find(std::pair{kind, std::string(key)});
    return found == table_.end() ? nullptr : &found->second;
}

const ModelIntegrityManifests& ModelIntegrityManifests::compiledIn() {
    // A build whose data does not read is broken: fail loudly at the first lookup rather than load unpinned.
    static const ModelIntegrityManifests table = ModelManifestReader::read(compiledInManifestText());
    return table;
}

}  // namespace dorvik
