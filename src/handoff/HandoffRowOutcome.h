#pragma once
// One hand-off row that produced its media file in the package.
#include <optional>
#include <string>
#include "model/Hasher.h"

namespace dorvik {

struct HandoffRowOutcome {
    std::string videoId;  // the clip or subclip handed off
    std::string destinationPath;
    std::optional<std::string> hdPath;  // set when the HD copy was made

    friend bool operator==(const HandoffRowOutcome&, const HandoffRowOutcome&) = default;
};

BOOST_DESCRIBE_STRUCT(HandoffRowOutcome, (), (videoId, destinationPath, hdPath))

}  // namespace dorvik

template <>
struct std::hash<dorvik::HandoffRowOutcome> : dorvik::DescribedHash<dorvik::HandoffRowOutcome> {};
