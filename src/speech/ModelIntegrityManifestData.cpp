// Written by scripts/generate-model-manifests.py from scripts/model-manifests.json; do not edit.
#include "speech/ModelIntegrityManifests.h"

namespace dorvik {

std::string_view compiledInManifestText() {
    return R"manifests({
 "manifests": []
})manifests";
}

}  // namespace dorvik
