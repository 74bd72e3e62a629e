#pragma once
// The names of the application's temporary files, and how a later run tells its own leftovers from anything
// else in a folder. Every shape carries its writer and a random UUID, which no name a user chooses holds by chance:
// a name of any digits and any six letters is never taken for one of ours. The writer is the process, with short
// tags of its machine and that machine's boot, so that a sweep on any machine that shares the drive tells a writer
// it can judge (one of its own machine) from one it cannot.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik::temporary_name {

// Who wrote a temporary file, as its name tells.
struct Writer {
    std::int64_t pid = 0;
    // Twelve hex digits each, of the machine's id and of its boot id (RunningProcess); empty in names of the earlier
    // shape, which tell the process alone.
    std::string machine;
    std::string boot;

    friend bool operator==(const Writer&, const Writer&) = default;
};

// This process as its names tell it.
const Writer& thisWriter();

// A new file's content before it takes its name: ".tmp.<writer>.<UUID>", then "." and `extension` when one is given
// (without its dot). The writer is "<pid>-<machine>-<boot>".
std::string forNewFile(std::string_view extension = {});

// The replacement of `target` while it is written: ".<name>.tmp-<writer>-<UUID>", the name cut between two characters
// so that the whole stays a valid file name.
std::string forReplacing(const std::filesystem::path& target);

// The writer of a temporary file of either shape, or of the earlier shapes that named the process alone
// (".tmp.<pid>.<UUID>", ".<name>.tmp-<pid>-<UUID>"); none for every other name.
std::optional<Writer> writerOf(std::string_view name);

}  // namespace dorvik::temporary_name
