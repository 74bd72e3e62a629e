/*
 * Locates the model cache, probes it for files and moves an older cache into it. File-system
 * errors arrive as error codes: the probe answers false, and the move logs them and gives up. The
 * move does nothing once the owner's folder exists in the new cache, so it has to come before a
 * download that creates that folder.
 */
#include "speech/ModelCache.h"

#include "platform/Log.h"

#include <QDir>
#include <QStandardPaths>

namespace dorvik {
namespace fs = std::filesystem;
namespace {
constexpr const char* kLogCategory = "ModelDownload";
}

fs::path ModelCache::defaultRoot() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return fs::path(base.toStdString()) / "Quivane Dorvik" / "models";
}

fs::path ModelCache::documentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? fs::path() : fs::path(folder.toStdString());
}

bool ModelCache::hasCachedModelFiles(std::string_view repo) const {
    const fs::path folder = root_ / "models" / fs::path(std::string(repo));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) return false;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    std::size_t examined = 0;
    for (fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        // Hidden entries count towards the limit too; the 20,001st entry ends the probe with
        // false.
        if (ec || ++examined > kMaxProbedEntries) return false;
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            // Hidden entries are skipped, and so is everything inside a hidden folder.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        std::error_code statusError;
        // This test follows links, so a link to a regular file counts, though linked folders are
        // not entered.
        if (it->is_regular_file(statusError) && !statusError) return true;
    }
    return false;
}

void ModelCache::migrateLegacyCache(const fs::path& documents, std::string_view owner) const {
    // An empty path would make the old folder relative to the working directory.
    if (documents.empty()) return;
    const fs::path from = documents / "huggingface" / "models" / fs::path(std::string(owner));
    const fs::path to = root_ / "models" / fs::path(std::string(owner));
    std::error_code ec;
    // symlink_status looks at the link itself, so even a dangling link at the target blocks the
    // move.
    if (!fs::exists(fs::symlink_status(from, ec)) || fs::exists(fs::symlink_status(to, ec))) return;
    fs::create_directories(to.parent_path(), ec);
    // Only the parent was created, as the rename supplies the last folder. A rename across file
    // systems fails and ends in the log below.
    if (!ec) fs::rename(from, to, ec);
    if (ec) {
        DORVIK_LOG_ERROR(kLogCategory).noquote()
            << QStringLiteral("Model cache migration failed (will re-download): %1").arg(QString::fromStdString(ec.message()));
        return;
    }
    DORVIK_LOG_INFO(kLogCategory) << "Migrated model cache from ~/Documents/huggingface to the data folder.";
}

}  // namespace dorvik
