#include "platform/AppPaths.h"

#include <QStandardPaths>

#include <system_error>

namespace dorvik::paths {
namespace {
std::filesystem::path ensure(QStandardPaths::StandardLocation location) {
    std::filesystem::path dir =
        std::filesystem::path(QStandardPaths::writableLocation(location).toStdString()) / "Quivane Dorvik";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}
}  // namespace

std::filesystem::path applicationSupportDirectory() { return ensure(QStandardPaths::GenericDataLocation); }

std::filesystem::path cachesDirectory() { return ensure(QStandardPaths::GenericCacheLocation); }

}  // namespace dorvik::paths
