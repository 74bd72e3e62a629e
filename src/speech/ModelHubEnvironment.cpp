/*
 * Removes a fixed list of environment variables; the removal is passed in, so the walk works with
 * any callback.
 */
#include "speech/ModelHubEnvironment.h"

#include <cstdlib>
#include <mutex>

namespace dorvik::ModelHubEnvironment {

void removeEach(const std::function<void(const char*)>& unset) {
    for (const char* name : kVariables) unset(name);
}

void clear() {
    static std::once_flag once;
    std::call_once(once, [] { removeEach([](const char* name) { ::unsetenv(name); }); });
}

}  // namespace dorvik::ModelHubEnvironment
