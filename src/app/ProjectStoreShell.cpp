/*
 * Puts a ProjectStore and a ProjectImporter behind the ShellStore interface. Calls pass inward, to
 * the importer for the two imports and to the store for the rest, with errors and summaries
 * converted to Qt types on the way back. Changes travel outward as the store's signals, repeated
 * as the shell's own. The shell holds references and no copy of the project's state, so both
 * objects must outlive its use of them.
 */
#include "app/ProjectStoreShell.h"

#include "import/ProjectImporter.h"
#include "model/Project.h"
#include "store/ProjectStore.h"
#include "store/ProjectSummary.h"

#include <QPointer>
#include <QTimeZone>

#include <chrono>

namespace dorvik {

ProjectStoreShell::ProjectStoreShell(ProjectStore& store, ProjectImporter& importer, QObject* parent)
    : ShellStore(parent), store_(store), importer_(importer) {
    // Signals are connected directly to signals, so the shell's listeners hear of a change in the
    // store without a slot in between. Qt removes these connections when either object is
    // destroyed.
    connect(&store_, &ProjectStore::projectChanged, this, &ShellStore::projectChanged);
    connect(&store_, &ProjectStore::lastErrorChanged, this, &ShellStore::lastErrorChanged);
    connect(&store_, &ProjectStore::recentProjectsChanged, this, &ShellStore::recentProjectsChanged);
    connect(&store_, &ProjectStore::historyChanged, this, &ShellStore::historyChanged);
    connect(&store_, &ProjectStore::turnWaitChanged, this, &ShellStore::turnWaitChanged);
}

const Project* ProjectStoreShell::project() const { return store_.project(); }
bool ProjectStoreShell::isDirty() const { return store_.isDirty(); }
std::uint64_t ProjectStoreShell::session() const { return store_.session(); }

std::optional<QString> ProjectStoreShell::lastErrorText() const {
    const auto& error = store_.lastError();
    if (!error) return std::nullopt;
    // Builds a new string from the error, so the caller's text does not change when the store's
    // error is later replaced or cleared.
    return QString::fromStdString(error->what());
}

bool ProjectStoreShell::lastErrorIsSaveFailure() const {
    const auto& error = store_.lastError();
    // The optional is tested before its kind is read, so having no error simply gives false.
    return error && error->kind() == ProjectStoreError::Kind::saveFailed;
}

// Tells only whether such a place exists, not where it is.
bool ProjectStoreShell::editsKeptAside() const { return store_.editsKeptIn().has_value(); }

void ProjectStoreShell::clearLastError() { store_.setLastError(std::nullopt); }

void ProjectStoreShell::setCreateFailed(const QString& reason) {
    // Goes into the same slot as the store's own errors, so clearLastError() removes it as well.
    // Its kind is createFailed, so lastErrorIsSaveFailure() answers false for it.
    store_.setLastError(ProjectStoreError(ProjectStoreError::Kind::createFailed, reason.toStdString()));
}

void ProjectStoreShell::setPendingImportOnLoad(bool pending) { store_.setPendingImportOnLoad(pending); }
std::optional<QString> ProjectStoreShell::turnWaitText() const {
    return store_.turnWait();
}

bool ProjectStoreShell::canUndo() const { return store_.canUndo(); }
bool ProjectStoreShell::canRedo() const { return store_.canRedo(); }
void ProjectStoreShell::undo() { store_.undo(); }
void ProjectStoreShell::redo() { store_.redo(); }

// This and the two calls below are not coroutines themselves: they hand the store's task straight
// to the caller, who awaits it.
QCoro::Task<> ProjectStoreShell::open(std::filesystem::path file) { return store_.open(std::move(file)); }
QCoro::Task<> ProjectStoreShell::flushAndSave() { return store_.flushAndSave(); }
QCoro::Task<> ProjectStoreShell::close() { return store_.close(); }

QCoro::Task<bool> ProjectStoreShell::createProject(Project project, std::filesystem::path file) {
    // Copied now because the project is moved away in the call below, while the name is needed
    // after it.
    const QString name = QString::fromStdString(project.name);
    // The store may be destroyed while the creation is suspended. QPointer then becomes null,
    // which the reference store_ cannot show, so the code after the await uses only this guarded
    // pointer and other locals.
    QPointer<ProjectStore> store(&store_);
    const bool created = co_await store_.createProject(std::move(project), std::move(file));
    // The message is set only for a creation that succeeded while the store still exists; the
    // result is returned either way.
    if (created && store) store->setStatusMessage(QStringLiteral("Created project ") + name);
    co_return created;
}

QCoro::Task<> ProjectStoreShell::importLegacyProject(std::filesystem::path legacy, std::filesystem::path target) {
    // The legacy file is the source and target the new project's place. Both are paths, so their
    // order matters here and in the call below.
    return importer_.importLegacyProject(std::move(legacy), std::move(target));
}

QCoro::Task<> ProjectStoreShell::importSelloSelects(std::filesystem::path triage, std::filesystem::path target) {
    return importer_.importSelloSelects(std::move(triage), std::move(target));
}

QCoro::Task<> ProjectStoreShell::forgetRecentProject(std::string filePath) {
    return store_.forgetRecentProject(std::move(filePath));
}

QCoro::Task<std::vector<RecentProjectRow>> ProjectStoreShell::recentProjects() {
    // The summaries are held by value, and nothing after the await reaches back into the store.
    // The rows keep the order in which the registry gave them.
    const std::vector<ProjectSummary> summaries = co_await store_.registry().recentSummaries();
    std::vector<RecentProjectRow> rows;
    rows.reserve(summaries.size());
    for (const ProjectSummary& s : summaries) {
        // Qt takes whole milliseconds, so the cast drops anything finer: 1.2345 s becomes 1234 ms.
        // The time zone on the next line makes the result a UTC time and not a local one.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.lastOpenedAt.time_since_epoch());
        rows.push_back({QString::fromStdString(s.id), QString::fromStdString(s.name), QString::fromStdString(s.filePath),
                        QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc()), s.videoCount});
    }
    co_return rows;
}

}  // namespace dorvik
