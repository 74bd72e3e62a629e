#pragma once
// The services the project store works through. Each is a narrow interface so that the store's
// protocol can be exercised with fakes; the application wires the real services behind them.
#include "model/MediaFacts.h"
#include "platform/base/OpenFolder.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvik {

struct Project;
struct LoadedProject;
struct TurnWait;
struct ProjectSummary;
enum class DetectedLogFormat;
class MediaAsset;

struct ProjectStoreServices {
    // Reads and writes project files; calls run one at a time off the GUI thread.
    class FileIO {
    public:
        virtual ~FileIO() = default;
        virtual QCoro::Task<Project> load(std::filesystem::path file) = 0;
        // load, with what its repairs dropped as unsafe, the schema version the file declared and the path it recorded
        // for itself; without an override, nothing counts as dropped, the file's version is the loaded project's
        // schemaVersion and its recorded path the one it was read from.
        virtual QCoro::Task<LoadedProject> loadWithRepairs(std::filesystem::path file);
        // allowDecrease switches off the guard against overwriting a fuller file for this save.
        virtual QCoro::Task<> save(Project project, std::filesystem::path file, bool allowDecrease) = 0;
        // As save, into `folder` alone: the project's folder as it was opened, written through while its path still
        // names it (ProjectFile::saveUnlessChangedElsewhere). Without an override, as save.
        virtual QCoro::Task<> saveInFolder(Project project, std::filesystem::path file, bool allowDecrease,
                                           OpenFolder folder);
        // Converts a legacy project into a new file and returns the new file's location.
        virtual QCoro::Task<std::filesystem::path> importLegacyProject(std::filesystem::path source,
                                                                        std::filesystem::path destination) = 0;
        // Whom a save of `projectFile` waits for while its wait for the project's turn lasts, and none when it ended,
        // told on the service's own thread (TurnFileLimits::onWait). Without an override, waits are not told.
        using TurnWaitNotice =
            std::function<void(const std::filesystem::path& projectFile, const std::optional<TurnWait>& wait)>;
        virtual void tellTurnWaits(TurnWaitNotice) {}
    };

    // The recent-projects list.
    class Registry {
    public:
        virtual ~Registry() = default;
        virtual QCoro::Task<> record(Project project, std::filesystem::path file) = 0;
        // Brings the row of this file up to the saved project (its name and clip count), leaving its place and
        // its lastOpenedAt; nothing when no row has this path. True when the row changed.
        virtual QCoro::Task<bool> update(Project project, std::filesystem::path file) = 0;
        virtual QCoro::Task<> forget(std::string filePath) = 0;
        virtual QCoro::Task<std::vector<ProjectSummary>> recentSummaries() = 0;
    };

    // Timestamped copies of the project beside its file.
    class Backups {
    public:
        virtual ~Backups() = default;
        // The location of the backup just written.
        virtual QCoro::Task<std::filesystem::path> writeBackup(Project project) = 0;
        // As writeBackup, into `folder` alone: the project's folder as it was opened, while its path still names it.
        // Without an override, as writeBackup.
        virtual QCoro::Task<std::filesystem::path> writeBackupInFolder(Project project, OpenFolder folder);
    };

    // The per-project list of media folders the user approved.
    class MediaRoots {
    public:
        virtual ~MediaRoots() = default;
        virtual void approveRoot(const std::filesystem::path& root, const std::string& projectFilePath) = 0;
        // The roots approved for that project file, in the order of approval.
        virtual std::vector<std::string> roots(std::string_view projectFilePath) const = 0;
    };

    // The debounced saver of the open project.
    class Saver {
    public:
        virtual ~Saver() = default;
        virtual void schedule() = 0;
        // Runs a pending save at once and returns when it has finished; returns at once when idle.
        virtual QCoro::Task<> flush() = 0;
    };
    // Makes the saver of a newly opened project around the store's save action.
    using SaverFactory = std::function<std::unique_ptr<Saver>(std::function<QCoro::Task<>()> saveAction)>;

    // A clip's camera log format and its confidence: the metadata names first, then the transfer
    // function, one opening of the file for both. Never fails: nothing found is unknown with confidence 0.
    class LogFormatDetection {
    public:
        using Guess = std::pair<DetectedLogFormat, double>;
        virtual ~LogFormatDetection() = default;
        virtual QCoro::Task<Guess> detect(std::filesystem::path source) = 0;
        // The same guess from a file someone else has opened already, on whatever thread that is; nothing when
        // this detection can only judge the file by opening it itself (detect).
        virtual std::optional<Guess> detectOpened(const MediaAsset& asset) const {
            (void)asset;
            return std::nullopt;
        }
    };

    // Reads a clip's media facts and writes its thumbnail below the cache folder; never fails (a file
    // whose duration cannot be read gives the id, a duration of 0 and nothing else).
    class MetadataProbe {
    public:
        using Outcome = MediaFacts;
        virtual ~MetadataProbe() = default;
        virtual QCoro::Task<Outcome> process(std::string videoId, std::filesystem::path source,
                                             std::filesystem::path cacheFolder) = 0;

        // The facts with the clip's log-format guess (unknown, 0 without a detection). Never fails. This
        // probes and then asks the detection; a probe that opens the file hands the opened file to the detection
        // (detectOpened), so the file is read once.
        struct Reading {
            Outcome facts;
            LogFormatDetection::Guess guess;
        };
        virtual QCoro::Task<Reading> read(std::string videoId, std::filesystem::path source,
                                          std::filesystem::path cacheFolder,
                                          std::shared_ptr<LogFormatDetection> detection);
    };

    // Whether the folder of a project file refuses writes (project_place::refusesWrites when unset).
    std::function<bool(const std::filesystem::path& folder)> placeRefusesWrites;

    std::shared_ptr<FileIO> io;
    std::shared_ptr<Registry> registry;
    std::shared_ptr<Backups> backups;
    std::shared_ptr<MediaRoots> approvedMediaRoots;
    SaverFactory makeSaver;
};

}  // namespace dorvik
