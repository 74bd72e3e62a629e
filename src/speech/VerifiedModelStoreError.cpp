/*
 * Builds the store's errors, each with its kind, a full sentence and the subject it concerns; only
 * a failed download also carries a detail.
 */
#include "speech/VerifiedModelStoreError.h"

namespace dorvik {

VerifiedModelStoreError VerifiedModelStoreError::noManifest(const std::string& name) {
    return {Kind::noManifest,
            "No integrity manifest is compiled into this build for " + name +
                ", so its files cannot be verified and will not be loaded. Update ModelIntegrityManifests "
                "(scripts/generate-model-manifests.py) to support it.",
            name, {}};
}

VerifiedModelStoreError VerifiedModelStoreError::downloadFailed(const std::string& path, const std::string& detail) {
    // The detail goes in twice, within the sentence and by itself, so that a caller can read it
    // without taking the message apart.
    return {Kind::downloadFailed, "Could not download " + path + " at its pinned revision: " + detail, path, detail};
}

VerifiedModelStoreError VerifiedModelStoreError::reservedFileName(const std::string& path) {
    return {Kind::reservedFileName,
            "Refusing to stage " + path +
                ": its filename is reserved and never legitimately part of a verified model or tokenizer.",
            path, {}};
}

}  // namespace dorvik
