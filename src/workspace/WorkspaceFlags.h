#pragma once
// What fills the open project's window: the import or output screen over the workspace, the output's mode,
// the shortcuts overlay and the tip row's dismissals.
#include "model/OutputSubMode.h"
#include "platform/Observed.h"

namespace dorvik {

class WorkspaceFlags : public ObservedState {
public:
    using ObservedState::ObservedState;

    Observed<bool> isImporting{this};
    Observed<bool> isExporting{this};
    Observed<OutputSubMode> outputSubMode{this, OutputSubMode::export_};
    Observed<bool> showShortcuts{this};
    Observed<int> tabTipNonce{this};
};

}  // namespace dorvik
