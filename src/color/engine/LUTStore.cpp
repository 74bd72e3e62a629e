/*
 * Keeps a folder of imported .cube files plus a JSON manifest that lists them. An import checks
 * and copies the file on a background thread, then adds its entry to the manifest after the
 * coroutine resumes; lookups go from an id through the manifest to a path inside the folder. The
 * manifest is read from disk on each use, so the file itself is the shared state. A file counts as
 * already imported when its content hash matches an entry, whatever its name.
 */
#include "color/engine/LUTStore.h"

#include "color/engine/CubeLUTParser.h"
#include "color/engine/CubeText.h"
#include "model/ContentHasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "platform/Background.h"
#include "platform/Log.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileStamp.h"
#include "platform/base/Text.h"
#include "platform/base/Uuid.h"

#include <cstdlib>
#include <exception>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
constexpr const char* logCategory = "LUTStore";
constexpr const char* manifestName = "manifest.json";

QString q(const std::string& s) { return QString::fromStdString(s); }

// One line at error level, exactly as written: names and descriptions unquoted.
void logError(const QString& text) { DORVIK_LOG_ERROR(logCategory).noquote() << text; }

// A path as the user would type it, with the home folder written as "~".
std::string pathForUser(const fs::path& file) {
    std::string path = file.string();
    const char* home = std::getenv("HOME");
    if (home && *home) {
        // The prefix ends in a slash so that only whole folder names match: with a home of
        // /home/ann, the path /home/anna/x.cube stays as it is.
        std::string prefix = home;
        if (prefix.back() != '/') prefix += '/';
        if (path.rfind(prefix, 0) == 0) path = "~/" + path.substr(prefix.size());
    }
    return path;
}

// Drops the error instead of throwing, so that a failed clean-up inside a catch block can't
// replace the exception being passed on.
void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

std::string sizeText(std::uint64_t n) { return std::to_string(n); }

}  // namespace

// What the background half of an import hands to the half that updates the manifest. With
// `duplicate` set, nothing was written and `destination` is empty.
struct LUTStore::PreparedImport {
    // duplicate: the entry that already holds these bytes.
    std::optional<LUTReference> duplicate;
    // fresh: the copy just written into the library.
    std::string hash;
    // The cube's size as parsed, stored later as cubeSize; not a byte count.
    int64_t size = 0;
    fs::path destination;
};

LUTStore::ImportError::ImportError(Kind kind, std::string detail, const std::string& description)
    : KindedError(kind, description), detail_(std::move(detail)) {}

LUTStore::ImportError LUTStore::ImportError::parseFailed(const std::string& detail) {
    return {Kind::parseFailed, detail, "LUT could not be parsed: " + detail};
}

LUTStore::ImportError LUTStore::ImportError::manifestCorrupt(const std::string& detail, const fs::path& manifest) {
    return {Kind::manifestCorrupt, detail,
            "LUT library manifest is corrupted (" + detail +
                "). Importing now would overwrite existing entries \u2014 refusing. Move or delete `" +
                pathForUser(manifest) + "` and re-import."};
}

LUTStore::ImportError LUTStore::ImportError::manifestWriteFailed(const std::string& detail) {
    return {Kind::manifestWriteFailed, detail,
            "LUT was copied to disk but the library manifest could not be saved (" + detail +
                "). The LUT will not appear after relaunch. Try again, or check disk permissions."};
}

LUTStore::ImportError LUTStore::ImportError::wrongExtension() {
    return {Kind::wrongExtension, {}, "LUT file must have a `.cube` extension."};
}

LUTStore::ImportError LUTStore::ImportError::copyFailed() {
    return {Kind::copyFailed, {}, "Could not copy the LUT into Dorvik's library."};
}

LUTStore::ImportError LUTStore::ImportError::readFailed() {
    return {Kind::readFailed, {}, "Could not read the source LUT file."};
}

LUTStore::LUTStore(fs::path folder) : folder_(std::move(folder)) {}

// Creates the folder when it is missing and throws if that fails, so each caller turns the
// exception into its own kind of failure.
fs::path LUTStore::storageDirectory() const {
    fs::create_directories(folder_);
    return folder_;
}

