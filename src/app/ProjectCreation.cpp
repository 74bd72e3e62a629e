#include "app/ProjectCreation.h"

#include "platform/base/DriveNames.h"
#include "platform/base/Uuid.h"
#include "app/ShellStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace dorvik::project_creation {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> utf8(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toStdString();
}

// The folders a creation made, outermost first, and why it stopped short of the whole path.
struct MadeFolders {
    std::vector<fs::path> made;
    std::optional<std::string> failure;
};

// Makes `folder` and the folders missing above it one by one, so that a failed creation knows which are its own:
// a folder that appeared meanwhile (EEXIST) is someone else's.
MadeFolders makeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && fs::symlink_status(p, ec).type() == fs::file_type::not_found;
         p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    MadeFolders result;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            result.made.push_back(*it);
            continue;
        }
        const std::error_code error(errno, std::generic_category());
        if (error == std::errc::file_exists) continue;
        const std::string refused = drive_names::refusalReason(it->parent_path(), it->filename().string(), error);
        result.failure = refused.empty() ? error.message() : refused;
        return result;
    }
    if (!fs::is_directory(folder, ec)) result.failure = "a file of that name is in the way";
    return result;
}

// Takes back the folders a failed creation made, innermost first; one that is not empty by now is kept, with
// everything above it.
void removeFolders(const std::vector<fs::path>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (::rmdir(it->c_str()) != 0) return;
}

}  // namespace

FilePanelRequest savePanelRequest(const QString& name, bool createProjectFolder) {
    FilePanelRequest r;
    if (createProjectFolder) {
        r.defaultName = name;
        r.message = QStringLiteral("Choose where to create the \"") + name + QStringLiteral("\" project folder.");
        r.nameFieldLabel = QStringLiteral("Folder name:");
    } else {
        r.defaultName = name + QStringLiteral(".qvdorvik");
        r.message = QStringLiteral("Choose where to save the .qvdorvik file.");
        r.nameFilters = {QStringLiteral("Quivane Dorvik projects (*.qvdorvik)")};
    }
    return r;
}

Project initialProject(const NewProjectDetails& d, const std::filesystem::path& file, Date now, std::string id) {
    Project p;
    p.id = std::move(id);
    p.name = d.name.toStdString();
    p.filePath = file.string();
    p.projectName = p.name;
    p.shootDate = utf8(d.shootDate);
    p.clientOrSeries = utf8(d.clientOrSeries);
    p.location = utf8(d.location);
    p.notes = utf8(d.notes);
    p.createdAt = now;
    p.updatedAt = now;
    p.schemaVersion = Project::kCurrentSchemaVersion;
    return p;
}

QCoro::Task<bool> createProject(NewProjectForm& form, FilePanels& panels, ShellStore& store,
                                std::function<void(bool)> setCreating) {
    if (!form.canCreate()) co_return false;
    const QString name = form.trimmedName();
    const bool folder = form.createProjectFolder;
    const auto chosen = panels.chooseSaveLocation(savePanelRequest(name, folder));
    if (!chosen) co_return false;
    const auto file = NewProjectForm::projectFileLocation(*chosen, folder, name);
    // The panel confirmed replacing what it showed; a project file inside an existing folder it never saw.
    std::error_code taken;
    if (file != *chosen &&
        std::filesystem::symlink_status(file, taken).type() != std::filesystem::file_type::not_found &&
        !panels.confirmReplace(file))
        co_return false;
    setCreating(true);
    const NewProjectDetails details = form.details();
    store.setPendingImportOnLoad(true);
    store.clearLastError();

    bool created = false;
    const MadeFolders folders = folder ? makeFolders(*chosen) : MadeFolders{};
    if (folders.failure) {
        store.setCreateFailed(QString::fromStdString("The folder " + chosen->string() + " could not be created: " +
                                                     *folders.failure + "."));
    } else {
        // One instant for createdAt, updatedAt and the store's last-save time.
        Project first = initialProject(details, file, std::chrono::system_clock::now(), newUuidString());
        created = co_await store.createProject(std::move(first), file);
        created = created && store.project() != nullptr;
    }
    // A creation that failed leaves no empty folders behind.
    if (!created) removeFolders(folders.made);
    // The workspace opens the footage import when a new project is first shown, and only then.
    store.setPendingImportOnLoad(created);
    setCreating(false);
    co_return created;
}

}  // namespace dorvik::project_creation
