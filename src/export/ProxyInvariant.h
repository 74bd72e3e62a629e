#pragma once
// Deliverables are made from the camera's media, never from the reduced proxies a project keeps in its cache
// folder. Stateless; callable from any thread.
#include "platform/base/KindedError.h"

#include <filesystem>
#include <stdexcept>

namespace dorvik::ProxyInvariant {

// A source whose real location is inside a cache folder's "proxies" folder. what() is the sentence shown.
enum class ViolationKind { sourcePathResolvesUnderProxiesCache };

class Violation : public KindedError<ViolationKind> {
public:
    explicit Violation(std::filesystem::path resolved);
    // The path that was judged: standardised, links resolved.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Throws Violation when the source, standardised and with its links resolved, passes through
// ".qvdorvik-cache/proxies" or ".quivane-cache/proxies" (exact case) at any depth.
void check(const std::filesystem::path& source);

}  // namespace dorvik::ProxyInvariant
