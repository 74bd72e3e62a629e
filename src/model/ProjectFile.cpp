#include "model/ProjectFile.h"

#include "model/ContentHasher.h"
#include "model/Iso8601Date.h"
#include "model/JsonDuplicateKeys.h"
#include "model/JsonError.h"
#include "model/JsonPreScan.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "model/ProjectLockFile.h"
#include "model/ProjectMigration.h"
#include "model/ProjectValidation.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/FittedName.h"
#include "platform/base/LargeBlockMemory.h"
#include "platform/base/TemporaryName.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <optional>
#include <utility>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// The path a project records for its file: absolute, as given otherwise.
fs::path absolutePath(const fs::path& file) {
    std::error_code ec;
    auto absolute = fs::absolute(file, ec);
    return ec ? file : absolute;
}

// Any directory entry counts, a dangling symbolic link included.
bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// What one walk of the parsed tree counts: the commas and opening brackets of its compact serialisation
// (strings never contribute, as in the raw-byte pre-scan) and the members of its objects.
struct TreeCounts {
    std::size_t tokens = 0;
    std::size_t members = 0;
};

// Walks the tree once for several answers. Returns whether it holds a number that is not finite: the parser
// reads numbers beyond the double range as infinities, which no JSON text can express and no save could write
// back, so such a document is not valid JSON. Adds to `counts` what it counted; exact unless it returns true.
bool holdsNonFiniteNumber(const json::value& value, TreeCounts& counts) {
    if (value.is_double()) return !std::isfinite(value.get_double());
    if (const auto* array = value.if_array()) {
        counts.tokens += array->empty() ? 1 : array->size();
        for (const auto& element : *array)
            if (holdsNonFiniteNumber(element, counts)) return true;
    } else if (const auto* object = value.if_object()) {
        counts.tokens += object->empty() ? 1 : object->size();
        counts.members += object->size();
        for (const auto& member : *object)
            if (holdsNonFiniteNumber(member.value(), counts)) return true;
    }
    return false;
}

int64_t subclipTotal(const Project& project) {
    int64_t total = 0;
    for (const auto& clip : project.videos) total += static_cast<int64_t>(clip.subclips.size());
    return total;
}

DiskGuardMemo::Counts countsOf(const Project& project) {
    return {static_cast<int64_t>(project.videos.size()), subclipTotal(project)};
}

void checkCounts(const Project& project, const DiskGuardMemo::Counts& onDisk) {
    const auto inMemoryVideos = static_cast<int64_t>(project.videos.size());
    if (inMemoryVideos < onDisk.videos) throw ProjectSaveError::diskGuardTripped(inMemoryVideos, onDisk.videos);
    const int64_t inMemorySubclips = subclipTotal(project);
    if (inMemorySubclips < onDisk.subclips)
        throw ProjectSaveError::diskGuardTrippedSubclips(inMemorySubclips, onDisk.subclips);
}

// The project as the file's text, with what the writer counted on the way.
struct EncodedProject {
    std::string bytes;
    std::size_t deepestNesting = 0;
    std::size_t structuralTokens = 0;
};

EncodedProject encodeProject(const Project& project) {
    EncodedProject encoded;
    JsonWriter writer(encoded.bytes);
    writer.value(project);
    encoded.bytes += '\n';
    encoded.deepestNesting = static_cast<std::size_t>(writer.deepestNesting());
    encoded.structuralTokens = writer.structuralTokens();
    return encoded;
}

// Whether loading what was just encoded from `project` would give the project back rather than a refusal:
// the encoder writes only valid JSON with finite numbers and dates it can read, so what is left are the caps
// (counted by the writer as the pre-scans would count them) and the checks on the decoded value.
bool loadsAsWritten(const Project& project, const EncodedProject& encoded) {
    if (encoded.bytes.size() > ProjectFile::maxFileBytes) return false;
    if (encoded.deepestNesting > ProjectFile::maxNestingDepth) return false;
    if (encoded.structuralTokens > ProjectFile::maxTokens) return false;
    try {
        validateResourceLimits(project);
        validateIdentifiers(project);
    } catch (const ProjectValidationError&) {
        return false;
    }
    return true;
}

