#include "platform/base/StandardPath.h"

#include "platform/base/Text.h"

#include <sys/stat.h>

#include <string>
#include <system_error>
#include <vector>

namespace dorvik::paths {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkExpansions = 40;

// Components of a path in order, without the root and without empty names.
void appendComponents(const fs::path& path, std::vector<std::string>& out) {
    for (const auto& part : path.relative_path()) {
        const std::string name = part.string();
        if (!name.empty()) out.push_back(name);
    }
}

std::string join(const std::vector<std::string>& components) {
    if (components.empty()) return "/";
    std::string result;
    for (const auto& c : components) {
        result += '/';
        result += c;
    }
    return result;
}

}  // namespace

fs::path standardized(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = path;
    if (!absolute.is_absolute()) {
        const fs::path cwd = fs::current_path(ec);
        absolute = (ec ? fs::path("/") : cwd) / path;
    }

    // Remaining components, consumed from the front; a link's target is spliced in where it stood.
    std::vector<std::string> pending;
    appendComponents(absolute, pending);
    std::vector<std::string> resolved;
    int expansions = 0;
    std::size_t next = 0;
    while (next < pending.size()) {
        const std::string name = pending[next++];
        if (name == ".") continue;
        if (name == "..") {
            // `resolved` has no links left, so going up is a plain step back.
            if (!resolved.empty()) resolved.pop_back();
            continue;
        }
        resolved.push_back(name);
        struct stat info {};
        const std::string candidate = join(resolved);
        if (::lstat(candidate.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || expansions >= kMaxLinkExpansions)
            continue;
        const fs::path target = fs::read_symlink(candidate, ec);
        if (ec) continue;
        ++expansions;
        resolved.pop_back();
        if (target.is_absolute()) resolved.clear();
        std::vector<std::string> rest;
        appendComponents(target, rest);
        rest.insert(rest.end(), pending.begin() + static_cast<std::ptrdiff_t>(next), pending.end());
        pending = std::move(rest);
        next = 0;
    }
    return fs::path(join(resolved));
}

bool isSameOrInside(std::string_view path, std::string_view root) {
    if (root.empty()) return false;  // an empty entry must never approve everything
    const std::string p = text::nfc(path);
    std::string r = text::nfc(root);
    if (p == r) return true;
    if (r.empty() || r.back() != '/') r += '/';
    return p.size() > r.size() && p.compare(0, r.size(), r) == 0;
}

}  // namespace dorvik::paths
