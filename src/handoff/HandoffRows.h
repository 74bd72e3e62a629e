#pragma once
// The two kinds of hand-off row: a whole clip copied or transcoded into the package, and a standalone subclip
// extracted with its handles as a new clip. Each runs on the GUI thread, suspends only while media work runs
// elsewhere, appends exactly one entry to the state's succeeded or failed list (and on success one package
// clip) and never throws. The run has already counted the row in `sequenceNumber`; `rowIndex` is its position.
#include "handoff/HandoffRunState.h"

#include <QCoro/QCoroTask>

namespace dorvik::HandoffRows {

QCoro::Task<> copyWholeClipRow(HandoffRunState& state, const HandoffClip& clip);

QCoro::Task<> extractSubclipRow(HandoffRunState& state, const HandoffClip& clip, const Subclip& subclip);

}  // namespace dorvik::HandoffRows