// Where the parse arena takes its blocks: large-block memory, as the parse fills each block at once.
class ArenaBlocks final : public json::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t align) override {
        if (align > alignof(std::max_align_t)) throw std::bad_alloc();  // the arena never asks for more
        return LargeBlockMemory::allocate(bytes);
    }
    void do_deallocate(void* block, std::size_t, std::size_t) override { LargeBlockMemory::release(block); }
    bool do_is_equal(const json::memory_resource& other) const noexcept override { return this == &other; }
};

// Whether the file at `path` holds bytes other than those of `digest` now; false when it cannot be read.
bool holdsOtherBytes(const fs::path& path, const DiskGuardMemo::Digest& digest) {
    try {
        std::optional<FileIdentity> identity;
        return DiskGuardMemo::Digest::of(
                   CappedFileReader::readBuffer(path, ProjectFile::maxFileBytes, identity).view()) != digest;
    } catch (const FileError&) {
        return false;
    }
}

CappedFileReader::Buffer readBytes(const fs::path& file, std::optional<FileIdentity>& identity) {
    try {
        return CappedFileReader::readBuffer(file, ProjectFile::maxFileBytes, identity);
    } catch (const FileError& e) {
        if (e.kind() == FileError::Kind::tooLarge) throw ProjectLoadError::tooLarge(file);
        throw ProjectLoadError::readFailed(file, e.reason(), e.code());
    }
}

// ProjectFile::decode; when `owner` holds the bytes it is emptied once they are parsed, so the text, the
// tree and the decoded project are never all in memory at once.
Project decodeDocument(std::string_view bytes, const fs::path& file, ProjectFile::StoredFilePath storedFilePath,
                       CappedFileReader::Buffer* owner, std::size_t maxTokens = ProjectFile::maxTokens,
                       std::size_t* droppedCachePaths = nullptr, std::int64_t* declaredVersion = nullptr,
                       std::string* storedPath = nullptr) {
    constexpr auto maxNestingDepth = ProjectFile::maxNestingDepth;
    std::size_t textMembers = 0;
    switch (jsonPreScan(bytes, maxNestingDepth, maxTokens, &textMembers)) {
        case JsonPreScanResult::tooDeep:
            throw ProjectLoadError::tooDeeplyNested(file, maxNestingDepth);
        case JsonPreScanResult::tooManyTokens:
            throw ProjectLoadError::tooManyTokens(file, maxTokens);
        case JsonPreScanResult::withinLimits:
            break;
    }

    // The tree lives only for this call: one arena, released at once.
    ArenaBlocks blocks;
    json::monotonic_resource arena(bytes.size(), json::storage_ptr(&blocks));
    json::parse_options options;
    options.max_depth = maxNestingDepth + 1;  // the pre-scan has already bounded the depth
    boost::system::error_code parseError;
    json::value root = json::parse(bytes, parseError, &arena, options);
    if (parseError || !root.is_object()) throw ProjectLoadError::invalidJSON(file);

    // A non-finite number refuses the document before the schema is looked at; the migration adds none.
    TreeCounts counts;
    if (holdsNonFiniteNumber(root, counts)) throw ProjectLoadError::invalidJSON(file);
    // The parser kept only the last of a repeated key: fewer members than the text holds.
    if (counts.members != textMembers)
        if (auto duplicate = findDuplicateJsonKey(bytes, options.max_depth))
            throw ProjectLoadError::unsafeContent(file, duplicate->repetition());
    if (owner) *owner = {};  // `bytes` is not used after this

    if (declaredVersion) *declaredVersion = ProjectMigration::declaredVersion(root.get_object());
    bool migrationAddedKeys = false;
    try {
        migrationAddedKeys = ProjectMigration::migrate(root.get_object());
    } catch (const ProjectMigration::MigrationError& e) {
        throw ProjectLoadError::unknownFutureSchema(file, e.version());
    }
    // The token limit holds for the document as migrated. The tree is walked instead of serialised and scanned
    // again, which counts the same tokens.
    if (migrationAddedKeys) {
        counts = {};
        holdsNonFiniteNumber(root, counts);
    }
    if (counts.tokens > maxTokens) throw ProjectLoadError::tooManyTokens(file, maxTokens);

    Project project;
    try {
        project = dorvik::json::read<Project>(root);
    } catch (const std::exception& e) {
        throw ProjectLoadError::decodeFailed(file, e.what());
    }
    if (storedPath) *storedPath = project.filePath;
    if (storedFilePath == ProjectFile::StoredFilePath::replaced) project.filePath = absolutePath(file).string();
    try {
        validateResourceLimits(project);
        validateIdentifiers(project);
    } catch (const ProjectValidationError& e) {
        throw ProjectLoadError::unsafeContent(file, e.what());
    }
    const std::size_t dropped = sanitizeDecodedValues(project);
    if (droppedCachePaths) *droppedCachePaths = dropped;
    return project;
}

