#pragma once
// What the strip of timeline controls under the review player shows, worked out from the window's state:
// the editing bar and the subclip markers when they apply, the scrubber over the whole clip with the draft
// brackets, and the transport row, which counts within the active subclip. Its controls drive the player
// through the transport (Transport.h).
#include "model/Subclip.h"
#include "model/VideoItem.h"
#include "review_ui/ScrubBarLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvik {

namespace scrubber_strip {

struct Inputs {
    const VideoItem* selectedVideo = nullptr;
    const Subclip* activeSubclip = nullptr;  // resolved within the selected clip
    std::optional<std::string> activeSubclipId;
    std::optional<double> draftIn, draftOut;
    double currentTime = 0, duration = 0;    // the player's, over the whole clip
    float rate = 0;
    double activeRangePosition = 0, activeRangeDuration = 0;
};

struct Rows {
    bool showEditingBar = false;
    bool showMarkers = false;
    std::vector<Subclip> markers;  // the selected clip's subclips in stored order
    double markerDuration = 0;
    std::optional<std::string> activeSubclipId;
    scrub_bar::Values scrubber;
    // The in bracket can always be dragged; the out bracket needs a clip to keep it within.
    bool outBracketDraggable = false;
    bool isPlaying = false;
    double transportTime = 0, transportDuration = 0;
};

Rows rows(const Inputs& in);

}  // namespace scrubber_strip
}  // namespace dorvik