// A missing manifest or an unavailable folder gives an empty list, but one that exists and can't
// be read or decoded throws. Returning an empty list there would let the next import save a
// manifest holding only its own entry.
std::vector<LUTReference> LUTStore::loadManifest() const {
    fs::path manifest;
    try {
        manifest = storageDirectory() / manifestName;
    } catch (const std::exception&) {
        return {};
    }
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // manifest and fails in the read below instead of passing for an empty library.
    if (!fs::exists(fs::symlink_status(manifest, ec))) return {};
    try {
        return decodeJsonText<std::vector<LUTReference>>(CappedFileReader::read(manifest, fileSizeLimit));
    } catch (const std::exception& e) {
        logError(QStringLiteral("manifest decode failed at %1: %2")
                     .arg(QLatin1String(manifestName), log::privateArg(q(e.what()))));
        throw ImportError::manifestCorrupt(e.what(), manifest);
    }
}

// Replaces the whole manifest, so `entries` must be the full list just loaded plus any change, not
// only the new entry.
void LUTStore::saveManifest(const std::vector<LUTReference>& entries) const {
    fs::path dir;
    try {
        dir = storageDirectory();
    } catch (const std::exception& e) {
        logError(QStringLiteral("manifest URL resolution failed: %1").arg(log::privateArg(q(e.what()))));
        throw ImportError::manifestWriteFailed(e.what());
    }
    try {
        AtomicFileWriter::writeFile(dir / manifestName, encodeJsonText(entries));
    } catch (const std::exception& e) {
        logError(QStringLiteral("manifest write failed at %1: %2")
                     .arg(QLatin1String(manifestName), log::privateArg(q(e.what()))));
        throw ImportError::manifestWriteFailed(e.what());
    }
}

// Asked before every frame a library LUT grades: one stat, and no folder is made for it.
std::string LUTStore::manifestStamp() const { return fileStamp(folder_ / manifestName); }

