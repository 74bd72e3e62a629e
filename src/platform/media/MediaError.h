#pragma once
// The error of the media layer: a kind to branch on and a complete sentence to show.
#include "platform/base/KindedError.h"

#include <string>

namespace dorvik {

enum class MediaErrorKind {
    cannotOpen,         // missing, unreadable or not media
    noVideoTrack,       // the operation needs a picture and there is none
    unsupportedStream,  // a stream the output container cannot carry as it is
    invalidArgument,    // a bad range, size or option
    decodeFailed,
    encodeFailed,
    writeFailed,
};

class MediaError : public KindedError<MediaErrorKind> {
public:
    MediaError(Kind kind, const std::string& message) : KindedError(kind, message) {}
};

}  // namespace dorvik
