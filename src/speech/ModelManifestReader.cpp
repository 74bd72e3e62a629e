/*
 * Parses manifest JSON into a lookup table, checking each manifest before it is stored. Size and
 * nesting are bounded before the parser runs; then each item's fields and file entries are read,
 * and the checks on its key, repository, revision and prefix follow. The first failure throws, so
 * a caller gets a complete table or none.
 */
#include "speech/ModelManifestReader.h"

#include "model/FileNameSafety.h"
#include "model/JsonPreScan.h"
#include "model/JsonRead.h"

#include <algorithm>
#include <set>

namespace dorvik {
namespace {

// The length is compared first, so 40 good digits with one more behind them are refused;
// upper-case A to F fails too.
bool isLowerHex(std::string_view text, std::size_t length) {
    return text.size() == length &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

ModelIntegrityManifests::Kind readKind(std::string_view text) {
    using Kind = ModelIntegrityManifests::Kind;
    if (text == "speechModel") return Kind::speechModel;
    if (text == "tokenizer") return Kind::tokenizer;
    if (text == "speakerModel") return Kind::speakerModel;
    throw ModelManifestReader::ReadError("unknown kind \"" + std::string(text) + "\"");
}

ModelIntegrityManifest::FileEntry readEntry(const boost::json::value& value) {
    const auto& object = json::asObject(value);
    ModelIntegrityManifest::FileEntry entry;
    entry.relativePath = std::string(json::required<std::string>(object, "path"));
    entry.sizeBytes = json::required<std::int64_t>(object, "size");
    entry.sha256Hex = std::string(json::required<std::string>(object, "sha256"));
    if (!isSafeRelativePath(entry.relativePath)) throw ModelManifestReader::ReadError("unsafe path " + entry.relativePath);
    if (entry.sizeBytes < 0) throw ModelManifestReader::ReadError("negative size for " + entry.relativePath);
    if (!ModelManifestReader::isSha256Hex(entry.sha256Hex))
        throw ModelManifestReader::ReadError("bad SHA-256 for " + entry.relativePath);
    return entry;
}

}  // namespace

bool ModelManifestReader::isRevision(std::string_view text) { return isLowerHex(text, 40); }
bool ModelManifestReader::isSha256Hex(std::string_view text) { return isLowerHex(text, 64); }

// The single slash splits owner from name: "openai/whisper-tiny.en" has one, while "whisper" and
// "a/b/c" are refused.
bool ModelManifestReader::isRepositoryId(std::string_view text) {
    return isSafeRelativePath(text) && std::count(text.begin(), text.end(), '/') == 1;
}

ModelIntegrityManifests ModelManifestReader::read(std::string_view text) {
    if (text.size() > kMaxTextBytes) throw ReadError("more than " + std::to_string(kMaxTextBytes) + " bytes");
    // Depth is measured on the raw text, before a value tree is built from it.
    if (jsonNestingDepthExceeds(text, kMaxDepth)) throw ReadError("nested too deeply");
    const boost::json::value root = parseJsonText(text, kMaxDepth);
    ModelIntegrityManifests table;
    // The table's add replaces an existing entry silently, so duplicates have to be caught in a
    // set of their own.
    std::set<std::pair<ModelIntegrityManifests::Kind, std::string>> keys;
    for (const auto& item : json::asArray(json::requiredValue(json::asObject(root), "manifests"))) {
        const auto& object = json::asObject(item);
        const auto kind = readKind(json::required<std::string>(object, "kind"));
        std::string key(json::required<std::string>(object, "key"));
        ModelIntegrityManifest manifest;
        manifest.repo = std::string(json::required<std::string>(object, "repo"));
        manifest.revision = std::string(json::required<std::string>(object, "revision"));
        manifest.remotePrefix = std::string(json::required<std::string>(object, "remotePrefix"));
        for (const auto& file : json::asArray(json::requiredValue(object, "files"))) manifest.files.push_back(readEntry(file));
        if (key.empty()) throw ReadError("empty key");
        if (!isRepositoryId(manifest.repo)) throw ReadError("bad repository id " + manifest.repo);
        if (!isRevision(manifest.revision)) throw ReadError("bad revision for " + key);
        const std::string& prefix = manifest.remotePrefix;
        // The trailing slash is cut before the path check: "folder/" is tested as "folder", while
        // a prefix without the slash is refused.
        if (!prefix.empty() && (prefix.back() != '/' || !isSafeRelativePath(prefix.substr(0, prefix.size() - 1))))
            throw ReadError("bad remote prefix for " + key);
        if (manifest.files.empty()) throw ReadError("no files for " + key);
        // Kind and key count together, so one key text may appear under two kinds. The set takes a
        // copy, leaving key intact for the move below.
        if (!keys.insert({kind, key}).second) throw ReadError("duplicate key " + key);
        table.add(kind, std::move(key), std::move(manifest));
    }
    return table;
}

}  // namespace dorvik