// Gives a path only for an existing file below the library folder. The stored path comes from the
// manifest, so it is normalised and compared as text first: in /lib/luts, "a/../b.cube" is
// accepted while "../b.cube" becomes /lib/b.cube and is refused.
std::optional<fs::path> LUTStore::filePath(const LUTReference& entry) const {
    fs::path dir;
    try {
        dir = storageDirectory().lexically_normal();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    auto withoutTrailingSlash = [](std::string s) {
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    const std::string folder = withoutTrailingSlash(dir.string());
    // Joining an absolute stored path replaces `dir` altogether, which the prefix check below then
    // catches.
    const fs::path candidate = (dir / entry.storedRelativePath).lexically_normal();
    const std::string candidateText = withoutTrailingSlash(candidate.string());
    // The added slash keeps a sibling such as /lib/luts2 from matching /lib/luts. An empty stored
    // path or "." yields the folder itself, which is refused as well.
    if (candidateText == folder || candidateText.rfind(folder + "/", 0) != 0) {
        logError(QStringLiteral("Refusing LUT path that escapes storage dir: %1")
                     .arg(q(fs::path(candidateText).filename().string())));
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return std::nullopt;
    return fs::path(candidateText);
}

// An unknown id, a corrupt manifest and a missing file all end in nullopt, so the caller can't
// tell them apart.
std::optional<fs::path> LUTStore::resolvePath(const std::string& id) const {
    std::vector<LUTReference> entries;
    try {
        entries = loadManifest();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (const auto& entry : entries)
        if (entry.id == id) return filePath(entry);
    return std::nullopt;
}

// Only the last extension goes: "Film.v2.cube" becomes "Film.v2". A name with nothing left after
// trimming becomes "LUT".
std::string LUTStore::displayName(const std::string& fileName) {
    const fs::path name(fileName);
    const std::string stem = name.has_extension() ? name.stem().string() : fileName;
    const std::string trimmed(cube_text::trimBlanks(stem));
    return trimmed.empty() ? "LUT" : trimmed;
}

// Runs off the calling thread and leaves the manifest untouched. The copy is written last, so any
// earlier failure or a duplicate leaves no new .cube file behind.
LUTStore::PreparedImport LUTStore::prepareImport(const fs::path& source, const std::string& destinationName) const {
    // The size is checked before anything is read; the capped read also refuses a file that grows meanwhile
    // or whose size cannot be read beforehand.
    std::error_code ec;
    const std::uintmax_t statedSize = fs::file_size(source, ec);
    // On failure file_size returns the largest possible value, so without the `ec` test an
    // unreadable file would be reported as too large.
    if (!ec && statedSize > fileSizeLimit)
        throw ImportError::parseFailed("LUT file is too large (" + sizeText(statedSize) + " bytes; limit " +
                                       sizeText(fileSizeLimit) + ").");
    std::string bytes;
    try {
        bytes = CappedFileReader::read(source, fileSizeLimit);
    } catch (const FileError& e) {
        if (e.kind() != FileError::Kind::tooLarge) throw ImportError::readFailed();
        throw ImportError::parseFailed("LUT file is too large (more than " + sizeText(fileSizeLimit) +
                                       " bytes; limit " + sizeText(fileSizeLimit) + ").");
    }

    PreparedImport prepared;
    // Hashes the raw bytes, byte order mark included, so the same table saved with and without one
    // counts as two files.
    prepared.hash = ContentHasher::hex(ContentHasher::sha256(bytes));
    // A corrupt manifest throws here, before anything is copied. A known file returns without
    // being parsed again.
    for (auto& entry : loadManifest()) {
        if (entry.fileHash == prepared.hash) {
            prepared.duplicate = std::move(entry);
            return prepared;
        }
    }

    if (!text::isValidUtf8(bytes)) throw ImportError::parseFailed("LUT file is not UTF-8 text.");
    try {
        // Parsing serves to validate the file and learn its cube size; the table is dropped and
        // the original bytes are what gets stored.
        prepared.size = CubeLUTParser::parse(cube_text::withoutByteOrderMark(bytes)).size;
    } catch (const CubeLUTParser::ParseError& e) {
        throw ImportError::parseFailed(e.what());
    }

    fs::path dir;
    try {
        dir = storageDirectory();
    } catch (const std::exception& e) {
        logError(QStringLiteral("storage dir resolution failed: %1").arg(log::privateArg(q(e.what()))));
        throw ImportError::copyFailed();
    }
    prepared.destination = dir / destinationName;
    try {
        AtomicFileWriter::writeFile(prepared.destination, bytes);
    } catch (const std::exception& e) {
        logError(
            QStringLiteral("LUT write failed at %1: %2").arg(q(destinationName), log::privateArg(q(e.what()))));
        throw ImportError::copyFailed();
    }
    return prepared;
}

QCoro::Task<LUTReference> LUTStore::importLUT(fs::path source) const {
    if (text::asciiLower(source.extension().string()) != ".cube") throw ImportError::wrongExtension();
    const std::string originalFilename = source.filename().string();
    // Chosen before the background work so that the file name and the manifest entry share one id.
    const std::string id = newUuidString();
    const std::string destinationName = id + ".cube";

    // Captures `this`, so the store must outlive the import; the path and name are copied.
    auto prepare = [this, source, destinationName] { return prepareImport(source, destinationName); };
    const PreparedImport prepared = co_await background::run(std::move(prepare));
    if (prepared.duplicate) co_return *prepared.duplicate;

    // From here on nothing suspends: the manifest is read, extended and saved in one go on this thread.
    std::vector<LUTReference> entries;
    // Loaded again because another import may have saved the manifest while this one was
    // suspended; extending an older list would lose that entry.
    try {
        entries = loadManifest();
    } catch (...) {
        removeQuietly(prepared.destination);
        throw;
    }
    for (const auto& entry : entries) {
        // Two imports of the same file can both pass the first check. The one that gets here
        // second deletes its own copy and returns the entry already saved.
        if (entry.fileHash == prepared.hash) {
            removeQuietly(prepared.destination);
            co_return entry;
        }
    }
    LUTReference entry;
    entry.id = id;
    entry.name = displayName(originalFilename);
    // Stored relative to the folder, which filePath puts back in front.
    entry.storedRelativePath = destinationName;
    entry.originalFilename = originalFilename;
    entry.importedAt = toStoredPrecision(std::chrono::system_clock::now());
    entry.fileHash = prepared.hash;
    entry.cubeSize = prepared.size;
    entries.push_back(entry);
    try {
        saveManifest(entries);
    } catch (...) {
        // Without a manifest entry no lookup could reach the copy, so it is removed before the
        // error goes on.
        removeQuietly(prepared.destination);
        throw;
    }
    co_return entry;
}

}  // namespace dorvik
