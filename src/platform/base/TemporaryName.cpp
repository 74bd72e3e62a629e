#include "platform/base/TemporaryName.h"

#include "platform/base/Uuid.h"

#include <unistd.h>

#include <charconv>

namespace dorvik::temporary_name {
namespace {

constexpr std::string_view kNewFile = ".tmp.";
constexpr std::string_view kReplacing = ".tmp-";
constexpr std::size_t kUuidLength = 36;
// Room for the marker, a process id and a UUID within the 255 bytes of a name.
constexpr std::size_t kLongestReplacedName = 200;

std::optional<std::int64_t> processId(std::string_view digits) {
    if (digits.empty() || digits.size() > 10 || digits.front() == '0') return std::nullopt;
    std::int64_t pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

std::string forNewFile(std::string_view extension) {
    std::string name = std::string(kNewFile) + std::to_string(::getpid()) + "." + newUuidString();
    if (!extension.empty()) name += "." + std::string(extension);
    return name;
}

std::string forReplacing(const std::filesystem::path& target) {
    return "." + target.filename().string().substr(0, kLongestReplacedName) + std::string(kReplacing) +
           std::to_string(::getpid()) + "-" + newUuidString();
}

std::optional<std::int64_t> writerOf(std::string_view name) {
    // ".tmp.<pid>.<UUID>" with nothing after it or "." and an extension.
    if (name.starts_with(kNewFile)) {
        const std::string_view rest = name.substr(kNewFile.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view tail = rest.substr(dot + 1);
        if (tail.size() < kUuidLength || !isUuidString(tail.substr(0, kUuidLength))) return std::nullopt;
        if (tail.size() > kUuidLength && tail[kUuidLength] != '.') return std::nullopt;
        return processId(rest.substr(0, dot));
    }
    // ".<name>.tmp-<pid>-<UUID>"
    if (!name.starts_with('.') || name.size() < kUuidLength) return std::nullopt;
    const std::string_view uuid = name.substr(name.size() - kUuidLength);
    const std::string_view head = name.substr(0, name.size() - kUuidLength);
    if (!isUuidString(uuid) || !head.ends_with('-')) return std::nullopt;
    const std::size_t marker = head.rfind(kReplacing);
    if (marker == std::string_view::npos || marker < 2) return std::nullopt;
    return processId(head.substr(marker + kReplacing.size(), head.size() - 1 - marker - kReplacing.size()));
}

}  // namespace dorvik::temporary_name
