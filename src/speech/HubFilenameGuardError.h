#pragma once
// Why the listing guard stopped a speaker-model load; equal when kind and detail are equal.
#include "platform/base/KindedError.h"

#include <string>

namespace dorvik {

enum class HubFilenameGuardErrorKind { unsafeFilename, listingUnavailable, networkUnavailable, oversizedListing };

class HubFilenameGuardError : public KindedError<HubFilenameGuardErrorKind> {
public:
    HubFilenameGuardError(Kind kind, std::string detail);
    const std::string& detail() const { return detail_; }
    bool operator==(const HubFilenameGuardError& other) const { return kind() == other.kind() && detail_ == other.detail_; }

private:
    std::string detail_;
};

}  // namespace dorvik
