#include "store/ApprovedMediaRootsStore.h"

#include "platform/Log.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileSetAside.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Text.h"

#include <boost/json.hpp>

#include <algorithm>
#include <system_error>

namespace dorvik {
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

constexpr const char* kCategory = "ApprovedMediaRootsStore";

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Compact JSON with every "/" written as "\/". A "/" can only occur inside strings here, and an escaped
// backslash before it stays intact ("\\" then "\/").
std::string encode(const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
    json::object object;
    for (const auto& [key, roots] : entries) {
        json::array list;
        for (const auto& root : roots) list.emplace_back(json::string_view(root));
        object[key] = std::move(list);
    }
    const std::string plain = json::serialize(object);
    std::string escaped;
    escaped.reserve(plain.size() + plain.size() / 8);
    for (char c : plain) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

ApprovedMediaRootsStore::ApprovedMediaRootsStore(fs::path file) : file_(std::move(file)) { loadRoots(); }

ApprovedMediaRootsStore::Entry* ApprovedMediaRootsStore::find(std::string_view key) {
    for (auto& entry : rootsByProject_)
        if (text::canonicallyEqual(entry.first, key)) return &entry;
    return nullptr;
}

const ApprovedMediaRootsStore::Entry* ApprovedMediaRootsStore::find(std::string_view key) const {
    return const_cast<ApprovedMediaRootsStore*>(this)->find(key);
}

void ApprovedMediaRootsStore::approveRoot(const fs::path& root, const std::string& projectFilePath) {
    const std::string key = paths::standardized(fs::path(projectFilePath)).string();
    const std::string rootPath = paths::standardized(root).string();
    if (!text::isValidUtf8(key) || !text::isValidUtf8(rootPath)) {
        // JSON holds text only; such an entry would make the whole file undecodable.
        DORVIK_LOG_ERROR(kCategory).noquote() << QStringLiteral("approved-media-roots refused a path that is not UTF-8: %1")
                                                     .arg(log::privateArg(qs(rootPath)));
        return;
    }
    Entry* entry = find(key);
    if (!entry) entry = &rootsByProject_.emplace_back(key, std::vector<std::string>{});
    auto& list = entry->second;
    if (std::any_of(list.begin(), list.end(), [&](const std::string& r) { return text::canonicallyEqual(r, rootPath); }))
        return;
    list.push_back(rootPath);
    persist();
}

std::vector<std::string> ApprovedMediaRootsStore::roots(std::string_view projectFilePath) const {
    const Entry* entry = find(paths::standardized(fs::path(projectFilePath)).string());
    return entry ? entry->second : std::vector<std::string>{};
}

void ApprovedMediaRootsStore::persist() {
    std::string bytes;
    try {
        bytes = encode(rootsByProject_);
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(kCategory).noquote()
            << QStringLiteral("approved-media-roots encode failed: %1").arg(log::privateArg(qs(e.what())));
        return;
    }
    const QString fileName = QString::fromStdString(file_.filename().string());
    try {
        if (setAsideBeforeWrite_) {
            const auto aside = setFileAside(file_, ".undecodable");
            setAsideBeforeWrite_ = false;
            if (aside)
                DORVIK_LOG_ERROR(kCategory).noquote()
                    << QStringLiteral("approved-media-roots: the undecodable file was kept as %1")
                           .arg(QString::fromStdString(aside->filename().string()));
        }
        AtomicFileWriter::writeFile(file_, bytes);
    } catch (const std::exception& e) {
        // The change stays in memory for this run.
        DORVIK_LOG_ERROR(kCategory).noquote() << QStringLiteral("approved-media-roots write failed at %1: %2")
                                                     .arg(fileName, log::privateArg(qs(e.what())));
    }
}

void ApprovedMediaRootsStore::loadRoots() {
    rootsByProject_.clear();
    std::string bytes;
    try {
        bytes = CappedFileReader::read(file_, kMaxFileBytes);
    } catch (const FileError& e) {
        if (e.kind() != FileError::Kind::tooLarge) return;  // missing or unreadable: start empty, silently
        DORVIK_LOG_ERROR(kCategory).noquote() << QStringLiteral("approved-media-roots decode failed: %1. Falling back to empty.")
                                                     .arg(log::privateArg(qs(e.what())));
        setAsideBeforeWrite_ = true;
        return;
    }

    std::vector<Entry> decoded;
    try {
        const json::value root = json::parse(bytes);
        for (const auto& member : root.as_object()) {
            std::vector<std::string> list;
            for (const auto& item : member.value().as_array()) list.emplace_back(item.as_string());
            decoded.emplace_back(std::string(member.key()), std::move(list));
        }
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(kCategory).noquote() << QStringLiteral("approved-media-roots decode failed: %1. Falling back to empty.")
                                                     .arg(log::privateArg(qs(e.what())));
        setAsideBeforeWrite_ = true;
        return;
    }
    rootsByProject_ = std::move(decoded);
}

}  // namespace dorvik
