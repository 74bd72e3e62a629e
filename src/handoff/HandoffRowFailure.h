#pragma once
// One hand-off row that did not produce its media file, with the sentence shown for it.
#include "model/Hasher.h"
#include "model/Subclip.h"
#include "model/VideoItem.h"

#include <string>

namespace dorvik {

struct HandoffRowFailure {
    std::string videoId;        // the clip or subclip
    std::string videoFileName;  // the clip's file name, or the subclip's label or "Subclip <creationIndex>"
    std::string error;          // "Cancelled" for a row refused because the run was cancelled
    bool cancelled = false;

    // The failure of a whole-clip row and of a standalone-subclip row, named as the screens show them.
    static HandoffRowFailure forClip(const VideoItem& clip, std::string error, bool cancelled) {
        return {clip.id, clip.fileName, std::move(error), cancelled};
    }
    static HandoffRowFailure forSubclip(const Subclip& subclip, std::string error, bool cancelled) {
        return {subclip.id, subclip.label ? *subclip.label : "Subclip " + std::to_string(subclip.creationIndex),
                std::move(error), cancelled};
    }

    friend bool operator==(const HandoffRowFailure&, const HandoffRowFailure&) = default;
};

BOOST_DESCRIBE_STRUCT(HandoffRowFailure, (), (videoId, videoFileName, error, cancelled))

}  // namespace dorvik

template <>
struct std::hash<dorvik::HandoffRowFailure> : dorvik::DescribedHash<dorvik::HandoffRowFailure> {};