// The value as a save records it in `path`: its own path and the current schema version.
Project stampedForSave(const Project& value, const fs::path& path) {
    Project project = value;
    project.filePath = path.string();
    project.schemaVersion = ProjectMigration::currentSchemaVersion;
    return project;
}

// The guard (unless `allowDecrease`), then the atomic write of `project`, stamped for `path`; the memo then knows
// the file as written. A failed write leaves the file, and so what the memo knows of it, as it was.
// Writes `project` behind the disk guard unless `allowDecrease`. `verified`: the file was just found to be the version
// the memo knows, so the counts the memo holds for it are the file's, whatever a cached stat of its path says.
// `held`: the folder to write the file through (ProjectFile::saveUnlessChangedElsewhere); by its path without one.
void writeGuarded(const Project& project, const fs::path& path, bool allowDecrease, DiskGuardMemo& memo,
                  bool verified = false, const OpenFolder& held = {}) {
    if (!allowDecrease) {
        if (const std::optional<DiskGuardMemo::Counts> known = verified ? memo.counts(path) : std::nullopt)
            checkCounts(project, *known);
        else
            ProjectFile::checkDiskGuard(project, path, memo);
    }

    EncodedProject encoded;
    try {
        encoded = encodeProject(project);
    } catch (const std::exception& e) {
        throw ProjectSaveError::writeFailed(path, e.what());
    }
    std::optional<FileIdentity> written;
    try {
        std::optional<AtomicFileWriter> writer;
        if (held)
            writer.emplace(held, path.filename().string(), temporary_name::forReplacing(path));
        else
            writer.emplace(path);
        writer->write(encoded.bytes);
        writer->commit();
        written = writer->committedIdentity();
    } catch (const FileError& e) {
        throw ProjectSaveError::writeFailed(path, e.reason());
    }
    if (!written) {
        memo.forget(path);
        return;
    }
    // A file that the next guard could not load must be read by it, to be refused as it always was.
    std::optional<DiskGuardMemo::Counts> counts;
    if (loadsAsWritten(project, encoded)) counts = countsOf(project);
    memo.remember(path, DiskGuardMemo::versionOf(*written, encoded.bytes), counts);
}

enum class DiskState { unknown, unchanged, changed };

