#pragma once
// The ways drives answer the calls only some of them take, played on any disk through DriveCalls: a test that runs
// once per kind shows a write lands on every drive that can rename at all.
#include "platform/base/DriveCalls.h"

#include <cerrno>

namespace dorvik::test {

struct DriveKind {
    const char* what;
    DriveCalls::Refusals refusals;
};

inline constexpr DriveKind kDriveKinds[] = {
    {"a disk with every call", {}},
    {"a share without the no-replace flag", {.renameNoReplace = EINVAL}},
    {"a FAT or exFAT drive: no flag, no hard links, no modes, no change of size",
     {.renameNoReplace = EINVAL, .hardLink = EPERM, .changeMode = ENOSYS, .truncate = EPERM}},
    {"a share answering ENOSYS and EOPNOTSUPP",
     {.renameNoReplace = ENOSYS, .hardLink = EOPNOTSUPP, .changeMode = EPERM}},
};

}  // namespace dorvik::test
