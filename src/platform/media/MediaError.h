#pragma once
// The error of the media layer: a kind to branch on and a complete sentence to show.
#include <stdexcept>
#include <string>

namespace dorvik {

class MediaError : public std::runtime_error {
public:
    enum class Kind {
        cannotOpen,         // missing, unreadable or not media
        noVideoTrack,       // the operation needs a picture and there is none
        unsupportedStream,  // a stream the output container cannot carry as it is
        invalidArgument,    // a bad range, size or option
        decodeFailed,
        encodeFailed,
        writeFailed,
    };

    MediaError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace dorvik
