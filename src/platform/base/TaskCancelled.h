#pragma once
// The failure of work that stopped because its owner cancelled it, thrown by every layer (the stop flag's
// check throws it). Callers that show errors treat it as "nothing to report": the user asked for it.
#include <stdexcept>

namespace dorvik {

class TaskCancelled : public std::runtime_error {
public:
    TaskCancelled() : std::runtime_error("Cancelled") {}
};

}  // namespace dorvik
