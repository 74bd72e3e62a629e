#include "handoff/HandoffRows.h"

namespace dorvik::HandoffRows {

// Placeholders until the rows are built: every row fails with one sentence.
QCoro::Task<> copyWholeClipRow(HandoffRunState& state, const HandoffClip& clip) {
    state.failed.push_back(HandoffRowFailure::forClip(clip.video, "Whole-clip hand-off is not available yet.", false));
    co_return;
}

QCoro::Task<> extractSubclipRow(HandoffRunState& state, const HandoffClip& clip, const Subclip& subclip) {
    (void)clip;
    state.failed.push_back(HandoffRowFailure::forSubclip(subclip, "Subclip hand-off is not available yet.", false));
    co_return;
}

}  // namespace dorvik::HandoffRows