// The file at `path` against the version the memo remembers of it, asked through a descriptor opened here, inside the
// turn, and of the file system itself: a second mount of the folder (a FUSE view, a share's client) answers a path's
// stat, and a plain stat of an open file, from attributes it cached before another writer's save landed, which would
// pass that save for the version known here. The identity first; the bytes, read through the same descriptor, when it
// moved or cannot tell. A file the memo does not know, or that is gone, is unknown: there is nothing of someone else's
// to keep.
DiskState stateOnDisk(const fs::path& path, DiskGuardMemo& memo) {
    const DiskGuardMemo::Version* known = memo.version(path);
    if (!known) return DiskState::unknown;
    FileDescriptor fd;
    try {
        fd = FileDescriptor::openRegularForReading(path);
    } catch (const FileError& e) {
        return ProjectFile::isFileNotFoundError(e) ? DiskState::unknown : DiskState::changed;
    }
    const std::optional<FileIdentity> now = FileIdentity::ofDescriptorAfresh(fd.get());
    if (now && *now == known->identity && !known->ambiguous) return DiskState::unchanged;
    memo.countGuardRead();
    std::optional<FileIdentity> readIdentity;
    CappedFileReader::Buffer bytes;
    try {
        bytes = CappedFileReader::readBuffer(fd, path, ProjectFile::maxFileBytes, readIdentity);
    } catch (const FileError&) {
        return DiskState::changed;
    }
    if (DiskGuardMemo::Digest::of(bytes.view()) != known->digest) return DiskState::changed;
    // The same bytes (rewritten alike, touched, or read again in an ambiguous tick): known under this identity now.
    if (const std::optional<FileIdentity> identity = readIdentity ? readIdentity : now)
        memo.reidentify(path, *identity);
    return DiskState::unchanged;
}

// Holds every other writer of the project file off from a save's check to its rename: the project's turn
// (ProjectLockFile). Where no turn can be had (a folder that refuses the turn file), none: the caller decides.
std::optional<ProjectLockFile> writerTurn(const fs::path& projectFile, std::string* whyNot = nullptr,
                                          const TurnFileLimits& limits = {}) {
    try {
        return ProjectLockFile::take(projectFile, limits);
    } catch (const FileError& e) {
        // A folder that is gone says so as a write into it would; one that refuses the turn names it.
        if (whyNot)
            *whyNot = e.isNotFound() ? e.reason()
                                     : "it could not take its turn beside other writers of the project (" +
                                           e.path().string() + ": " + e.reason() + ")";
        return std::nullopt;
    }
}

// Writes `project` as a copy of its file `path`: over `earlier` while that copy is as written, else as a new conflict
// copy beside the file, else, when the file's folder refuses it, as one in `fallbackFolder`; never replacing another
// file. `unreachable`: why the file's folder is not to be written at all (ProjectFile::unreachableFolder); the copy
// then goes to `fallbackFolder` alone. Throws what the last place tried threw.
DiskGuardMemo::ConflictCopy writeCopy(const Project& project, const fs::path& path,
                                      const DiskGuardMemo::ConflictCopy* earlier, const fs::path& fallbackFolder,
                                      const std::optional<std::string>& unreachable = std::nullopt) {
    const auto write = [&project](const fs::path& copy, bool replace) {
        Project copied = project;
        copied.filePath = copy.string();
        const std::string bytes = encodeProjectJson(copied);
        AtomicFileWriter writer(copy);
        writer.write(bytes);
        if (replace) {
            writer.commit();
        } else {
            int attempt = 1;
            writer.commitWithoutReplacing([&](const fs::path&) {
                // "<stem> (conflict <stamp>) 2<extension>": the project's stem gives the number its room.
                const std::string stem = copy.stem().string();
                const std::size_t marker = std::min(stem.rfind(" (conflict "), stem.size());
                return copy.parent_path() /
                       fitted_name::keepingEnd(std::string_view(stem).substr(0, marker),
                                               stem.substr(marker) + " " + std::to_string(++attempt) +
                                                   copy.extension().string());
            });
        }
        return DiskGuardMemo::ConflictCopy{writer.target(), writer.committedIdentity(), {}};
    };
    const bool besideEarlier = earlier && earlier->file.parent_path() == path.parent_path();
    if (earlier && earlier->identity && !(unreachable && besideEarlier) &&
        FileIdentity::ofPathAfresh(earlier->file) == earlier->identity) {
        DiskGuardMemo::ConflictCopy refreshed = write(earlier->file, true);
        refreshed.besideRefusal = earlier->besideRefusal;
        return refreshed;
    }
    const std::string name = ProjectFile::conflictCopyName(path, std::chrono::system_clock::now());
    const auto inFallback = [&](const std::string& besideRefusal) {
        std::error_code ec;
        fs::create_directories(fallbackFolder, ec);
        DiskGuardMemo::ConflictCopy elsewhere = write(fallbackFolder / name, false);
        elsewhere.besideRefusal = besideRefusal;
        return elsewhere;
    };
    if (unreachable) {
        if (fallbackFolder.empty())
            throw FileError(FileError::Kind::writeFailed, path.parent_path() / name,
                            std::make_error_code(std::errc::no_such_device), *unreachable);
        return inFallback("it is not reachable");
    }
    try {
        return write(path.parent_path() / name, false);
    } catch (const FileError& beside) {
        if (fallbackFolder.empty()) throw;
        return inFallback(beside.reason());
    }
}

