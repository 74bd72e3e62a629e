#pragma once
// Failures of reading, importing and saving project files. Each what() is the full sentence shown to the user.
#include "platform/base/KindedError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace dorvik {

enum class ProjectLoadErrorKind { readFailed, invalidJSON, decodeFailed, unknownFutureSchema, tooLarge, unsafeContent };

class ProjectLoadError : public KindedError<ProjectLoadErrorKind> {
public:
    static ProjectLoadError readFailed(std::filesystem::path file, std::string errorText, std::error_code code = {});
    static ProjectLoadError invalidJSON(std::filesystem::path file);
    static ProjectLoadError decodeFailed(std::filesystem::path file, std::string errorText);
    static ProjectLoadError unknownFutureSchema(std::filesystem::path file, std::int64_t version);
    static ProjectLoadError tooLarge(std::filesystem::path file);
    // The two limits of the pre-scans, each named in its text: nesting deeper than `limit` is invalidJSON, more
    // than `limit` structural tokens is tooLarge.
    static ProjectLoadError tooDeeplyNested(std::filesystem::path file, std::size_t limit);
    static ProjectLoadError tooManyTokens(std::filesystem::path file, std::size_t limit);
    static ProjectLoadError unsafeContent(std::filesystem::path file, std::string detail);

    const std::filesystem::path& file() const { return file_; }
    // The underlying error's description (readFailed, decodeFailed), the validation detail (unsafeContent) or
    // the limit exceeded (tooDeeplyNested, tooManyTokens).
    const std::string& detail() const { return detail_; }
    // The system error of readFailed, when there was one.
    std::error_code code() const { return code_; }
    std::int64_t schemaVersion() const { return schemaVersion_; }

private:
    ProjectLoadError(Kind kind, std::filesystem::path file, std::string detail, std::error_code code,
                     std::int64_t schemaVersion, const std::string& text);

    std::filesystem::path file_;
    std::string detail_;
    std::error_code code_;
    std::int64_t schemaVersion_;
};

enum class ProjectImportErrorKind {
    sourceModified,
    sourceMissing,
    destinationExists,
    readFailed,
    writeFailed,
    invalidJSON,
    decodeFailed,
    unknownFutureSchema,
    tooLarge,
    unsafeContent,
};

class ProjectImportError : public KindedError<ProjectImportErrorKind> {
public:
    static ProjectImportError sourceModified(std::filesystem::path source);
    static ProjectImportError sourceMissing(std::filesystem::path source);
    static ProjectImportError destinationExists(std::filesystem::path destination);
    static ProjectImportError readFailed(std::filesystem::path file, std::string errorText);
    static ProjectImportError writeFailed(std::filesystem::path file, std::string errorText);
    // The same failure of reading the legacy source; its texts name the legacy format.
    static ProjectImportError fromLoadError(const ProjectLoadError& error);

    const std::filesystem::path& file() const { return file_; }
    const std::string& detail() const { return detail_; }
    std::int64_t schemaVersion() const { return schemaVersion_; }

private:
    ProjectImportError(Kind kind, std::filesystem::path file, std::string detail, std::int64_t schemaVersion,
                       const std::string& text);

    std::filesystem::path file_;
    std::string detail_;
    std::int64_t schemaVersion_;
};

enum class ProjectSaveErrorKind {
    diskGuardTripped,
    diskGuardTrippedSubclips,
    diskCorruptAbort,
    writeFailed,
    changedElsewhere,
    conflictCopyFailed,
    writeFailedKeptAside,
};

class ProjectSaveError : public KindedError<ProjectSaveErrorKind> {
public:
    static ProjectSaveError diskGuardTripped(std::int64_t inMemoryVideos, std::int64_t onDiskVideos);
    static ProjectSaveError diskGuardTrippedSubclips(std::int64_t inMemory, std::int64_t onDisk);
    // `errorText` is the sentence of the load error that the existing file gave.
    static ProjectSaveError diskCorruptAbort(std::filesystem::path file, std::string errorText);
    static ProjectSaveError writeFailed(std::filesystem::path file, std::string errorText);
    // The file changed on disk since it was last read or written here, so it was kept; the project went to `copy`.
    // `besideRefusal`, when given, is why the project's folder refused the copy, which then lies in the
    // application's data folder.
    static ProjectSaveError changedElsewhere(std::filesystem::path file, const std::filesystem::path& copy,
                                             const std::string& besideRefusal = {});
    // As changedElsewhere, but the copy could not be written either: the edits exist only in memory.
    static ProjectSaveError conflictCopyFailed(std::filesystem::path file, const std::filesystem::path& copy,
                                               std::string errorText);

    // As writeFailed, but the project went to `copy` (besideRefusal as for changedElsewhere); the file keeps what
    // it held.
    static ProjectSaveError writeFailedKeptAside(std::filesystem::path file, std::string errorText,
                                                 const std::filesystem::path& copy,
                                                 const std::string& besideRefusal = {});

    // The same failure as told once the project is closed: with nothing open, no later save tries again and there
    // is nothing to close. Other kinds are as they are.
    ProjectSaveError afterClose() const;

    const std::filesystem::path& file() const { return file_; }
    // Where the unsaved edits were written (changedElsewhere, writeFailedKeptAside); empty for the other kinds.
    const std::filesystem::path& copy() const { return copy_; }
    // The underlying error's description; the copy's path for changedElsewhere.
    const std::string& detail() const { return detail_; }
    std::int64_t inMemory() const { return inMemory_; }
    std::int64_t onDisk() const { return onDisk_; }

private:
    ProjectSaveError(Kind kind, std::filesystem::path file, std::string detail, std::int64_t inMemory,
                     std::int64_t onDisk, const std::string& text);

    std::filesystem::path file_;
    std::string detail_;
    std::int64_t inMemory_;
    std::int64_t onDisk_;
    std::filesystem::path copy_;
    std::string besideRefusal_;
};

}  // namespace dorvik
