#include "model/ProjectFile.h"

#include "model/ContentHasher.h"
#include "model/JsonError.h"
#include "model/JsonPreScan.h"
#include "model/JsonWriter.h"
#include "model/ProjectMigration.h"
#include "model/ProjectValidation.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <cmath>
#include <optional>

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

// The count of commas and opening brackets that the compact serialisation of `value` holds, stopping as soon
// as it passes `limit`; strings never contribute, as in the raw-byte pre-scan.
bool tokenCountExceeds(const json::value& value, std::size_t limit, std::size_t& count) {
    const auto add = [&](std::size_t n) { return (count += n) > limit; };
    if (const auto* array = value.if_array()) {
        if (add(1 + (array->empty() ? 0 : array->size() - 1))) return true;
        for (const auto& element : *array)
            if (tokenCountExceeds(element, limit, count)) return true;
    } else if (const auto* object = value.if_object()) {
        if (add(1 + (object->empty() ? 0 : object->size() - 1))) return true;
        for (const auto& member : *object)
            if (tokenCountExceeds(member.value(), limit, count)) return true;
    }
    return false;
}

// The parser reads numbers beyond the double range as infinities, which no JSON text can express and no save
// could write back; such a document is not valid JSON.
bool holdsNonFiniteNumber(const json::value& value) {
    if (value.is_double()) return !std::isfinite(value.get_double());
    if (const auto* array = value.if_array()) {
        for (const auto& element : *array)
            if (holdsNonFiniteNumber(element)) return true;
    } else if (const auto* object = value.if_object()) {
        for (const auto& member : *object)
            if (holdsNonFiniteNumber(member.value())) return true;
    }
    return false;
}

int64_t subclipTotal(const Project& project) {
    int64_t total = 0;
    for (const auto& clip : project.videos) total += static_cast<int64_t>(clip.subclips.size());
    return total;
}

std::string readBytes(const fs::path& file) {
    try {
        return CappedFileReader::read(file, ProjectFile::maxFileBytes);
    } catch (const FileError& e) {
        if (e.kind() == FileError::Kind::tooLarge) throw ProjectLoadError::tooLarge(file);
        throw ProjectLoadError::readFailed(file, e.reason(), e.code());
    }
}

}  // namespace

Project ProjectFile::decode(std::string_view bytes, const fs::path& file, StoredFilePath storedFilePath) {
    if (jsonNestingDepthExceeds(bytes, maxNestingDepth)) throw ProjectLoadError::invalidJSON(file);
    if (jsonTokenCountExceeds(bytes, maxTokens)) throw ProjectLoadError::tooLarge(file);

    // The tree lives only for this call: one arena, released at once.
    json::monotonic_resource arena;
    json::parse_options options;
    options.max_depth = maxNestingDepth + 1;  // the pre-scan has already bounded the depth
    boost::system::error_code parseError;
    json::value root = json::parse(bytes, parseError, &arena, options);
    if (parseError || !root.is_object() || holdsNonFiniteNumber(root)) throw ProjectLoadError::invalidJSON(file);

    try {
        ProjectMigration::migrate(root.get_object());
    } catch (const ProjectMigration::MigrationError& e) {
        throw ProjectLoadError::unknownFutureSchema(file, e.version());
    }
    // The migration added keys; the token limit holds for the document as migrated. The tree is walked
    // instead of serialised and scanned again, which counts the same tokens.
    std::size_t tokens = 0;
    if (tokenCountExceeds(root, maxTokens, tokens)) throw ProjectLoadError::tooLarge(file);

    Project project;
    try {
        project = Project::fromJson(root);
    } catch (const std::exception& e) {
        throw ProjectLoadError::decodeFailed(file, e.what());
    }
    if (storedFilePath == StoredFilePath::replaced) project.filePath = absolutePath(file).string();
    try {
        validateResourceLimits(project);
        validateIdentifiers(project);
    } catch (const ProjectValidationError& e) {
        throw ProjectLoadError::unsafeContent(file, e.what());
    }
    sanitizeDecodedValues(project);
    return project;
}

Project ProjectFile::load(const fs::path& file) {
    const fs::path path = absolutePath(file);
    return decode(readBytes(path), path);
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
        project = decode(readBytes(source), source, StoredFilePath::checked);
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
    const fs::path path = absolutePath(file);
    Project project = value;
    project.filePath = path.string();
    project.schemaVersion = ProjectMigration::currentSchemaVersion;
    if (!allowDecrease) checkDiskGuard(project, path);

    std::string bytes;
    try {
        bytes = encodeProjectJson(project);
    } catch (const std::exception& e) {
        throw ProjectSaveError::writeFailed(path, e.what());
    }
    try {
        AtomicFileWriter::writeFile(path, bytes);
    } catch (const FileError& e) {
        throw ProjectSaveError::writeFailed(path, e.reason());
    }
}

void ProjectFile::checkDiskGuard(const Project& project, const fs::path& file) {
    const fs::path path = absolutePath(file);
    if (!fileExists(path)) return;
    std::optional<Project> onDisk;
    try {
        onDisk = load(path);
    } catch (const ProjectLoadError& e) {
        // Gone between the existence test and the read: nothing to protect.
        if (e.kind() == ProjectLoadError::Kind::readFailed && isFileNotFoundError(e.code())) return;
        throw ProjectSaveError::diskCorruptAbort(path, e.what());
    }
    const auto inMemoryVideos = static_cast<int64_t>(project.videos.size());
    const auto onDiskVideos = static_cast<int64_t>(onDisk->videos.size());
    if (inMemoryVideos < onDiskVideos) throw ProjectSaveError::diskGuardTripped(inMemoryVideos, onDiskVideos);
    const int64_t inMemorySubclips = subclipTotal(project);
    const int64_t onDiskSubclips = subclipTotal(*onDisk);
    if (inMemorySubclips < onDiskSubclips)
        throw ProjectSaveError::diskGuardTrippedSubclips(inMemorySubclips, onDiskSubclips);
}

bool ProjectFile::isFileNotFoundError(std::error_code code) { return code == std::errc::no_such_file_or_directory; }

bool ProjectFile::isFileNotFoundError(const std::exception& error) {
    if (const auto* load = dynamic_cast<const ProjectLoadError*>(&error)) return isFileNotFoundError(load->code());
    if (const auto* file = dynamic_cast<const FileError*>(&error)) return isFileNotFoundError(file->code());
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return isFileNotFoundError(system->code());
    return false;
}

}  // namespace dorvik
