#include "model/FileNameSafety.h"

namespace dorvik {

bool isSafeIdentifier(std::string_view id) noexcept {
    if (id.empty() || id == "." || id == "..") return false;
    return id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool isSafeRelativePath(std::string_view path) noexcept {
    if (path.empty() || path.size() > 1024 || path.front() == '/') return false;
    if (path.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::filesystem::path lexicallyStandardised(const std::filesystem::path& path) {
    std::filesystem::path p = path.is_absolute() ? path : std::filesystem::absolute(path);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool isPathInsideRoot(const std::filesystem::path& candidate, const std::filesystem::path& root) {
    const std::string rootPath = lexicallyStandardised(root).string();
    const std::string prefix = rootPath.back() == '/' ? rootPath : rootPath + "/";
    const std::string candidatePath = lexicallyStandardised(candidate).string();
    if (candidatePath == rootPath) return false;
    return candidatePath.starts_with(prefix);
}

std::optional<int64_t> snapRotationDegrees(std::optional<int64_t> degrees) noexcept {
    if (!degrees) return std::nullopt;
    int64_t r = *degrees % 360;
    if (r < 0) r += 360;
    if (r >= 45 && r <= 134) return 90;
    if (r >= 135 && r <= 224) return 180;
    if (r >= 225 && r <= 315) return 270;
    return 0;
}

}  // namespace dorvik
