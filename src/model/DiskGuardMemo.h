#pragma once
// What the last load or save of a project file through one caller left on disk: the file's identity, a digest of
// its bytes and the counts that the disk guard compares. The version tells a file changed by anyone else since
// (another instance, another program, a hand edit) from the one this caller knows, so that a save never writes
// over it; while the file keeps that identity, the guard takes the counts from here instead of reading and
// decoding the whole file again. One memo belongs to one caller that runs its file calls one at a time
// (ProjectFileIO); it is not synchronised.
#include "platform/base/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dorvik {

class DiskGuardMemo {
public:
    struct Counts {
        std::int64_t videos = 0;
        std::int64_t subclips = 0;
    };

    // Which bytes a file held: cheap to take from bytes already in memory, and compared only to tell a file
    // rewritten with the same content from a changed one.
    struct Digest {
        std::uint64_t size = 0;
        std::uint64_t hash = 0;
        bool operator==(const Digest&) const = default;
        static Digest of(std::string_view bytes);
    };

    // One state of a file: its identity on disk and the digest of its bytes. `ambiguous` marks an identity taken
    // within the file system's timestamp tick of the last change, which a write in place of the same size in that
    // same tick would not change, and one that a read could not vouch for (ProjectFile's load): only the digest then
    // tells.
    struct Version {
        FileIdentity identity;
        Digest digest;
        bool ambiguous = false;
    };

    // The file written beside a project whose file changed elsewhere, with the edits that could not be saved.
    struct ConflictCopy {
        std::filesystem::path file;
        std::optional<FileIdentity> identity;  // as written; a copy changed since is never replaced
        // Why the project's folder refused the copy, which then lies in the fallback folder; empty when beside it.
        std::string besideRefusal;
    };

    // The version of `identity` holding `bytes`, judged as ambiguous or not at this moment.
    static Version versionOf(const FileIdentity& identity, std::string_view bytes);

    // The counts remembered for `file` (an absolute path) when the file it names now still has the identity
    // they were remembered with.
    std::optional<Counts> countsIfUnchanged(const std::filesystem::path& file) const;

    // The counts remembered for `file`, for a caller that has just found the file in the remembered version.
    std::optional<Counts> counts(const std::filesystem::path& file) const;

    // The version remembered for `file`; none when this memo has not read or written it (or forgot it).
    const Version* version(const std::filesystem::path& file) const;
    // Remembers that `file` is in `version` and holds `counts` (none: the guard must read the file). Ends a
    // conflict of the file.
    void remember(const std::filesystem::path& file, const Version& version, std::optional<Counts> counts);
    // The file was found in the remembered version again under a new identity (rewritten with the same bytes).
    void reidentify(const std::filesystem::path& file, const FileIdentity& identity);
    // Gives `file` counts read from it by the guard in the state `identity`, when that is the remembered one.
    void learnCounts(const std::filesystem::path& file, const FileIdentity& identity, Counts counts);
    // Forgets what was remembered about `file`.
    void forget(const std::filesystem::path& file);

    // Set once `file` was found changed elsewhere: the file stays in conflict, with its copy, until it is loaded
    // again; later saves go to the same copy.
    const ConflictCopy* conflict(const std::filesystem::path& file) const;
    bool inConflict(const std::filesystem::path& file) const;
    // Puts the remembered `file` in conflict; a copy, when given, replaces the one remembered.
    void enterConflict(const std::filesystem::path& file, std::optional<ConflictCopy> copy);

    // The copy of edits that a save could not write into `file` (which did not change elsewhere) was kept in, while
    // it is the latest such copy; none after a save or a load of the file.
    const ConflictCopy* keptAside(const std::filesystem::path& file) const;
    void keepAside(const std::filesystem::path& file, ConflictCopy copy);

    // How many times a save read a file because the memo did not know it as it is now: the guard's reads, and
    // the reads that compare a changed or ambiguous file with the remembered digest.
    std::size_t guardReads() const { return guardReads_; }
    void countGuardRead() { ++guardReads_; }

private:
    struct Entry {
        std::filesystem::path file;
        Version version;
        std::optional<Counts> counts;
        bool conflicted = false;
        std::optional<ConflictCopy> copy;
    };
    Entry* entryFor(const std::filesystem::path& file);
    const Entry* entryFor(const std::filesystem::path& file) const;

    std::optional<Entry> entry_;
    std::optional<std::pair<std::filesystem::path, ConflictCopy>> keptAside_;
    std::size_t guardReads_ = 0;
};

}  // namespace dorvik
