#pragma once
// Fakes of the store's services: files kept in memory under the real disk guard's rule, a registry with the real
// ordering rules, backups, approvals and a saver that only records requests until flushed.
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "platform/Background.h"
#include "store/MetadataRefresh.h"
#include "store/ProjectRegistry.h"
#include "store/ProjectStore.h"
#include "store/TestProjectStore.h"
#include "store/ProjectSummary.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <stdexcept>

namespace dorvik::test {

namespace fs = std::filesystem;

inline std::size_t subclipCount(const Project& p) {
    std::size_t n = 0;
    for (const VideoItem& v : p.videos) n += v.subclips.size();
    return n;
}

// Holds back the one named service call ("load", "save", "record", …) on a worker thread until released,
// standing for work a service still has in flight.
class ServiceGate {
public:
    std::string call;
    bool reached = false;

    QCoro::Task<> pass(const char* name) {
        if (call != name) co_return;
        reached = true;
        auto wait = [opened = opened_] { opened.wait(); };
        co_await background::run(std::move(wait));
    }
    void release() { open_.set_value(); }

private:
    std::promise<void> open_;
    std::shared_future<void> opened_ = open_.get_future().share();
};

inline QCoro::Task<> passGate(const std::shared_ptr<ServiceGate>& gate, const char* name) {
    if (gate) co_await gate->pass(name);
}

class FakeFileIO : public ProjectStoreServices::FileIO {
public:
    std::shared_ptr<ServiceGate> gate;
    std::map<fs::path, Project> files;
    std::optional<std::string> failSaves;  // every save fails with this text while set
    std::optional<std::string> failLegacy;
    std::vector<bool> saveFlags;           // allowDecrease of each save attempt

