#include "export/ProxyInvariant.h"

#include "model/ProjectCache.h"
#include "platform/base/StandardPath.h"

#include <array>
#include <string_view>

namespace dorvik::ProxyInvariant {

namespace fs = std::filesystem;

namespace {

// The current cache folder and the legacy one.
constexpr std::array<std::string_view, 2> kCacheFolderNames{project_cache::kFolderName,
                                                             project_cache::kLegacyFolderName};

bool isCacheFolderName(const fs::path& component) {
    for (auto name : kCacheFolderNames) {
        if (component.native() == name) return true;
    }
    return false;
}

}  // namespace

Violation::Violation(fs::path resolved)
    : KindedError(Kind::sourcePathResolvesUnderProxiesCache, "Export blocked: " + resolved.string() +
                         " resolves under a cache /proxies/ directory. Exports must read source bytes, never proxies."),
      path_(std::move(resolved)) {}

void check(const fs::path& source) {
    // ".." is taken away before the links are followed, so a path that climbs out of a proxies folder is judged
    // by where it ends up.
    const fs::path resolved = paths::standardized(fs::absolute(source).lexically_normal());
    fs::path previous;
    for (const auto& component : resolved) {
        if (component == project_cache::folderOf(project_cache::Kind::proxies) && isCacheFolderName(previous))
            throw Violation(resolved);
        previous = component;
    }
}

}  // namespace dorvik::ProxyInvariant
