/*
 * Keeps an in-memory list of project paths, each with its approved roots, and mirrors it to a JSON
 * file through JsonMirrorFile. Construction loads the list with decode; approveRoot adds to it and
 * saves through encode, while roots only reads memory. Paths are standardised on the way in and on
 * lookup, so both sides compare the same form.
 */
#include "store/ApprovedMediaRootsStore.h"

#include "model/JsonRead.h"
#include "platform/Log.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Text.h"

#include <boost/json.hpp>

#include <algorithm>
#include <system_error>

namespace dorvik {
namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

constexpr const char* kCategory = "ApprovedMediaRootsStore";

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Compact JSON with every "/" written as "\/". A "/" can only occur inside strings here, and an escaped
// backslash before it stays intact ("\\" then "\/").
std::string encode(const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
    bj::object object;
    for (const auto& [key, roots] : entries) {
        bj::array list;
        for (const auto& root : roots) list.emplace_back(bj::string_view(root));
        object[key] = std::move(list);
    }
    const std::string plain = bj::serialize(object);
    std::string escaped;
    // The extra eighth is only a guess at the number of slashes: 80 bytes reserve 90, and a text
    // with more slashes simply grows again.
    escaped.reserve(plain.size() + plain.size() / 8);
    for (char c : plain) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// An object of arrays of strings, members in the file's order.
std::vector<std::pair<std::string, std::vector<std::string>>> decode(std::string_view bytes) {
    std::vector<std::pair<std::string, std::vector<std::string>>> decoded;
    const bj::value root = parseJsonText(bytes);
    // The as_ accessors throw on a value of another kind, so one bad member fails the whole decode
    // and no partial list is returned.
    for (const auto& member : root.as_object()) {
        std::vector<std::string> list;
        for (const auto& item : member.value().as_array()) list.emplace_back(item.as_string());
        decoded.emplace_back(std::string(member.key()), std::move(list));
    }
    return decoded;
}

}  // namespace

// mirror_ is declared before rootsByProject_ and so is constructed first; load depends on that
// order.
ApprovedMediaRootsStore::ApprovedMediaRootsStore(fs::path file)
    : mirror_(std::move(file), {kCategory, "approved-media-roots", ".undecodable", "empty"}),
      rootsByProject_(mirror_.load<std::vector<Entry>>(decode)) {}

// The pointer leads into the vector and is valid only until an entry is added.
ApprovedMediaRootsStore::Entry* ApprovedMediaRootsStore::find(std::string_view key) {
    for (auto& entry : rootsByProject_)
        if (text::canonicallyEqual(entry.first, key)) return &entry;
    return nullptr;
}

const ApprovedMediaRootsStore::Entry* ApprovedMediaRootsStore::find(std::string_view key) const {
    // The other overload only reads, so casting away const changes nothing, and the result becomes
    // const again on return.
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
    // Adding may move all entries, so the pointer is taken from emplace_back itself.
    if (!entry) entry = &rootsByProject_.emplace_back(key, std::vector<std::string>{});
    auto& list = entry->second;
    // An "é" stored as one code point equals an "e" with a combining accent. The spelling approved
    // first stays, and the file is not rewritten.
    if (std::any_of(list.begin(), list.end(), [&](const std::string& r) { return text::canonicallyEqual(r, rootPath); }))
        return;
    list.push_back(rootPath);
    mirror_.save(rootsByProject_, encode);
}

// Returns a copy, so later approvals do not alter a list the caller already holds.
std::vector<std::string> ApprovedMediaRootsStore::roots(std::string_view projectFilePath) const {
    const Entry* entry = find(paths::standardized(fs::path(projectFilePath)).string());
    return entry ? entry->second : std::vector<std::string>{};
}

}  // namespace dorvik