    QCoro::Task<Project> load(fs::path file) override {
        co_await passGate(gate, "load");
        auto it = files.find(file);
        if (it == files.end()) throw std::runtime_error("Failed to read " + file.string() + ": No such file or directory");
        Project p = it->second;
        p.filePath = file.string();
        co_return p;
    }
    // As a real file does, the value's own filePath is the path it records for itself (where it was saved).
    QCoro::Task<LoadedProject> loadWithRepairs(fs::path file) override {
        auto it = files.find(file);
        const std::string stored = it == files.end() ? std::string() : it->second.filePath;
        QCoro::Task<Project> loading = load(std::move(file));
        LoadedProject loaded;
        loaded.project = co_await std::move(loading);
        loaded.fileSchemaVersion = loaded.project.schemaVersion;
        loaded.storedFilePath = stored;
        co_return loaded;
    }
    QCoro::Task<> save(Project project, fs::path file, bool allowDecrease) override {
        co_await passGate(gate, "save");
        saveFlags.push_back(allowDecrease);
        if (failSaves) throw std::runtime_error(*failSaves);
        auto it = files.find(file);
        if (!allowDecrease && it != files.end()) ProjectFile::checkNotFewer(project, it->second);
        project.filePath = file.string();
        files[file] = std::move(project);
    }
    QCoro::Task<fs::path> importLegacyProject(fs::path source, fs::path destination) override {
        if (failLegacy) throw std::runtime_error(*failLegacy);
        files[destination] = files.at(source);
        co_return destination;
    }
};

class FakeRegistry : public ProjectStoreServices::Registry {
public:
    std::shared_ptr<ServiceGate> gate;
    std::vector<ProjectSummary> rows;  // newest first
    QCoro::Task<> record(Project project, fs::path file) override {
        co_await passGate(gate, "record");
        putRecentProjectFirst(rows, ProjectSummary{project.id, file.string(), project.name,
                                                   std::chrono::system_clock::now(), int64_t(project.videos.size())});
    }
    QCoro::Task<bool> update(Project project, fs::path file) override {
        co_await passGate(gate, "update");
        co_return refreshRecentProject(rows, ProjectSummary{project.id, file.string(), project.name, {},
                                                            int64_t(project.videos.size())});
    }
    QCoro::Task<> forget(std::string filePath) override {
        co_await passGate(gate, "forget");
        removeRecentProject(rows, filePath);
    }
    QCoro::Task<std::vector<ProjectSummary>> recentSummaries() override {
        co_await passGate(gate, "recentSummaries");
        std::vector<ProjectSummary> copy = rows;
        sortRecentProjectsNewestFirst(copy);
        co_return copy;
    }
};

class FakeBackups : public ProjectStoreServices::Backups {
public:
    std::shared_ptr<ServiceGate> gate;
    std::optional<std::string> fail;
    int written = 0;
    std::optional<Project> last;  // the project the last backup wrote
    QCoro::Task<fs::path> writeBackup(Project project) override {
        co_await passGate(gate, "writeBackup");
        if (fail) throw std::runtime_error(*fail);
        ++written;
        last = project;
        co_return fs::path(project.filePath).parent_path() / "P.2026-01-01T00-00-00.000Z.qvdorvik.bak";
    }
};

class FakeMediaRoots : public ProjectStoreServices::MediaRoots {
public:
    std::vector<std::pair<fs::path, std::string>> approved;
    // Like the real store, a root already approved for the project is not added again.
    void approveRoot(const fs::path& root, const std::string& projectFilePath) override {
        const std::pair<fs::path, std::string> entry(root, projectFilePath);
        if (std::find(approved.begin(), approved.end(), entry) == approved.end()) approved.push_back(entry);
    }
    std::vector<std::string> roots(std::string_view projectFilePath) const override {
        std::vector<std::string> out;
        for (const auto& [root, project] : approved)
            if (project == projectFilePath) out.push_back(root.string());
        return out;
    }
};

// Records schedule requests; flush runs the store's save when one is pending.
struct SaverLog {
    int schedules = 0;
    int made = 0;
    bool pending = false;
};

class FakeSaver : public ProjectStoreServices::Saver {
public:
    FakeSaver(std::shared_ptr<SaverLog> log, std::function<QCoro::Task<>()> action)
        : log_(std::move(log)), action_(std::move(action)) {}
    void schedule() override {
        ++log_->schedules;
        log_->pending = true;
    }
    QCoro::Task<> flush() override {
        if (!log_->pending) co_return;
        log_->pending = false;
        co_await action_();
    }

private:
    std::shared_ptr<SaverLog> log_;
    std::function<QCoro::Task<>()> action_;
};

// Gives every clip 4 seconds and 1920x1080 unless its file is named "broken.mov"; `during` runs while the
// probe is "working", standing for edits the user makes in the meantime.
class FakeProbe : public ProjectStoreServices::MetadataProbe {
public:
    std::vector<std::string> probed;
    std::function<void(const std::string& videoId)> during;
    QCoro::Task<Outcome> process(std::string videoId, fs::path source, fs::path cacheFolder) override {
        probed.push_back(videoId);
        if (during) during(videoId);
        Outcome o;
        o.videoId = videoId;
        if (source.filename() == "broken.mov") co_return o;
        o.durationSeconds = 4;
        o.width = 1920;
        o.height = 1080;
        o.fps = 25;
        o.codec = "avc1";
        o.thumbnailRelativePath = "thumbnails/" + videoId + ".jpg";
        (void)cacheFolder;
        co_return o;
    }
};

// Answers each clip after a pause that shortens from clip to clip, so later clips finish first, and counts how
// many it is asked to read at once. The duration comes from the file name (4 s for a name not listed).
class OverlappingProbe : public ProjectStoreServices::MetadataProbe {
public:
    int going = 0;
    int mostAtOnce = 0;
    int asked = 0;
    std::map<std::string, double> seconds{{"A.MOV", 1}, {"B.MOV", 2}, {"C.MOV", 3}, {"D.MOV", 4}, {"709.MOV", 5}};
    QCoro::Task<Outcome> process(std::string videoId, fs::path source, fs::path) override {
        mostAtOnce = std::max(mostAtOnce, ++going);
        const auto pause = std::chrono::milliseconds(std::max(0, 40 - 10 * asked++));
        co_await QCoro::sleepFor(pause);
        --going;
        Outcome o;
        o.videoId = videoId;
        const auto listed = seconds.find(source.filename().string());
        o.durationSeconds = listed != seconds.end() ? listed->second : 4;
        co_return o;
    }
};

// Finds S-Log3 in the metadata of files whose name starts with "slog", Rec. 709 in the transfer function of
// files whose name starts with "709", nothing otherwise.
class FakeDetection : public ProjectStoreServices::LogFormatDetection {
public:
    QCoro::Task<Guess> detect(fs::path source) override {
        const std::string name = source.filename().string();
        if (name.starts_with("slog")) co_return Guess{DetectedLogFormat::sonySLog3, 0.95};
        if (name.starts_with("709")) co_return Guess{DetectedLogFormat::rec709Standard, 0.9};
        co_return Guess{DetectedLogFormat::unknown, 0};
    }
};

struct StoreRig {
    std::shared_ptr<FakeFileIO> io = std::make_shared<FakeFileIO>();
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    std::shared_ptr<FakeBackups> backups = std::make_shared<FakeBackups>();
    std::shared_ptr<FakeMediaRoots> roots = std::make_shared<FakeMediaRoots>();
    std::shared_ptr<SaverLog> saver = std::make_shared<SaverLog>();
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    std::shared_ptr<FakeDetection> detection = std::make_shared<FakeDetection>();
    // Whether the places of project files refuse writes (a locked card, a read-only share).
    std::shared_ptr<bool> readOnlyPlaces = std::make_shared<bool>(false);
    TestProjectStore store{services()};

    MetadataRefresh refresh() const { return MetadataRefresh(probe, detection); }

    ProjectStoreServices services() {
        ProjectStoreServices s;
        s.io = io;
        s.registry = registry;
        s.backups = backups;
        s.approvedMediaRoots = roots;
        s.placeRefusesWrites = [readOnly = readOnlyPlaces](const fs::path&) { return *readOnly; };
        s.makeSaver = [log = saver](std::function<QCoro::Task<>()> action) {
            ++log->made;
            return std::make_unique<FakeSaver>(log, std::move(action));
        };
        return s;
    }
};

}  // namespace dorvik::test
