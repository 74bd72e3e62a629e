#include "color/engine/LUTStore.h"

#include "color/engine/CubeLUTParser.h"
#include "color/engine/CubeText.h"
#include "model/ContentHasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileStamp.h"
#include "platform/base/Text.h"
#include "platform/base/Uuid.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>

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

// The manifest's path as the user would type it, with the home folder written as "~".
std::string manifestPathForUser() {
    std::string path;
    try {
        path = (LUTStore::storageDirectory() / manifestName).string();
    } catch (const std::exception&) {
        path = (paths::applicationSupportDirectory() / "LUTs" / manifestName).string();
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        std::string prefix = home;
        if (prefix.back() != '/') prefix += '/';
        if (path.rfind(prefix, 0) == 0) path = "~/" + path.substr(prefix.size());
    }
    return path;
}

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

std::string sizeText(std::uint64_t n) { return std::to_string(n); }

}  // namespace

struct LUTStore::PreparedImport {
    // duplicate: the entry that already holds these bytes.
    std::optional<LUTReference> duplicate;
    // fresh: the copy just written into the library.
    std::string hash;
    int64_t size = 0;
    fs::path destination;
};

LUTStore::ImportError::ImportError(Kind kind, std::string detail, const std::string& description)
    : KindedError(kind, description), detail_(std::move(detail)) {}

LUTStore::ImportError LUTStore::ImportError::parseFailed(const std::string& detail) {
    return {Kind::parseFailed, detail, "LUT could not be parsed: " + detail};
}

LUTStore::ImportError LUTStore::ImportError::manifestCorrupt(const std::string& detail) {
    return {Kind::manifestCorrupt, detail,
            "LUT library manifest is corrupted (" + detail +
                "). Importing now would overwrite existing entries \u2014 refusing. Move or delete `" +
                manifestPathForUser() + "` and re-import."};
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

fs::path LUTStore::storageDirectory() {
    const fs::path dir = paths::applicationSupportDirectory() / "LUTs";
    fs::create_directories(dir);
    return dir;
}

std::vector<LUTReference> LUTStore::loadManifest() {
    fs::path manifest;
    try {
        manifest = storageDirectory() / manifestName;
    } catch (const std::exception&) {
        return {};
    }
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(manifest, ec))) return {};
    try {
        return decodeJsonText<std::vector<LUTReference>>(CappedFileReader::read(manifest, fileSizeLimit));
    } catch (const std::exception& e) {
        logError(QStringLiteral("manifest decode failed at %1: %2")
                     .arg(QLatin1String(manifestName), log::privateArg(q(e.what()))));
        throw ImportError::manifestCorrupt(e.what());
    }
}

void LUTStore::saveManifest(const std::vector<LUTReference>& entries) {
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

std::string LUTStore::manifestStamp() {
    try {
        return fileStamp(storageDirectory() / manifestName);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<fs::path> LUTStore::fileURL(const LUTReference& entry) {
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
    const fs::path candidate = (dir / entry.storedRelativePath).lexically_normal();
    const std::string candidateText = withoutTrailingSlash(candidate.string());
    if (candidateText == folder || candidateText.rfind(folder + "/", 0) != 0) {
        logError(QStringLiteral("Refusing LUT path that escapes storage dir: %1")
                     .arg(q(fs::path(candidateText).filename().string())));
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return std::nullopt;
    return fs::path(candidateText);
}

std::optional<fs::path> LUTStore::resolveURL(const std::string& id) {
    std::vector<LUTReference> entries;
    try {
        entries = loadManifest();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (const auto& entry : entries)
        if (entry.id == id) return fileURL(entry);
    return std::nullopt;
}

std::string LUTStore::displayName(const std::string& fileName) {
    const fs::path name(fileName);
    const std::string stem = name.has_extension() ? name.stem().string() : fileName;
    const std::string trimmed(cube_text::trimBlanks(stem));
    return trimmed.empty() ? "LUT" : trimmed;
}

LUTStore::PreparedImport LUTStore::prepareImport(const fs::path& source, const std::string& destinationName) {
    // The size is checked before anything is read; the capped read also refuses a file that grows meanwhile
    // or whose size cannot be read beforehand.
    std::error_code ec;
    const std::uintmax_t statedSize = fs::file_size(source, ec);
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
    prepared.hash = ContentHasher::hex(ContentHasher::sha256(bytes));
    for (auto& entry : loadManifest()) {
        if (entry.fileHash == prepared.hash) {
            prepared.duplicate = std::move(entry);
            return prepared;
        }
    }

    if (!text::isValidUtf8(bytes)) throw ImportError::parseFailed("LUT file is not UTF-8 text.");
    try {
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

namespace {

// Exceptions do not cross a future, so the worker hands back either the result or its exception.
struct PreparedOutcome {
    std::shared_ptr<void> prepared;
    std::exception_ptr error;
};

}  // namespace

QCoro::Task<LUTReference> LUTStore::importLUT(fs::path source) {
    if (text::asciiLower(source.extension().string()) != ".cube") throw ImportError::wrongExtension();
    const std::string originalFilename = source.filename().string();
    const std::string id = newUuidString();
    const std::string destinationName = id + ".cube";

    // Built outside the co_await expression: GCC 12 mishandles lambda temporaries inside it.
    QFuture<PreparedOutcome> future = QtConcurrent::run(
        [](const fs::path& from, const std::string& name) {
            try {
                return PreparedOutcome{std::make_shared<PreparedImport>(prepareImport(from, name)), nullptr};
            } catch (...) {
                return PreparedOutcome{nullptr, std::current_exception()};
            }
        },
        source, destinationName);
    const PreparedOutcome outcome = co_await future;
    if (outcome.error) std::rethrow_exception(outcome.error);
    const auto& prepared = *std::static_pointer_cast<PreparedImport>(outcome.prepared);
    if (prepared.duplicate) co_return *prepared.duplicate;

    // From here on nothing suspends: the manifest is read, extended and saved in one go on this thread.
    std::vector<LUTReference> entries;
    try {
        entries = loadManifest();
    } catch (...) {
        removeQuietly(prepared.destination);
        throw;
    }
    for (const auto& entry : entries) {
        if (entry.fileHash == prepared.hash) {
            removeQuietly(prepared.destination);
            co_return entry;
        }
    }
    LUTReference entry;
    entry.id = id;
    entry.name = displayName(originalFilename);
    entry.storedRelativePath = destinationName;
    entry.originalFilename = originalFilename;
    entry.importedAt = toStoredPrecision(std::chrono::system_clock::now());
    entry.fileHash = prepared.hash;
    entry.cubeSize = prepared.size;
    entries.push_back(entry);
    try {
        saveManifest(entries);
    } catch (...) {
        removeQuietly(prepared.destination);
        throw;
    }
    co_return entry;
}

}  // namespace dorvik
