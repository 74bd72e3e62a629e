#include "store/ProjectRegistry.h"

#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "model/Project.h"
#include "platform/Log.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileSetAside.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <chrono>

namespace dorvik {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCategory = "ProjectRegistry";

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ProjectRegistry::ProjectRegistry(fs::path file) : file_(std::move(file)) { loadSummaries(); }

void ProjectRegistry::loadSummaries() {
    summaries_.clear();
    const QString name = qs(file_.filename().string());
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file_, ec))) return;  // first launch: nothing to say
    std::string bytes;
    try {
        bytes = CappedFileReader::read(file_, kMaxFileBytes);
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(kCategory).noquote()
            << QStringLiteral("registry read failed at %1: %2. Falling back to empty recents.")
                   .arg(name, log::privateArg(qs(e.what())));
        setAsideBeforeWrite_ = true;
        return;
    }
    try {
        summaries_ = decodeJsonText<std::vector<ProjectSummary>>(bytes);
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(kCategory).noquote()
            << QStringLiteral("registry decode failed at %1: %2. Falling back to empty recents.")
                   .arg(name, log::privateArg(qs(e.what())));
        setAsideBeforeWrite_ = true;
    }
}

void ProjectRegistry::persist() {
    std::string bytes;
    try {
        bytes = encodeJsonText(summaries_);
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(kCategory).noquote()
            << QStringLiteral("registry encode failed: %1").arg(log::privateArg(qs(e.what())));
        return;
    }
    const QString name = qs(file_.filename().string());
    try {
        if (setAsideBeforeWrite_) {
            const auto aside = setFileAside(file_, ".unreadable");
            setAsideBeforeWrite_ = false;
            if (aside)
                DORVIK_LOG_ERROR(kCategory).noquote()
                    << QStringLiteral("registry: the unreadable file was kept as %1")
                           .arg(qs(aside->filename().string()));
        }
        AtomicFileWriter::writeFile(file_, bytes);
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(kCategory).noquote()
            << QStringLiteral("registry write failed at %1: %2").arg(name, log::privateArg(qs(e.what())));
    }
}

QCoro::Task<> ProjectRegistry::record(Project project, fs::path file) {
    ProjectSummary row{project.id, file.string(), project.name, std::chrono::system_clock::now(),
                       static_cast<int64_t>(project.videos.size())};
    return executor_.run([this, row = std::move(row)]() mutable {
        if (!text::isValidUtf8(row.filePath) || !text::isValidUtf8(row.name) || !text::isValidUtf8(row.id)) {
            // The file holds text only: such a row could never be written, nor anything after it.
            DORVIK_LOG_ERROR(kCategory).noquote()
                << QStringLiteral("registry refused a path that is not UTF-8: %1").arg(log::privateArg(qs(row.filePath)));
            return;
        }
        std::erase_if(summaries_, [&](const ProjectSummary& s) { return s.filePath == row.filePath; });
        row.lastOpenedAt = std::chrono::system_clock::now();
        summaries_.insert(summaries_.begin(), std::move(row));
        persist();
    });
}

QCoro::Task<> ProjectRegistry::forget(std::string filePath) {
    return executor_.run([this, filePath = std::move(filePath)] {
        std::erase_if(summaries_, [&](const ProjectSummary& s) { return s.filePath == filePath; });
        persist();
    });
}

QCoro::Task<std::vector<ProjectSummary>> ProjectRegistry::recentSummaries() {
    return executor_.run([this] {
        std::vector<ProjectSummary> copy = summaries_;
        sortRecentProjectsNewestFirst(copy);
        return copy;
    });
}

void sortRecentProjectsNewestFirst(std::vector<ProjectSummary>& summaries) {
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const ProjectSummary& a, const ProjectSummary& b) { return a.lastOpenedAt > b.lastOpenedAt; });
}

}  // namespace dorvik
