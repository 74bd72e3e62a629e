#pragma once
// Renaming that never takes the place of an existing file, also on drives that lack the kernel's no-replace flag
// (through a hard link) or hard links as well (through a claim of the name, see NameClaim).
#include <filesystem>
#include <string>
#include <system_error>

namespace dorvik {

// Gives `from` the name `to` in one step unless `to` exists. Returns the failure: file_exists when the name
// is taken, no_such_file_or_directory when `from` has gone, or another error of the rename; empty on success.
std::error_code renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

// The same for two names in the open folder `folder`, so that a folder swapped after it was opened cannot
// redirect the rename.
std::error_code renameWithoutReplacing(int folder, const std::string& from, const std::string& to) noexcept;

}  // namespace dorvik