// Writes `project` as a conflict copy of its file `path` (writeCopy), refreshing the copy of an earlier conflict
// while it is as written, and always ends by throwing the save error that names it.
[[noreturn]] void writeConflictCopy(const Project& project, const fs::path& path, DiskGuardMemo& memo,
                                    const fs::path& fallbackFolder) {
    std::optional<DiskGuardMemo::ConflictCopy> placed;
    try {
        placed = writeCopy(project, path, memo.conflict(path), fallbackFolder);
    } catch (const FileError& e) {
        memo.enterConflict(path, std::nullopt);
        throw ProjectSaveError::conflictCopyFailed(path, e.path(), e.reason());
    } catch (const std::exception& e) {
        memo.enterConflict(path, std::nullopt);
        throw ProjectSaveError::conflictCopyFailed(
            path, path.parent_path() / ProjectFile::conflictCopyName(path, std::chrono::system_clock::now()), e.what());
    }
    memo.enterConflict(path, *placed);
    throw ProjectSaveError::changedElsewhere(path, placed->file, placed->besideRefusal);
}

// After the project file itself could not be written (`failed`): the edits go to a copy (writeCopy, refreshing the
// one of an earlier such failure), and the save fails naming it; when no copy can be written either, with `failed`.
[[noreturn]] void keepAside(const Project& project, const fs::path& path, DiskGuardMemo& memo,
                            const fs::path& fallbackFolder, const ProjectSaveError& failed,
                            const std::optional<std::string>& unreachable = std::nullopt) {
    std::optional<DiskGuardMemo::ConflictCopy> placed;
    try {
        placed = writeCopy(project, path, memo.keptAside(path), fallbackFolder, unreachable);
    } catch (const std::exception&) {
        throw failed;
    }
    memo.keepAside(path, *placed);
    throw ProjectSaveError::writeFailedKeptAside(path, failed.detail(), placed->file, placed->besideRefusal);
}

}  // namespace

Project ProjectFile::decode(std::string_view bytes, const fs::path& file, StoredFilePath storedFilePath,
                            std::size_t tokenLimit) {
    return decodeDocument(bytes, file, storedFilePath, nullptr, tokenLimit);
}

Project ProjectFile::load(const fs::path& file) {
    DiskGuardMemo memo;
    return load(file, memo);
}

Project ProjectFile::load(const fs::path& file, DiskGuardMemo& memo) {
    return std::move(loadWithRepairs(file, memo).project);
}

LoadedProject ProjectFile::loadWithRepairs(const fs::path& file, DiskGuardMemo& memo) {
    const fs::path path = absolutePath(file);
    memo.forget(path);
    for (int attempt = 1;; ++attempt) {
        std::optional<FileIdentity> identity;
        auto bytes = readBytes(path, identity);
        // Which file the bytes were read from is not told by a read: a second mount of the folder (a FUSE view)
        // answers the stat of an open file for the file its path names now, which another writer's save may have put
        // there since the open, and a write while reading leaves the bytes no one identity. The first save compares
        // the bytes.
        DiskGuardMemo::Version version = DiskGuardMemo::versionOf(identity.value_or(FileIdentity{}), bytes.view());
        version.ambiguous = true;
        LoadedProject loaded;
        try {
            loaded.project =
                decodeDocument(bytes.view(), path, StoredFilePath::replaced, &bytes, ProjectFile::maxTokens,
                               &loaded.droppedCachePaths, &loaded.fileSchemaVersion, &loaded.storedFilePath);
        } catch (const ProjectLoadError&) {
            // Through such a mount, the old file read while another writer's save replaced it is cut at the new
            // file's size: a file that holds other bytes by now is read again, a file that still holds them is what
            // the refusal is about.
            if (attempt == 3 || !holdsOtherBytes(path, version.digest)) throw;
            continue;
        }
        memo.remember(path, version, countsOf(loaded.project));
        return loaded;
    }
}

