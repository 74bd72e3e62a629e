#pragma once
// The selected clip's filmstrip: its frames as they are found or made, and the task making them.
#include "platform/Observed.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class StopFlag;

class FilmstripState : public ObservedState {
public:
    using ObservedState::ObservedState;

    // The frames shown, and the source frames they were cut from.
    Observed<std::vector<std::filesystem::path>> framePaths{this};
    Observed<std::vector<std::filesystem::path>> sourceFramePaths{this};
    Observed<bool> generating{this};
    // The stop flag of the running filmstrip task; raised when another clip is selected.
    Observed<std::shared_ptr<StopFlag>> task{this};
    // The clip the frames belong to.
    Observed<std::optional<std::string>> videoId{this};
};

}  // namespace dorvik
