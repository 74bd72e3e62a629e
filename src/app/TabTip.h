#pragma once
// The onboarding tip of each workspace, keyed by the workspace's raw value.
#include "model/DorvikMode.h"

#include <QString>

namespace dorvik {

struct TabTip {
    QString symbol;  // symbol name of the shared icon table
    QString text;
};

TabTip tabTipFor(DorvikMode mode);

}  // namespace dorvik
