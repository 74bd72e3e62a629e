#pragma once
// Reading and writing project files. Reading is capped and screened before parsing, then migrates, decodes,
// validates and repairs; writing is atomic and refuses to overwrite a file that holds more clips or subclips
// than the value being written, or, for a caller that remembers the file, one changed elsewhere since. Synchronous;
// the only state is the caller's DiskGuardMemo, which knows the file as this caller last loaded or saved it. The store
// reaches it through ProjectFileIO, which runs one call at a time off the GUI thread.
#include "model/DiskGuardMemo.h"
#include "model/Project.h"
#include "model/ProjectFileError.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/TurnFile.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace dorvik {

// A project as a load read it, with how many of its references the load dropped as unsafe: cache paths
// (thumbnailPath, filmstripPath, transcriptPath) that would lead out of the cache folder.
struct LoadedProject {
    Project project;
    std::size_t droppedCachePaths = 0;
    // The schema version the file declared before the migration brought it up to the current one.
    std::int64_t fileSchemaVersion = Project::kCurrentSchemaVersion;
    // The project file's path as the file recorded it: where it was last saved, before it was copied or moved (the
    // project's `filePath` is where it was read from). Outside input: only compared, never followed.
    std::string storedFilePath = {};
};

class ProjectFile {
public:
    static constexpr std::uint64_t maxFileBytes = 64ull * 1024 * 1024;
    static constexpr std::size_t maxNestingDepth = 100;
    static constexpr std::size_t maxTokens = 8'000'000;

    // Reads, migrates, decodes, validates and repairs the project file; `filePath` becomes the path it was read
    // from. Throws ProjectLoadError.
    static Project load(const std::filesystem::path& file);
    // As above, and remembers in `memo` what the file held.
    static Project load(const std::filesystem::path& file, DiskGuardMemo& memo);
    // As above, with what the repairs dropped.
    static LoadedProject loadWithRepairs(const std::filesystem::path& file, DiskGuardMemo& memo);

    // Converts a legacy project file into a new project file at `destination`, which must not exist, and proves
    // by its SHA-256 before and after that the source was not changed meanwhile. The source is only ever read.
    // Returns the destination. Throws ProjectImportError.
    static std::filesystem::path importLegacyProject(const std::filesystem::path& source,
                                                     const std::filesystem::path& destination);
    // As above; `afterWrite` runs once the new file is in place, before the source is hashed again.
    static std::filesystem::path importLegacyProject(const std::filesystem::path& source,
                                                     const std::filesystem::path& destination,
                                                     const std::function<void()>& afterWrite);

    // Writes the project to `file` atomically, as the current schema version with `filePath` set to the file;
    // the caller's value is not changed. Unless `allowDecrease` is set, the disk guard runs first.
    // Throws ProjectSaveError.
    static void save(const Project& project, const std::filesystem::path& file, bool allowDecrease);
    // As above; the guard takes the file's counts from `memo` while the file is unchanged on disk, and the
    // memo remembers what was written.
    static void save(const Project& project, const std::filesystem::path& file, bool allowDecrease,
                     DiskGuardMemo& memo);

    // As save with a memo, after one more check made with or without `allowDecrease`: a file that changed on disk
    // since the memo last read or wrote it (another writer, a hand edit) is never overwritten. The project goes to
    // a new conflict copy beside the file instead (conflictCopyName, never replacing a file), or in `fallbackFolder`
    // when the file's folder refuses it, and the save throws ProjectSaveError changedElsewhere naming it. The file then
    // stays in conflict for the memo until it is loaded again: every later save refreshes that same copy while it is
    // as written. A file the memo does not know, or finds rewritten with the same bytes, is saved as by save; when
    // that write fails for a file the memo knows (the edits of an open project), the edits go to such a copy too
    // (writeFailedKeptAside), and the next save tries the file again. Every save of the file holds its other writers
    // off from the check to the rename (the project's turn, model/ProjectLockFile), so that of two overlapping saves
    // exactly one lands; where no turn can be had, the edits of a project the memo knows go to such a copy too,
    // saying why, and the file is left as it is.
    // `turn` says how the wait for the turn is told (TurnFileLimits::onWait). `held`, when given, is the file's folder
    // as it was opened with the project: the file is written through it, and while the file's path no longer names
    // it (its drive gone, its bare mount point left, the folder moved or swapped) nothing is written there or beside
    // it: the edits of a project the memo knows go to a copy in `fallbackFolder`, and the next save tries again.
    static void saveUnlessChangedElsewhere(const Project& project, const std::filesystem::path& file,
                                           bool allowDecrease, DiskGuardMemo& memo,
                                           const std::filesystem::path& fallbackFolder = {},
                                           const TurnFileLimits& turn = {}, const OpenFolder& held = {});
    // "the project's drive is not reachable (…)", why a save into `held` is refused; none while its path names it.
    static std::optional<std::string> unreachableFolder(const OpenFolder& held);
    // "Shoot (conflict 2026-03-14T09-26-53.589Z).qvdorvik" for the project file "Shoot.qvdorvik" at that time; the
    // stem cut between two characters where the whole would not fit in a file name.
    static std::string conflictCopyName(const std::filesystem::path& file, std::chrono::system_clock::time_point time);

    // Passes when no file exists at `file` or when the project holds at least as many clips and subclips as the
    // file; refuses a file that cannot be loaded. Throws ProjectSaveError.
    static void checkDiskGuard(const Project& project, const std::filesystem::path& file);
    // As above; reads the file only when `memo` does not know it as it is on disk now.
    static void checkDiskGuard(const Project& project, const std::filesystem::path& file, DiskGuardMemo& memo);
    // The guard's rule alone: throws ProjectSaveError when `project` holds fewer videos, or else fewer
    // subclips, than `onDisk`.
    static void checkNotFewer(const Project& project, const Project& onDisk);

    // True when the error says that a file does not exist.
    static bool isFileNotFoundError(std::error_code code);
    static bool isFileNotFoundError(const std::exception& error);

    // What the reading pipeline does with the `filePath` stored in the file: a load replaces it by the file's
    // own path before the checks; a legacy import checks the file as stored and sets the new path afterwards.
    enum class StoredFilePath { replaced, checked };

    // The reading pipeline after the bytes are in memory: pre-scans, parse, migration, decoding, validation and
    // repairs. `file` names the source in errors; `tokenLimit` bounds the document before and after the
    // migration. Throws ProjectLoadError.
    static Project decode(std::string_view bytes, const std::filesystem::path& file,
                          StoredFilePath storedFilePath = StoredFilePath::replaced, std::size_t tokenLimit = maxTokens);
};

}  // namespace dorvik
