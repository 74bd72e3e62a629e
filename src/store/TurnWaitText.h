#pragma once
// What the window says while opening, saving or closing a project waits for its turn (TurnFile): whom it waits for,
// and, where that holder's end cannot be seen from here, how long a turn it left can stand.
#include "platform/base/TurnFile.h"

#include <QString>

#include <filesystem>

namespace dorvik {

QString turnWaitText(const TurnWait& wait, const std::filesystem::path& projectFile);

}  // namespace dorvik
