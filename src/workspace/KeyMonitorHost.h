#pragma once
// The platform's local key-down monitor, as the workspace installs and removes it. The widget side
// implements it (an application event filter that hands key presses to the workspace's key handler);
// tests use a fake that counts registrations.
#include <cstdint>
#include <optional>

namespace dorvik {

class KeyMonitorHost {
public:
    using Token = std::uint64_t;

    virtual ~KeyMonitorHost() = default;
    // Registers a monitor for key-down events; none when the platform could not register one.
    virtual std::optional<Token> addKeyDownMonitor() = 0;
    virtual void removeMonitor(Token token) = 0;
};

}  // namespace dorvik
