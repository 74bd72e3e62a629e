#include "handoff/PackageFolder.h"

#include "model/FileNameSafety.h"
#include "platform/base/DriveNames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace dorvik::SelectsHandoff {

namespace fs = std::filesystem;

namespace {

constexpr int kLastNumber = 999;

std::string numbered(const std::string& name, long long n) {
    return name + " (" + std::to_string(n) + ")";
}

}  // namespace

void requireContained(const fs::path& child, const fs::path& parent) {
    const std::string& childText = child.native();
    const std::string& parentText = parent.native();
    const std::string prefix = parentText.ends_with('/') ? parentText : parentText + "/";
    if (childText != parentText && childText.starts_with(prefix)) return;
    throw ContainmentError::escapesDestination(child, parent);
}

std::optional<ReservedFolder> tryCreatePackageFolder(const std::string& name, const OpenFolder& destination) {
    const fs::path root = lexicallyStandardised(destination.path());
    const fs::path candidate = lexicallyStandardised(root / name);
    requireContained(candidate, root);
    // One plain name below the destination, never a walk through what lies in it.
    const fs::path relative = candidate.lexically_relative(root);
    if (std::distance(relative.begin(), relative.end()) != 1)
        throw fs::filesystem_error("create package folder", candidate,
                                   std::make_error_code(std::errc::invalid_argument));
    const std::string made = relative.string();
    // mkdir alone, without parents: whoever creates the folder owns the name, and a taken name shows as EEXIST
    // whether a folder or a plain file holds it.
    if (::mkdirat(destination.fd(), made.c_str(), 0777) == 0)
        return ReservedFolder{candidate, destination.openBelowNoLinks(made)};
    const std::error_code error(errno, std::generic_category());
    if (error == std::errc::file_exists) return std::nullopt;
    // A drive that cannot hold a character of the name says so in words that do not name it.
    const std::string refused = drive_names::refusalReason(root, made, error);
    if (!refused.empty()) throw std::runtime_error(candidate.string() + ": " + refused);
    throw fs::filesystem_error("create package folder", candidate, error);
}

ReservedFolder reservePackageFolder(const std::string& name, const OpenFolder& destination, SecondsClock now) {
    if (auto folder = tryCreatePackageFolder(name, destination)) return std::move(*folder);
    for (int n = 2; n <= kLastNumber; ++n) {
        if (auto folder = tryCreatePackageFolder(numbered(name, n), destination)) return std::move(*folder);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
    if (auto folder = tryCreatePackageFolder(numbered(name, seconds), destination)) return std::move(*folder);
    throw ContainmentError::couldNotReserveFolder(name);
}

}  // namespace dorvik::SelectsHandoff
