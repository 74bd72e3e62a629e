#pragma once
// The recent-projects list: one row per project file the user opened or created, most recently
// recorded first, mirrored whole to "registry.json" in the application-support folder after every
// change. An actor: its operations run one at a time on its own thread. Failures of the file are
// logged only; the list in memory carries on.
#include "platform/SerialExecutor.h"
#include "store/JsonMirrorFile.h"
#include "store/ProjectStoreServices.h"
#include "store/ProjectSummary.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dorvik {

struct Project;

class ProjectRegistry : public ProjectStoreServices::Registry {
public:
    // The registry kept in `file` (the application's is "registry.json" in its application-support folder).
    // The file is read here, on the creating thread.
    explicit ProjectRegistry(std::filesystem::path file);

    // Moves or adds the row of the file's path (compared as exact text) to the front, then writes.
    QCoro::Task<> record(Project project, std::filesystem::path file) override;
    // Refreshes the name and clip count of the row of the file's path (exact text), writing only when they
    // changed; the rows keep their order and dates.
    QCoro::Task<bool> update(Project project, std::filesystem::path file) override;
    // Removes every row with this path (exact text), then writes, also when nothing matched.
    QCoro::Task<> forget(std::string filePath) override;
    // The rows newest first (stable for equal dates); the registry's own order is left as it is.
    QCoro::Task<std::vector<ProjectSummary>> recentSummaries() override;

    const std::filesystem::path& file() const { return mirror_.file(); }

private:
    JsonMirrorFile mirror_;
    std::vector<ProjectSummary> summaries_;
    SerialExecutor executor_{"ProjectRegistry"};  // last: stops before the state above goes away
};

// Orders rows by lastOpenedAt, later first; rows with equal dates keep their order.
void sortRecentProjectsNewestFirst(std::vector<ProjectSummary>& summaries);

// Removes every row of this path (exact text), then puts `row` first.
void putRecentProjectFirst(std::vector<ProjectSummary>& summaries, ProjectSummary row);

// Gives the rows of `row`'s path (exact text) its name and clip count; true when any changed.
bool refreshRecentProject(std::vector<ProjectSummary>& summaries, const ProjectSummary& row);

// Removes every row of this path (exact text).
void removeRecentProject(std::vector<ProjectSummary>& summaries, const std::string& filePath);

}  // namespace dorvik
