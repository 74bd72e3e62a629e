#pragma once
// The two kinds of hand-off row: a whole clip copied or transcoded into the package, and a standalone subclip
// extracted with its handles as a new clip. Each runs on the GUI thread, suspends only while media work runs
// elsewhere, appends exactly one entry to the state's succeeded or failed list (and on success one package
// clip) and never throws. The run has already counted the row in `sequenceNumber`; `rowIndex` is its position.
// In a run that batches copies (`state.copies`), a whole clip's byte copy may still be waiting to land when its
// row returns, and the waiting copies land before a row writes a file another way (see PackageCopies).
#include "handoff/HandoffRunState.h"

#include <QCoro/QCoroTask>

namespace dorvik::HandoffRows {

QCoro::Task<> copyWholeClipRow(HandoffRunState& state, const HandoffClip& clip);

QCoro::Task<> extractSubclipRow(HandoffRunState& state, const HandoffClip& clip, const Subclip& subclip);

}  // namespace dorvik::HandoffRows
