#include "platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

#include <system_error>

namespace dorvik::paths {
namespace {

constexpr const char* folderName = "Quivane Dorvik";

std::filesystem::path toPath(const QString& folder) { return std::filesystem::path(folder.toStdString()); }

}  // namespace

std::filesystem::path applicationSupportDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::tempPath();  // no such folder on this system: use the temporary one
    const std::filesystem::path dir = toPath(base) / folderName;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);  // a folder that cannot be made shows up when it is used
    return dir;
}

std::filesystem::path cachesDirectory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        throw std::filesystem::filesystem_error("no caches folder on this system",
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    const std::filesystem::path dir = toPath(base) / folderName;
    std::filesystem::create_directories(dir);  // throws what the file system reported
    return dir;
}

}  // namespace dorvik::paths
