/*
 * Builds the names of temporary files and reads the writer back out of them. Both builders join a
 * marker, the process's writer text and a new UUID, so the shapes written here and the checks in
 * writerOf must change together. Parsing settles the marker and the UUID first, then hands the
 * text between them to parseWriter; a name that fails a step yields no writer.
 */
#include "platform/base/TemporaryName.h"

#include "platform/base/FittedName.h"
#include "platform/base/RunningProcess.h"
#include "platform/base/Uuid.h"

#include <charconv>
#include <cstdio>

namespace dorvik::temporary_name {
namespace {

constexpr std::string_view kNewFile = ".tmp.";
constexpr std::string_view kReplacing = ".tmp-";
constexpr std::size_t kUuidLength = 36;
constexpr std::size_t kTagLength = 12;
// Room for the marker, the writer and a UUID within the 255 bytes of a name.
constexpr std::size_t kLongestReplacedName = 170;

// Twelve hex digits of an id (FNV-1a): enough to tell the machines sharing a drive, and their boots, apart.
std::string tagOf(std::string_view id) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : id) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[kTagLength + 1] = {};
    // The mask keeps the low 48 bits and the format pads with zeros, so even a small value gives
    // 12 digits; a shorter tag would fail isTag when the name is read back.
    std::snprintf(text, sizeof text, "%012llx", static_cast<unsigned long long>(hash & 0xffffffffffffull));
    return text;
}

std::string writerText() {
    const Writer& writer = thisWriter();
    return std::to_string(writer.pid) + "-" + writer.machine + "-" + writer.boot;
}

std::optional<std::int64_t> processId(std::string_view digits) {
    if (digits.empty() || digits.size() > 10 || digits.front() == '0') return std::nullopt;
    std::int64_t pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // from_chars stops at the first character that is no digit, so "12a" parses as 12 with `end`
    // short of the text and is refused.
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

bool isTag(std::string_view text) {
    return text.size() == kTagLength &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// "<pid>" (the earlier shape) or "<pid>-<machine>-<boot>".
std::optional<Writer> parseWriter(std::string_view text) {
    const std::size_t dash = text.find('-');
    const std::optional<std::int64_t> pid = processId(text.substr(0, dash));
    if (!pid) return std::nullopt;
    if (dash == std::string_view::npos) return Writer{*pid, {}, {}};
    const std::string_view tags = text.substr(dash + 1);
    // Two tags and their dash make 25 characters, the dash at index 12; testing the length first
    // keeps that index in range.
    if (tags.size() != 2 * kTagLength + 1 || tags[kTagLength] != '-') return std::nullopt;
    const std::string_view machine = tags.substr(0, kTagLength);
    const std::string_view boot = tags.substr(kTagLength + 1);
    if (!isTag(machine) || !isTag(boot)) return std::nullopt;
    return Writer{*pid, std::string(machine), std::string(boot)};
}

}  // namespace

const Writer& thisWriter() {
    static const Writer writer = [] {
        const RunningProcess& process = RunningProcess::self();
        return Writer{process.pid, tagOf(process.machine), tagOf(process.boot)};
    }();
    return writer;
}

std::string forNewFile(std::string_view extension) {
    std::string name = std::string(kNewFile) + writerText() + "." + newUuidString();
    if (!extension.empty()) name += "." + std::string(extension);
    return name;
}

// With a ten-digit pid the writer takes 36 bytes, so the longest name is 1 + 170 + 5 + 36 + 1 + 36
// = 249 bytes.
std::string forReplacing(const std::filesystem::path& target) {
    return "." + std::string(fitted_name::utf8Prefix(target.filename().string(), kLongestReplacedName)) +
           std::string(kReplacing) + writerText() + "-" + newUuidString();
}

std::optional<Writer> writerOf(std::string_view name) {
    // ".tmp.<writer>.<UUID>" with nothing after it or "." and an extension.
    if (name.starts_with(kNewFile)) {
        const std::string_view rest = name.substr(kNewFile.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view tail = rest.substr(dot + 1);
        if (tail.size() < kUuidLength || !isUuidString(tail.substr(0, kUuidLength))) return std::nullopt;
        if (tail.size() > kUuidLength && tail[kUuidLength] != '.') return std::nullopt;
        return parseWriter(rest.substr(0, dot));
    }
    // ".<name>.tmp-<writer>-<UUID>"
    if (!name.starts_with('.') || name.size() < kUuidLength) return std::nullopt;
    const std::string_view uuid = name.substr(name.size() - kUuidLength);
    const std::string_view head = name.substr(0, name.size() - kUuidLength);
    if (!isUuidString(uuid) || !head.ends_with('-')) return std::nullopt;
    // The last marker counts, because the replaced name may itself contain ".tmp-".
    const std::size_t marker = head.rfind(kReplacing);
    if (marker == std::string_view::npos || marker < 2) return std::nullopt;
    // The extra 1 leaves out the dash before the UUID: for the head ".x.tmp-42-" the marker is at
    // 2 and 10 - 1 - 2 - 5 = 2 characters remain, "42".
    return parseWriter(head.substr(marker + kReplacing.size(), head.size() - 1 - marker - kReplacing.size()));
}

}  // namespace dorvik::temporary_name
