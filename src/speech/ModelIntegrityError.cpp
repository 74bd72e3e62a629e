/*
 * Turns a failed model check into an exception whose message is a full sentence, while the kind,
 * path and byte counts stay readable on their own. The public constructor and the size-mismatch
 * factory both end in the private four-argument constructor, which is where the sentence is made.
 */
#include "speech/ModelIntegrityError.h"

namespace dorvik {
namespace {

std::string sentence(ModelIntegrityErrorKind kind, const std::string& path, std::int64_t expected, std::int64_t actual) {
    using Kind = ModelIntegrityErrorKind;
    switch (kind) {
        case Kind::pathEscapesRoot:
            return "Model integrity check refused " + path + ": it resolves outside the model cache root.";
        case Kind::notARegularFile:
            return "Model integrity check refused " + path + ": not a regular file (symlink or directory).";
        case Kind::missingFile:
            return "Model integrity check failed: " + path + " is in the manifest but missing on disk.";
        case Kind::sizeMismatch:
            return "Model integrity check failed: " + path + " is " + std::to_string(actual) +
                   " bytes, manifest expects " + std::to_string(expected) + ".";
        case Kind::hashMismatch:
            return "Model integrity check failed: " + path + " does not match its manifest SHA-256.";
        case Kind::unexpectedFile:
            return "Model integrity check failed: " + path + " exists on disk but is not in the manifest.";
    }
    return {};
}

}  // namespace

// The sentence prints the counts for a size mismatch alone, so the other kinds pass 0 for both.
ModelIntegrityError::ModelIntegrityError(Kind kind, std::string path) : ModelIntegrityError(kind, std::move(path), 0, 0) {}

// The base is initialised before the members, so the sentence reads path before it is moved into
// path_.
ModelIntegrityError::ModelIntegrityError(Kind kind, std::string path, std::int64_t expected, std::int64_t actual)
    : KindedError(kind, sentence(kind, path, expected, actual)), path_(std::move(path)), expected_(expected), actual_(actual) {}

ModelIntegrityError ModelIntegrityError::sizeMismatch(std::string path, std::int64_t expected, std::int64_t actual) {
    return {Kind::sizeMismatch, std::move(path), expected, actual};
}

}  // namespace dorvik
