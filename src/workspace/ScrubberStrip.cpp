/*
 * Turns one snapshot of the window's state into what the timeline controls show; the markers are
 * copies, so they don't depend on the clip afterwards.
 */
#include "workspace/ScrubberStrip.h"

namespace dorvik::scrubber_strip {

Rows rows(const Inputs& in) {
    Rows r;
    r.showEditingBar = in.activeSubclip != nullptr;
    if (in.selectedVideo && !in.selectedVideo->subclips.empty()) {
        r.showMarkers = true;
        r.markers = in.selectedVideo->subclips;
    }
    r.markerDuration = in.duration;
    r.activeSubclipId = in.activeSubclipId;
    r.scrubber = {in.currentTime, in.duration, in.draftIn, in.draftOut};
    r.outBracketDraggable = in.selectedVideo != nullptr;
    // Negative rates count as playing too: -1 gives true, only 0 gives false.
    r.isPlaying = in.rate != 0;
    r.transportTime = in.activeRangePosition;
    r.transportDuration = in.activeRangeDuration;
    return r;
}

}  // namespace dorvik::scrubber_strip
