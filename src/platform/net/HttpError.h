#pragma once
// A request that brought no usable answer. The sentence is the transport's own description; the kind says
// whether the network could not be reached at all (the set a caller may treat as "offline").
#include "platform/base/KindedError.h"

#include <cstdint>
#include <string>

namespace dorvik {

enum class HttpErrorKind {
    notConnected,
    connectionLost,
    hostNotFound,
    cannotConnect,
    timedOut,
    cancelled,
    bodyTooLarge,
    tlsFailed,
    noResponse,
    writeFailed,
    unknown,
};

class HttpError : public KindedError<HttpErrorKind> {
public:
    HttpError(Kind kind, const std::string& sentence, std::int64_t cap = 0) : KindedError(kind, sentence), cap_(cap) {}

    // The body cap that was passed (bodyTooLarge only).
    std::int64_t cap() const { return cap_; }

    // The host could not be reached: no network, lost connection, unknown host, refused, timed out.
    bool isUnreachable() const {
        switch (kind()) {
            case Kind::notConnected:
            case Kind::connectionLost:
            case Kind::hostNotFound:
            case Kind::cannotConnect:
            case Kind::timedOut:
                return true;
            default:
                return false;
        }
    }

    static HttpError cancelled() { return {Kind::cancelled, "The request was cancelled."}; }
    static HttpError unknown() { return {Kind::unknown, "The request failed for an unknown reason."}; }

private:
    std::int64_t cap_;
};

}  // namespace dorvik
