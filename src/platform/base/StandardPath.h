#pragma once
// Standardised paths: the one form in which approved media folders and media sources are stored
// and compared, so that a path reached through a link, a "..", or a trailing "/" still matches.
#include <filesystem>
#include <string_view>

namespace dorvik::paths {

// The path made absolute (against the current folder), with symbolic links resolved, "." and ".."
// removed and no trailing "/"; the file-system root stays "/". Links are resolved as far as the path
// exists; the part that does not exist (yet) is taken as written. Never fails: a component that
// cannot be inspected, or a chain of more than 40 links, is kept as it is.
std::filesystem::path standardized(const std::filesystem::path& path);

// True when `path` equals `root` or continues it after a "/" (whole components only: /a/b does not
// contain /a/bc). Both are taken as standardised texts; canonically equivalent texts count as equal.
bool isSameOrInside(std::string_view path, std::string_view root);

}  // namespace dorvik::paths
