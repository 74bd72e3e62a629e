#pragma once
// The names of the application's temporary files, and how a later run tells its own leftovers from anything
// else in a folder. Every shape carries the writing process and a random UUID, which no name a user chooses
// holds by chance: a name of any digits and any six letters is never taken for one of ours.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik::temporary_name {

// A new file's content before it takes its name: ".tmp.<pid>.<UUID>", then "." and `extension` when one is given
// (without its dot).
std::string forNewFile(std::string_view extension = {});

// The replacement of `target` while it is written: ".<name>.tmp-<pid>-<UUID>", the name cut so that the whole
// stays a valid file name.
std::string forReplacing(const std::filesystem::path& target);

// The process that wrote a temporary file of either shape; none for every other name.
std::optional<std::int64_t> writerOf(std::string_view name);

}  // namespace dorvik::temporary_name
