#pragma once
// One hand-off row that produced its media file in the package.
#include <optional>
#include <string>
#include <vector>
#include "model/Hasher.h"

namespace dorvik {

struct HandoffRowOutcome {
    std::string videoId;  // the clip or subclip handed off
    std::string destinationPath;
    std::optional<std::string> hdPath;  // set when the HD copy was made
    // What the written files left out or changed, each sentence once (pictures no decoder can give, sound mixed to
    // another layout); shown under the row.
    std::vector<std::string> notes = {};

    friend bool operator==(const HandoffRowOutcome&, const HandoffRowOutcome&) = default;
};

BOOST_DESCRIBE_STRUCT(HandoffRowOutcome, (), (videoId, destinationPath, hdPath, notes))

}  // namespace dorvik

template <>
struct std::hash<dorvik::HandoffRowOutcome> : dorvik::DescribedHash<dorvik::HandoffRowOutcome> {};