fs::path ProjectFile::importLegacyProject(const fs::path& source, const fs::path& destination) {
    return importLegacyProject(source, destination, {});
}

fs::path ProjectFile::importLegacyProject(const fs::path& sourceFile, const fs::path& destinationFile,
                                          const std::function<void()>& afterWrite) {
    const fs::path source = absolutePath(sourceFile);
    const fs::path destination = absolutePath(destinationFile);
    if (!fileExists(source)) throw ProjectImportError::sourceMissing(source);
    if (entryExists(destination)) throw ProjectImportError::destinationExists(destination);
    // The read below is capped; refusing an oversized source here also spares hashing all of it first.
    std::error_code sizeError;
    if (const auto size = fs::file_size(source, sizeError); !sizeError && size > maxFileBytes)
        throw ProjectImportError::fromLoadError(ProjectLoadError::tooLarge(source));

    const auto hashSource = [&] {
        try {
            return ContentHasher::sha256Hex(source);
        } catch (const ContentHasher::HashError& e) {
            throw ProjectImportError::readFailed(source, e.what());
        }
    };
    const std::string before = hashSource();

    Project project;
    try {
        std::optional<FileIdentity> identity;
        auto bytes = readBytes(source, identity);
        project = decodeDocument(bytes.view(), source, StoredFilePath::checked, &bytes);
    } catch (const ProjectLoadError& e) {
        throw ProjectImportError::fromLoadError(e);
    }
    project.filePath = destination.string();
    project.schemaVersion = ProjectMigration::currentSchemaVersion;

    std::string bytes;
    try {
        bytes = encodeProjectJson(project);
    } catch (const std::exception& e) {
        throw ProjectImportError::writeFailed(destination, e.what());
    }
    try {
        // Never replaces: a file that appeared at the destination meanwhile is kept.
        AtomicFileWriter writer(destination);
        writer.write(bytes);
        writer.commitWithoutReplacing();
    } catch (const FileError& e) {
        if (e.code() == std::errc::file_exists) throw ProjectImportError::destinationExists(destination);
        throw ProjectImportError::writeFailed(destination, e.reason());
    }

    if (afterWrite) afterWrite();
    if (hashSource() != before) throw ProjectImportError::sourceModified(source);
    return destination;
}

void ProjectFile::save(const Project& value, const fs::path& file, bool allowDecrease) {
    DiskGuardMemo memo;
    save(value, file, allowDecrease, memo);
}

void ProjectFile::save(const Project& value, const fs::path& file, bool allowDecrease, DiskGuardMemo& memo) {
    const fs::path path = absolutePath(file);
    const std::optional<ProjectLockFile> turn = writerTurn(path);
    writeGuarded(stampedForSave(value, path), path, allowDecrease, memo);
}

