/*
 * Builds the message for each kind of guard failure and keeps the raw detail beside it.
 */
#include "speech/HubFilenameGuardError.h"

#include "platform/base/Text.h"

namespace dorvik {
namespace {

std::string sentence(HubFilenameGuardErrorKind kind, const std::string& detail) {
    using Kind = HubFilenameGuardErrorKind;
    switch (kind) {
        case Kind::unsafeFilename:
            // The name is the hub's: a NUL in it would end the message, other controls would garble it.
            return "Refused to download the model: the repository listed an unsafe filename (" +
                   text::escapeControlBytes(detail) +
                   ") that would write outside the model cache.";
        case Kind::listingUnavailable:
            return "Could not verify the model repository's file listing before download: " + detail;
        case Kind::networkUnavailable:
            return "Could not reach the network to verify the model repository's file listing: " + detail;
        case Kind::oversizedListing:
            return "Refused to download the model: the repository listing response was larger than expected (" + detail +
                   ").";
    }
    // Reached only for a value outside the enumerators. With no default case, compilers can warn
    // when a new kind is left out.
    return {};
}

}  // namespace

// The base is initialised before detail_, so sentence reads detail before it is moved from.
// detail_ keeps the text unescaped.
HubFilenameGuardError::HubFilenameGuardError(Kind kind, std::string detail)
    : KindedError(kind, sentence(kind, detail)), detail_(std::move(detail)) {}

}  // namespace dorvik
