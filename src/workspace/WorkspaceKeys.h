#pragma once
// The key table of each workspace that has keys of its own. The review key handler dispatches from them
// and the shortcuts sheet lists them; a workspace without keys has no table.
#include "model/DorvikMode.h"
#include "workspace/KeyTable.h"

namespace dorvik::workspace_keys {

const KeyTable& review();
// The reframe workflow's keys, answered through hooks that stay unset until that workspace exists.
const KeyTable& reframe();
// The table of a workspace; nullptr for one without keys.
const KeyTable* forMode(DorvikMode mode);

}  // namespace dorvik::workspace_keys