void ProjectFile::saveUnlessChangedElsewhere(const Project& value, const fs::path& file, bool allowDecrease,
                                             DiskGuardMemo& memo, const fs::path& fallbackFolder,
                                             const TurnFileLimits& turnLimits, const OpenFolder& held) {
    const fs::path path = absolutePath(file);
    const Project project = stampedForSave(value, path);
    // A folder that is no longer the one the project was opened from gets nothing, not even the turn's file: its path
    // may now name the bare mount point of a drive gone, on another disk.
    const bool edited = memo.version(path) != nullptr;
    const auto refuseUnreachable = [&] {
        const std::optional<std::string> unreachable = unreachableFolder(held);
        if (!unreachable) return;
        const ProjectSaveError failed = ProjectSaveError::writeFailed(path, *unreachable);
        if (!edited) throw failed;
        keepAside(project, path, memo, fallbackFolder, failed, unreachable);
    };
    refuseUnreachable();
    // From the check to the rename: another writer's save either landed before the check, which then sees it, or
    // waits until this one has landed and then sees this one.
    std::string noTurn;
    const std::optional<ProjectLockFile> turn = writerTurn(path, &noTurn, turnLimits);
    // Gone while the turn was awaited: the same.
    refuseUnreachable();
    const DiskState state = memo.inConflict(path) ? DiskState::changed : stateOnDisk(path, memo);
    if (state == DiskState::changed) writeConflictCopy(project, path, memo, fallbackFolder);
    // Only the edits of a project read or written here before are kept aside: a first write (a new project) that
    // fails loses nothing.
    // Without its turn a save could land over another writer's that lands at the same moment: the edits of an open
    // project go to a copy instead, saying why.
    if (!turn && edited)
        keepAside(project, path, memo, fallbackFolder, ProjectSaveError::writeFailed(path, noTurn));
    try {
        writeGuarded(project, path, allowDecrease, memo, turn && state == DiskState::unchanged, held);
    } catch (const ProjectSaveError& e) {
        if (e.kind() != ProjectSaveError::Kind::writeFailed || !edited) throw;
        keepAside(project, path, memo, fallbackFolder, e);
    }
}

std::optional<std::string> ProjectFile::unreachableFolder(const OpenFolder& held) {
    if (!held || held.reachable()) return std::nullopt;
    return "the project's drive is not reachable (its folder \u201C" + held.path().string() +
           "\u201D is no longer the one the project was opened from)";
}

std::string ProjectFile::conflictCopyName(const fs::path& file, std::chrono::system_clock::time_point time) {
    std::string stamp = encodeISO8601Date(time);
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string marker = " (conflict " + stamp + ")";
    std::string stem = file.stem().string();
    std::string extension = file.extension().string();
    // An extension too long to stand whole beside the marker is cut with the stem.
    if (marker.size() + extension.size() > fitted_name::kMaxBytes) stem += std::exchange(extension, {});
    return fitted_name::keepingEnd(stem, marker + extension);
}

void ProjectFile::checkDiskGuard(const Project& project, const fs::path& file) {
    DiskGuardMemo memo;
    checkDiskGuard(project, file, memo);
}

void ProjectFile::checkDiskGuard(const Project& project, const fs::path& file, DiskGuardMemo& memo) {
    const fs::path path = absolutePath(file);
    if (!fileExists(path)) return;
    DiskGuardMemo::Counts onDisk;
    if (const auto known = memo.countsIfUnchanged(path)) {
        onDisk = *known;
    } else {
        memo.countGuardRead();
        DiskGuardMemo read;
        try {
            onDisk = countsOf(load(path, read));
        } catch (const ProjectLoadError& e) {
            // Gone between the existence test and the read: nothing to protect.
            if (e.kind() == ProjectLoadError::Kind::readFailed && isFileNotFoundError(e.code())) return;
            throw ProjectSaveError::diskCorruptAbort(path, e.what());
        }
        // The counts serve the memo's own version of the file only; a version it does not know is never adopted
        // here, or a file changed elsewhere would pass for its own.
        if (const DiskGuardMemo::Version* version = read.version(path)) {
            if (memo.version(path))
                memo.learnCounts(path, version->identity, onDisk);
            else
                memo.remember(path, *version, onDisk);
        }
    }
    checkCounts(project, onDisk);
}

void ProjectFile::checkNotFewer(const Project& project, const Project& onDisk) { checkCounts(project, countsOf(onDisk)); }

bool ProjectFile::isFileNotFoundError(std::error_code code) { return code == std::errc::no_such_file_or_directory; }

bool ProjectFile::isFileNotFoundError(const std::exception& error) {
    if (const auto* load = dynamic_cast<const ProjectLoadError*>(&error)) return isFileNotFoundError(load->code());
    if (const auto* file = dynamic_cast<const FileError*>(&error)) return isFileNotFoundError(file->code());
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return isFileNotFoundError(system->code());
    return false;
}

}  // namespace dorvik
