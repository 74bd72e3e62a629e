#pragma once
// Project stores for the benchmarks. BenchStore keeps nothing: it opens the project it is given through the
// store's own open, as the application does, and its saves, backups, recent list and media folders do nothing, so
// a benchmark times only its own work. DiskStore is the application's store over its own services, writing real
// files: what a run over it waits for (a backup, a save) is what a user waits for. Edits go through the store's
// edit entry as usual.
#include "model/Project.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/BackupService.h"
#include "store/DebounceSaver.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectRegistry.h"
#include "store/ProjectSummary.h"
#include "store/ProjectStore.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

class BenchStore : public dorvik::ProjectStore {
public:
    // Opens `project` as the file at its filePath; throws when the store reports an error.
    explicit BenchStore(dorvik::Project project) : ProjectStore(services(project)) {
        QCoro::waitFor(open(std::filesystem::path(project.filePath)));
        if (lastError() || this->project() == nullptr) throw std::runtime_error("the bench store did not open its project");
    }

private:
    using Services = dorvik::ProjectStoreServices;

    // Loading gives the project back (a copy, which shares its clips); saving writes nothing.
    class FileIO : public Services::FileIO {
    public:
        explicit FileIO(dorvik::Project project) : project_(std::move(project)) {}
        QCoro::Task<dorvik::Project> load(std::filesystem::path) override { co_return project_; }
        QCoro::Task<> save(dorvik::Project, std::filesystem::path, bool) override { co_return; }
        QCoro::Task<std::filesystem::path> importLegacyProject(std::filesystem::path,
                                                               std::filesystem::path destination) override {
            co_return destination;
        }

    private:
        dorvik::Project project_;
    };
    class Registry : public Services::Registry {
    public:
        QCoro::Task<> record(dorvik::Project, std::filesystem::path) override { co_return; }
        QCoro::Task<bool> update(dorvik::Project, std::filesystem::path) override { co_return false; }
        QCoro::Task<> forget(std::string) override { co_return; }
        QCoro::Task<std::vector<dorvik::ProjectSummary>> recentSummaries() override { co_return {}; }
    };
    class Backups : public Services::Backups {
    public:
        QCoro::Task<std::filesystem::path> writeBackup(dorvik::Project project) override {
            co_return std::filesystem::path(project.filePath);
        }
    };
    class MediaRoots : public Services::MediaRoots {
    public:
        void approveRoot(const std::filesystem::path&, const std::string&) override {}
        std::vector<std::string> roots(std::string_view) const override { return {}; }
    };

    static Services services(const dorvik::Project& project) {
        Services s;
        s.io = std::make_shared<FileIO>(project);
        s.registry = std::make_shared<Registry>();
        s.backups = std::make_shared<Backups>();
        s.approvedMediaRoots = std::make_shared<MediaRoots>();
        return s;
    }
};

class DiskStore : public dorvik::ProjectStore {
public:
    // Writes `project` to its filePath and opens that file, with `mediaRoot` approved for it; the recent list and
    // the approved folders are kept in `supportFolder`. Throws when the store reports an error.
    DiskStore(const dorvik::Project& project, const std::filesystem::path& supportFolder,
              const std::filesystem::path& mediaRoot)
        : ProjectStore(services(project, supportFolder, mediaRoot)) {
        QCoro::waitFor(open(std::filesystem::path(project.filePath)));
        if (lastError() || this->project() == nullptr) throw std::runtime_error("the disk store did not open its project");
    }
    // Saves what is pending and lets the project go.
    ~DiskStore() override { QCoro::waitFor(close()); }

private:
    static dorvik::ProjectStoreServices services(const dorvik::Project& project,
                                                 const std::filesystem::path& supportFolder,
                                                 const std::filesystem::path& mediaRoot) {
        std::filesystem::create_directories(supportFolder);
        std::filesystem::remove(project.filePath);  // a fresh file, whatever an earlier store saved there
        QCoro::waitFor(dorvik::ProjectFileIO().save(project, project.filePath, true));
        dorvik::ProjectStoreServices s;
        s.io = std::make_shared<dorvik::ProjectFileIO>();
        s.registry = std::make_shared<dorvik::ProjectRegistry>(supportFolder / "registry.json");
        s.backups = std::make_shared<dorvik::BackupService>();
        auto roots = std::make_shared<dorvik::ApprovedMediaRootsStore>(supportFolder / "approved-media-roots.json");
        roots->approveRoot(mediaRoot, project.filePath);
        s.approvedMediaRoots = std::move(roots);
        s.makeSaver = dorvik::DebounceSaver::storeFactory();
        return s;
    }
};

}  // namespace bench
