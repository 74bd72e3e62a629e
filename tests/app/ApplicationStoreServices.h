#pragma once
// The store's services as the application's entry point builds them, for tests that drive the application's
// windows over real files; and a fresh application-support folder for each such test.
#include "platform/AppPaths.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/BackupService.h"
#include "store/DebounceSaver.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectRegistry.h"
#include "store/ProjectStoreServices.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace dorvik::test {

// Each test starts without a registry, approved roots or a staged sample from an earlier test.
struct FreshSupportFolder {
    FreshSupportFolder() {
        std::error_code ec;
        std::filesystem::remove_all(paths::applicationSupportDirectory(), ec);
    }
};

inline ProjectStoreServices applicationServices() {
    ProjectStoreServices services;
    services.io = std::make_shared<ProjectFileIO>();
    services.registry = std::make_shared<ProjectRegistry>(paths::applicationSupportDirectory() / "registry.json");
    services.backups = std::make_shared<BackupService>();
    services.approvedMediaRoots =
        std::make_shared<ApprovedMediaRootsStore>(paths::applicationSupportDirectory() / "approved-media-roots.json");
    services.makeSaver = DebounceSaver::storeFactory();
    return services;
}

}  // namespace dorvik::test
