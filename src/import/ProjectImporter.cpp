/*
 * Creates a project from another program's file and opens it through the store. A selects file is
 * parsed, turned into a validated Project and adopted by the store, after which its folder is
 * approved and a metadata refresh is started. A legacy project is converted to a new file by the
 * store's io and then opened like an existing one. Both routes clear the store's last error first
 * and record there what their try blocks catch.
 */
#include "import/ProjectImporter.h"

#include "import/SelloSelectsImporter.h"
#include "model/Project.h"
#include "model/ProjectValidation.h"
#include "platform/Background.h"
#include "platform/base/Uuid.h"
#include "store/ProjectStore.h"

#include <chrono>

namespace dorvik {

namespace fs = std::filesystem;
using ErrorKind = ProjectStoreError::Kind;

namespace {

// The maybe, missing and blocked parts appear only when above zero: three clips with two selects
// and one reject give "Imported 3 clips — 2 select, 1 reject".
QString importSummary(const SelloSelectsImporter::Result& r) {
    const auto n = r.videos.size();
    QString text = QStringLiteral("Imported %1 clip%2").arg(n).arg(n == 1 ? "" : "s");
    text += QStringLiteral(" \u2014 %1 select, %2 reject").arg(r.selectCount).arg(r.rejectCount);
    if (r.maybeCount > 0) text += QStringLiteral(", %1 maybe").arg(r.maybeCount);
    if (!r.missing.empty()) text += QStringLiteral(" \u00B7 %1 not found, skipped").arg(r.missing.size());
    if (r.blocked > 0) text += QStringLiteral(" \u00B7 %1 blocked (outside folder)").arg(r.blocked);
    return text;
}

// The project of the selects file's clips, ready for its first write. Throws SelloSelectsImporter's
// ImportError, also for clips that would make a project the reader refuses: it could not be opened again.
Project selectsProject(SelloSelectsImporter::Result result, const fs::path& selectsFile, const fs::path& projectFile) {
    const auto now = std::chrono::system_clock::now();
    Project imported;
    imported.id = newUuidString();
    imported.name = projectFile.stem().string();
    imported.filePath = projectFile.string();
    imported.rootFolders = {selectsFile.parent_path().string()};
    imported.videos = ClipList(std::move(result.videos));
    imported.projectName = imported.name;
    imported.createdAt = now;
    imported.updatedAt = now;
    imported.schemaVersion = Project::kCurrentSchemaVersion;
    // Checked before anything is written, and rethrown as an import error so that the caller
    // handles one kind of failure.
    try {
        validateResourceLimits(imported);
        validateIdentifiers(imported);
    } catch (const ProjectValidationError& e) {
        throw SelloSelectsImporter::exceedsProjectLimits(e.what());
    }
    return imported;
}

}  // namespace

QCoro::Task<> ProjectImporter::importSelloSelects(fs::path selectsFile, fs::path projectFile) {
    store_.setLastError(std::nullopt);
    std::error_code ec;
    // A bare file name has an empty parent path, yet the parent becomes the project's root folder
    // and the approved media root. If the path cannot be made absolute, it is used as given.
    if (const fs::path absolute = fs::absolute(selectsFile, ec); !ec) selectsFile = absolute;
    QString summary;
    Project imported;
    try {
        SelloSelectsImporter::Result result = SelloSelectsImporter::importSelects(selectsFile);
        // Built before the result is moved into selectsProject, which takes its clips.
        summary = importSummary(result);
        imported = selectsProject(std::move(result), selectsFile, projectFile);
    } catch (...) {
        store_.setLastError(ProjectStoreError::fromCurrentException(ErrorKind::importFailed));
        co_return;
    }
    try {
        co_await store_.adoptNewProject(std::move(imported), projectFile);
    } catch (...) {
        store_.setLastError(ProjectStoreError::fromCurrentException(ErrorKind::importFailed));
        co_return;
    }
    // Adoption can return without throwing and still leave no project open; the approval and the
    // refresh below both need one.
    if (!store_.project()) co_return;
    // Approved before the refresh starts, and recorded against the path the open project holds.
    store_.approvedMediaRoots().approveRoot(selectsFile.parent_path(), store_.project()->filePath);
    store_.setStatusMessage(summary);
    // Runs on by itself; bound to this project's session.
    background::detach(refresh_.run(store_, summary), "ProjectImporter");
}

QCoro::Task<> ProjectImporter::importLegacyProject(fs::path legacyFile, fs::path projectFile) {
    store_.setLastError(std::nullopt);
    fs::path converted;
    try {
        converted = co_await store_.io().importLegacyProject(legacyFile, projectFile);
    } catch (...) {
        // The conversion counts as part of opening, hence openFailed here and not importFailed.
        store_.setLastError(ProjectStoreError::fromCurrentException(ErrorKind::openFailed));
        co_return;
    }
    // Opens the path the conversion returned, which need not be assumed equal to projectFile.
    co_await store_.open(converted, ProjectStore::ReviewedFlags::legacyProject);
}

}  // namespace dorvik
