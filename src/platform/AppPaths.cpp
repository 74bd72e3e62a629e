#include "platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

#include <system_error>

namespace dorvik::paths {
namespace {
std::filesystem::path ensure(QStandardPaths::StandardLocation location) {
    QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty()) base = QDir::tempPath();  // no such folder on this system: use the temporary one
    std::filesystem::path dir = std::filesystem::path(base.toStdString()) / "Quivane Dorvik";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}
}  // namespace

std::filesystem::path applicationSupportDirectory() { return ensure(QStandardPaths::GenericDataLocation); }

std::filesystem::path cachesDirectory() { return ensure(QStandardPaths::GenericCacheLocation); }

}  // namespace dorvik::paths
