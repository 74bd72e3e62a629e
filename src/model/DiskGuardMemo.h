#pragma once
// What the last load or save of a project file left on disk: the file's identity and the counts that the disk
// guard compares. While the file keeps that identity, the guard takes the counts from here instead of reading
// and decoding the whole file again; a file changed or replaced on disk is read as before. One memo belongs
// to one caller that runs its file calls one at a time (ProjectFileIO); it is not synchronised.
#include "platform/base/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace dorvik {

class DiskGuardMemo {
public:
    struct Counts {
        std::int64_t videos = 0;
        std::int64_t subclips = 0;
    };

    // The counts remembered for `file` (an absolute path) when the file it names now still has the identity
    // they were remembered with.
    std::optional<Counts> countsIfUnchanged(const std::filesystem::path& file) const;

    // Remembers that `file` holds `counts` in the state `identity`; an absent identity forgets instead.
    void remember(const std::filesystem::path& file, const std::optional<FileIdentity>& identity, Counts counts);
    // Forgets what was remembered about `file`.
    void forget(const std::filesystem::path& file);

    // How many times the guard read a file because the memo did not know it as it is now.
    std::size_t guardReads() const { return guardReads_; }
    void countGuardRead() { ++guardReads_; }

private:
    struct Entry {
        std::filesystem::path file;
        FileIdentity identity;
        Counts counts;
    };
    std::optional<Entry> entry_;
    std::size_t guardReads_ = 0;
};

}  // namespace dorvik
