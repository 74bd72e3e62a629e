/*
 * Keeps the recent-projects rows in memory and writes the whole list out after a change. Each
 * operation that returns a task queues a lambda on one executor, so summaries_ needs no lock once
 * the constructor has filled it. A project is reduced to its row on the calling thread, before
 * queuing; the row's text is checked on the executor before it can reach the list. The plain
 * functions at the end do the list changes and write nothing themselves.
 */
#include "store/ProjectRegistry.h"

#include "model/Project.h"
#include "platform/Log.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <chrono>

namespace dorvik {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCategory = "ProjectRegistry";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The file holds text only: a row that is not UTF-8 could never be written, nor anything after it.
bool refusedAsNotText(const ProjectSummary& row) {
    if (text::isValidUtf8(row.filePath) && text::isValidUtf8(row.name) && text::isValidUtf8(row.id)) return false;
    DORVIK_LOG_ERROR(kCategory).noquote()
        << QStringLiteral("registry refused a path that is not UTF-8: %1").arg(log::privateArg(qs(row.filePath)));
    return true;
}

ProjectSummary summaryOf(const Project& project, const fs::path& file) {
    return {project.id, file.string(), project.name, std::chrono::system_clock::now(),
            static_cast<int64_t>(project.videos.size())};
}

}  // namespace

// The rows are loaded through mirror_, so mirror_ has to stay declared before summaries_.
ProjectRegistry::ProjectRegistry(fs::path file)
    : mirror_(std::move(file), {kCategory, "registry", ".unreadable", "empty recents"}),
      summaries_(mirror_.load<std::vector<ProjectSummary>>()) {}

QCoro::Task<> ProjectRegistry::record(Project project, fs::path file) {
    return executor_.run([this, row = summaryOf(project, file)]() mutable {
        if (refusedAsNotText(row)) return;
        // The row was dated when the call was made; it is dated again here, when its turn on the
        // executor comes.
        row.lastOpenedAt = std::chrono::system_clock::now();
        putRecentProjectFirst(summaries_, std::move(row));
        mirror_.save(summaries_);
    });
}

QCoro::Task<bool> ProjectRegistry::update(Project project, fs::path file) {
    return executor_.run([this, row = summaryOf(project, file)] {
        // The new row's date goes unused here: only name and clip count are copied, so saving a
        // project does not move it up the list.
        if (refusedAsNotText(row) || !refreshRecentProject(summaries_, row)) return false;
        mirror_.save(summaries_);
        return true;
    });
}

QCoro::Task<> ProjectRegistry::forget(std::string filePath) {
    return executor_.run([this, filePath = std::move(filePath)] {
        removeRecentProject(summaries_, filePath);
        mirror_.save(summaries_);
    });
}

QCoro::Task<std::vector<ProjectSummary>> ProjectRegistry::recentSummaries() {
    return executor_.run([this] {
        // Sorting a copy leaves the order that the next save writes untouched.
        std::vector<ProjectSummary> copy = summaries_;
        sortRecentProjectsNewestFirst(copy);
        return copy;
    });
}

void sortRecentProjectsNewestFirst(std::vector<ProjectSummary>& summaries) {
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const ProjectSummary& a, const ProjectSummary& b) { return a.lastOpenedAt > b.lastOpenedAt; });
}

void putRecentProjectFirst(std::vector<ProjectSummary>& summaries, ProjectSummary row) {
    // Removing first keeps one row per path, even if the list held duplicates.
    removeRecentProject(summaries, row.filePath);
    summaries.insert(summaries.begin(), std::move(row));
}

bool refreshRecentProject(std::vector<ProjectSummary>& summaries, const ProjectSummary& row) {
    bool changed = false;
    for (ProjectSummary& s : summaries) {
        // With a row at 3 clips and `row` at 4, the count is copied and true returned; a second
        // call at 4 skips it, and update then writes nothing.
        if (s.filePath != row.filePath || (s.name == row.name && s.videoCount == row.videoCount)) continue;
        s.name = row.name;
        s.videoCount = row.videoCount;
        changed = true;
    }
    return changed;
}

void removeRecentProject(std::vector<ProjectSummary>& summaries, const std::string& filePath) {
    std::erase_if(summaries, [&](const ProjectSummary& s) { return s.filePath == filePath; });
}

}  // namespace dorvik
